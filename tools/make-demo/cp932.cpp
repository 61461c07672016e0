/*
 * Converts whole strings between UTF-8 and code page 932 with one iconv call each. toCp932 turns
 * any failure into std::runtime_error, and fromCp932 returns it as nullopt.
 */
#include "cp932.h"

#include <iconv.h>

#include <stdexcept>

namespace demo {

namespace {

// Converts the whole text; nullopt when the converter is missing or a character has no code.
std::optional<std::string> convert(const char* to, const char* from, std::string_view text,
                                   size_t growth) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in(text);
  // growth bounds the output bytes per input byte. A code page 932 character needs at most two
  // bytes, and a one-byte half-width katakana takes three in UTF-8.
  std::string out(in.size() * growth + 16, '\0');
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::string toCp932(std::string_view utf8) {
  auto out = convert("CP932", "UTF-8", utf8, 2);
  if (!out)
    throw std::runtime_error("text not representable in code page 932: " + std::string(utf8));
  return *out;
}

std::optional<std::string> fromCp932(std::string_view bytes) {
  return convert("UTF-8", "CP932", bytes, 3);
}

}  // namespace demo
