// Writes a run's mixed sound as a WAV file: 16-bit stereo PCM at the rate it is given, the
// header completed when the file is closed. Samples beyond -1 ... 1 are clamped; the conversion
// rounds to the nearest step, so the same samples always give the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace rv {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates the file; false (with the reason in `error`) when it cannot.
  bool open(const std::string& path, int rate, std::string& error);
  bool isOpen() const { return file_ != nullptr; }
  // Appends `frames` stereo frames (left, right interleaved).
  void write(const float* stereo, int frames);
  // Completes the header and closes; false with the reason when anything written was lost.
  bool close(std::string& error);
  uint64_t frames() const { return frames_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  int rate_ = 44100;
  uint64_t frames_ = 0;
  bool failed_ = false;
};

}  // namespace rv
