// WAV files: the RIFF chunk layout of a sound file, read without decoding its samples. Shared by
// the mixers (which play only what passes playable()) and by the sound lengths the station
// timing needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rv {

inline uint16_t readLe16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
inline uint32_t readLe32(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The largest sound file loaded (an hour of 16-bit stereo at 44 100 Hz is 635 MB; the sounds of a
// run are seconds to minutes long).
constexpr size_t kMaxWaveFileBytes = size_t{256} << 20;

struct WaveLayout {
  int format = 0;  // 1: integer PCM
  int channels = 0;
  int bits = 0;
  uint32_t rate = 0;            // samples per second
  uint32_t bytesPerSecond = 0;  // as the "fmt " chunk states it
  uint64_t dataAt = 0;          // offset of the samples
  uint64_t dataSize = 0;        // bytes of samples the file really holds (a cut file keeps what
                                // it has, whatever its header claims)
  uint64_t statedDataSize = 0;  // the data chunk's own size field
};

// Reads the chunks of a RIFF WAVE file from its first bytes; `fileSize` is the size of the whole
// file (the data chunk is bounded by it). nullopt when the bytes are not RIFF WAVE or have no
// "fmt " and "data" chunks.
std::optional<WaveLayout> parseWaveLayout(std::string_view head, uint64_t fileSize);

// True for what the mixers play: integer PCM, 8 or 16 bits, mono or stereo, 1 ... 384 000 Hz.
bool playable(const WaveLayout& w);

// Reads a WAV file's layout. nullopt when the file cannot be read or is not a WAV file.
std::optional<WaveLayout> readWaveLayout(const std::string& path);

// Why a sound file cannot be played, in words for the user; empty when it can.
std::string waveProblem(const std::string& path);

// Bytes of one second as the sound plays: the rate times the bytes of one frame (the channels
// times the bytes of a sample), whatever the header's own byte-rate field says.
uint64_t playedBytesPerSecond(const WaveLayout& w);
// Whether the header's byte-rate field differs from what the sound plays (a damaged or hand-made
// header; the length is taken from the rate and the frame size all the same).
bool statesAnotherByteRate(const WaveLayout& w);

// Length in whole seconds: the data size divided by the bytes of one second as it plays,
// truncated (0 when the file cannot be read or states no rate). The data size is the one the file
// really holds.
int64_t waveLengthSeconds(const WaveLayout& w);
// Length in milliseconds, as a real number.
double waveLengthMs(const WaveLayout& w);

}  // namespace rv
