#include "platform/text_file.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

namespace rv {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts everything; on an invalid or incomplete sequence appends `bad` and skips one byte.
  std::string convert(std::string_view in, std::string_view bad) {
    std::string out;
    out.reserve(in.size() * 3 / 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[4096];
    while (srcLeft > 0) {
      char* dst = buf;
      size_t dstLeft = sizeof buf;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buf, dst - buf);
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: one bad byte.
        out.append(bad);
        ++src;
        --srcLeft;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// The length of the valid UTF-8 sequence at `i`; 0 when the byte there starts none.
size_t validSequence(std::string_view in, size_t i) {
  unsigned char c = in[i];
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  bool good = len > 0 && i + len <= in.size();
  for (size_t k = 1; good && k < len; ++k) {
    good = (static_cast<unsigned char>(in[i + k]) >> 6) == 2;
  }
  if (good && len == 2) good = c >= 0xC2;
  if (good && len == 3) {
    unsigned char c1 = in[i + 1];
    good = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
  }
  if (good && len == 4) {
    unsigned char c1 = in[i + 1];
    good = c <= 0xF4 && !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
  }
  return good ? len : 0;
}

// Replaces invalid UTF-8 sequences by U+FFFD.
std::string sanitizeUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const size_t len = validSequence(in, i);
    if (len > 0) {
      out.append(in.substr(i, len));
      i += len;
    } else {
      out.append(kReplacement);
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string decodeCp932(std::string_view bytes) {
  // Plain ASCII needs no conversion; most data lines are ASCII.
  bool ascii = true;
  for (unsigned char c : bytes) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return std::string(bytes);
  Iconv cv("UTF-8", "CP932");
  if (!cv.ok()) return sanitizeUtf8(bytes);
  return cv.convert(bytes, kReplacement);
}

std::string encodeCp932(std::string_view utf8) {
  Iconv cv("CP932", "UTF-8");
  if (!cv.ok()) return std::string(utf8);
  return cv.convert(utf8, "?");
}

std::vector<std::string> decodeTextLines(std::string_view bytes) {
  std::string text;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    text = sanitizeUtf8(bytes.substr(3));
  } else {
    text = decodeCp932(bytes);
  }
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text, start, i - start);
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text, start, text.size() - start);
  return lines;
}

std::optional<std::string> readFileBytes(const std::string& path, size_t maxBytes) {
  // Non-blocking, so that a FIFO in a file's place does not wait for a writer; it is refused
  // below like a folder.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat sb;
  if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) return std::nullopt;
  if (sb.st_size < 0 || static_cast<uint64_t>(sb.st_size) > maxBytes) return std::nullopt;
  std::string bytes(static_cast<size_t>(sb.st_size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;  // an error, or the file became shorter while read
    got += static_cast<size_t>(n);
  }
  return bytes;
}

std::optional<std::vector<std::string>> readTextFileLines(const std::string& path) {
  auto bytes = readFileBytes(path, kMaxTextFileBytes);
  if (!bytes) return std::nullopt;
  return decodeTextLines(*bytes);
}

namespace {

// At most maxChars characters of the text, invalid sequences as U+FFFD and control characters
// left out; reads only as far as it needs (a line of 50 MB costs no more than a short one).
std::string bounded(std::string_view utf8, size_t maxChars, bool& cut) {
  std::string out;
  size_t chars = 0;
  cut = false;
  for (size_t i = 0; i < utf8.size();) {
    const size_t len = validSequence(utf8, i);
    const unsigned char c = utf8[i];
    if (len == 1 && (c < 0x20 || c == 0x7F)) {
      ++i;
      continue;
    }
    if (chars == maxChars) {
      out.append("\xE2\x80\xA6");  // …
      cut = true;
      break;
    }
    if (len > 0) {
      out.append(utf8.substr(i, len));
      i += len;
    } else {
      out.append(kReplacement);
      ++i;
    }
    ++chars;
  }
  return out;
}

}  // namespace

std::string boundedText(std::string_view utf8, size_t maxChars) {
  bool cut;
  return bounded(utf8, maxChars, cut);
}

std::string excerpt(std::string_view utf8, size_t maxChars) {
  bool cut;
  std::string out = bounded(utf8, maxChars, cut);
  if (cut) out += " (" + std::to_string(utf8.size()) + " bytes)";
  return out;
}

}  // namespace rv
