/*
 * Reads at most the first megabyte of a sound file, walks its RIFF chunks to the "fmt " and "data"
 * chunks, and bounds the sample bytes by the real file size, so a cut file reports what it holds.
 * waveProblem chains these steps and names the first one that fails. The lengths come from the
 * rate and frame size, not from the header's byte-rate field.
 */
#include "platform/wave_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_resolve.h"

namespace rv {
namespace {

// The chunks before the samples are looked for in this much of the file.
constexpr size_t kHeadBytes = 1 << 20;

}  // namespace

// Each chunk is a 4-byte id, a 4-byte size and a body padded to an even length; "fmt " at 12 with
// size 16 puts the next chunk at 12 + 8 + 16 = 36. "fmt " must come before "data", and the walk
// stops at "data".
std::optional<WaveLayout> parseWaveLayout(std::string_view b, uint64_t fileSize) {
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return std::nullopt;
  WaveLayout w;
  bool haveFormat = false;
  for (uint64_t at = 12; at + 8 <= b.size();) {
    const std::string_view id = b.substr(at, 4);
    const uint32_t size = readLe32(b, at + 4);
    const uint64_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= b.size()) {
      w.format = readLe16(b, body);
      w.channels = readLe16(b, body + 2);
      w.rate = readLe32(b, body + 4);
      w.bytesPerSecond = readLe32(b, body + 8);
      w.bits = readLe16(b, body + 14);
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return std::nullopt;
      w.dataAt = body;
      w.statedDataSize = size;
      // A data body at 44 claiming 1 000 000 bytes in a 500 044-byte file gives dataSize 500 000.
      w.dataSize = body <= fileSize ? std::min<uint64_t>(size, fileSize - body) : 0;
      return w;
    }
    at = body + size + (size & 1);  // 64-bit: a huge size ends the walk, never wraps
  }
  return std::nullopt;
}

bool playable(const WaveLayout& w) {
  return w.format == 1 && w.channels >= 1 && w.channels <= 2 && (w.bits == 8 || w.bits == 16) &&
         w.rate >= 1 && w.rate <= 384000;
}

std::optional<WaveLayout> readWaveLayout(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from blocking the open; the fstat check then reads nothing from
  // anything but a regular file.
  const int fd = ::open(resolveDataPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat sb;
  std::string head;
  if (::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size >= 0) {
    head.resize(std::min<uint64_t>(static_cast<uint64_t>(sb.st_size), kHeadBytes));
    size_t got = 0;
    while (got < head.size()) {
      const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
      // An interrupted read is retried; a short read goes on until the head is full, the file ends
      // or a read fails.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    head.resize(got);
  }
  ::close(fd);
  // Nothing read: no regular file, an empty one, or a failed first read.
  if (head.empty()) return std::nullopt;
  return parseWaveLayout(head, static_cast<uint64_t>(sb.st_size));
}

std::string waveProblem(const std::string& path) {
  if (!dataFileExists(path)) return "the file cannot be read";
  auto w = readWaveLayout(path);
  if (!w) return "not a WAV file";
  // The limit counts the header bytes before the samples as well as the samples.
  if (w->dataAt + w->dataSize > kMaxWaveFileBytes) {
    return "larger than " + std::to_string(kMaxWaveFileBytes >> 20) + " MB";
  }
  if (!playable(*w)) {
    return "a WAV format that is not played (format " + std::to_string(w->format) + ", " +
           std::to_string(w->channels) + " channels, " + std::to_string(w->bits) + " bits, " +
           std::to_string(w->rate) + " Hz)";
  }
  return {};
}

uint64_t playedBytesPerSecond(const WaveLayout& w) {
  // Bits are rounded up to whole bytes: 16-bit stereo gives 2 × 2 = 4 bytes, so 44 100 Hz plays
  // 176 400 bytes a second.
  const uint64_t frameBytes =
      static_cast<uint64_t>(std::max(w.channels, 0)) * ((std::max(w.bits, 0) + 7) / 8);
  return uint64_t{w.rate} * frameBytes;
}

bool statesAnotherByteRate(const WaveLayout& w) {
  return w.bytesPerSecond != playedBytesPerSecond(w);
}

int64_t waveLengthSeconds(const WaveLayout& w) {
  const uint64_t perSecond = playedBytesPerSecond(w);
  // No rate or no channels: length 0 rather than a division by zero.
  if (perSecond == 0) return 0;
  return static_cast<int64_t>(w.dataSize / perSecond);
}

double waveLengthMs(const WaveLayout& w) {
  const uint64_t perSecond = playedBytesPerSecond(w);
  if (perSecond == 0) return 0;
  return static_cast<double>(w.dataSize) * 1000.0 / static_cast<double>(perSecond);
}

}  // namespace rv
