// Reading the numbers of a WAV file's header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rv {

inline uint16_t readLe16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
inline uint32_t readLe32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The two numbers of a canonical 44-byte header that give a file's length: the average bytes
// per second (offset 28) and the size of the data (offset 40).
struct CanonicalWaveHeader {
  uint32_t bytesPerSecond = 0;
  uint32_t dataSize = 0;
};
// nullopt when the file cannot be read or is shorter than a header.
std::optional<CanonicalWaveHeader> readCanonicalWaveHeader(const std::string& path);

}  // namespace rv
