// Writes a run's mixed sound as a WAV file: 16-bit stereo PCM at the rate it is given, the
// header completed when the file is closed. Samples beyond -1 ... 1 are clamped; the conversion
// rounds to the nearest step, so the same samples always give the same bytes.
//
// A RIFF file holds at most 4 GB (at 44 100 Hz about 6 h 45 min). The header leaves room for
// more: a "JUNK" chunk stands where an RF64 file keeps its 64-bit sizes, and a recording that
// grows beyond what RIFF can state is closed as RF64 (the JUNK chunk becomes "ds64"), so that
// every sample stays inside the data chunk.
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

  // The header of a file of `frames` stereo frames: RIFF with a JUNK chunk while the sizes fit in
  // 32 bits, RF64 beyond. The samples follow it.
  static std::string header(int rate, uint64_t frames);
  static constexpr size_t kHeaderBytes = 80;
  // The 16-bit samples the file holds for `count` samples (clamped, rounded to the nearest step).
  static void toPcm16(const float* samples, size_t count, int16_t* out);

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  int rate_ = 44100;
  uint64_t frames_ = 0;
  bool failed_ = false;
};

}  // namespace rv
