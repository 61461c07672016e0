// WAV files written by tests: canonical ones, and ones whose header says what a damaged or
// unusual file says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rv::test {

inline std::string le32(uint32_t v) {
  return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
inline std::string le16(uint16_t v) {
  return std::string{char(v), char(v >> 8)};
}

struct WavSpec {
  int rate = 22050;
  int channels = 1;
  int bits = 16;
  int format = 1;
  std::optional<uint32_t> bytesPerSecond;  // the header's own field; rate x block by default
  std::optional<uint32_t> dataSizeField;   // what the data chunk says; the real size by default
  std::string chunkBeforeData;             // a whole chunk placed between "fmt " and "data"
};

// A WAV file holding `data` as its samples.
inline std::string wavFile(const WavSpec& s, const std::string& data) {
  const int block = s.channels * s.bits / 8;
  const uint32_t bps = s.bytesPerSecond.value_or(static_cast<uint32_t>(s.rate * block));
  const uint32_t size = s.dataSizeField.value_or(static_cast<uint32_t>(data.size()));
  std::string body = "WAVEfmt " + le32(16) + le16(s.format) + le16(s.channels) + le32(s.rate) +
                     le32(bps) + le16(block) + le16(s.bits) + s.chunkBeforeData + "data" +
                     le32(size) + data;
  return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

// A canonical WAV file of the given samples (8-bit unsigned or 16-bit signed values).
inline std::string wavBytes(int rate, int channels, int bits, const std::vector<int>& samples) {
  std::string data;
  for (int v : samples) {
    if (bits == 8) {
      data.push_back(static_cast<char>(v));
    } else {
      data.push_back(static_cast<char>(v & 0xFF));
      data.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
  }
  WavSpec spec;
  spec.rate = rate;
  spec.channels = channels;
  spec.bits = bits;
  return wavFile(spec, data);
}

}  // namespace rv::test
