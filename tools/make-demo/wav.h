// Sound buffers at the pack's rate (22 050 Hz, mono) and their WAV files: 16-bit PCM with the
// canonical 44-byte header, the layout the simulator measures sound lengths from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

constexpr int kSampleRate = 22050;

using Samples = std::vector<float>;  // -1 … 1

// The bytes of a canonical WAV file (RIFF, fmt, data; PCM 16-bit mono at kSampleRate).
std::string encodeWav(const Samples& samples);

struct WavInfo {
  bool canonical = false;  // 44-byte header, PCM, mono, 16-bit, 22 050 Hz, sizes consistent
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  uint32_t dataBytes = 0;
  std::string problem;  // why it is not canonical
};
// Inspects the header of a WAV file's bytes.
WavInfo inspectWav(const std::string& bytes);

// Decodes any 16-bit PCM WAV (the data chunk wherever it is, sizes of streamed output tolerated)
// to mono samples at kSampleRate. Empty when the bytes are not such a file.
Samples decodeWav(const std::string& bytes);

// Japanese speech from espeak-ng (text in kana). Throws when the program fails.
Samples speakJapanese(const std::string& kana, int speed = 150, int pitch = 50);

}  // namespace demo
