// Sound output through SDL2: one audio device that plays the sum of the software mixers that are
// attached to it (the title window's jingles and the sounds of the current run).
#pragma once

#include <mutex>
#include <vector>

#include "platform/mixer_kernel.h"

namespace rv {

class SdlAudioOutput {
 public:
  SdlAudioOutput() = default;
  ~SdlAudioOutput();
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  // Opens the default output device; false when there is none (the program then runs silent).
  bool open();
  bool isOpen() const { return device_ != 0; }

  void attach(MixerKernel* mixer);
  void detach(MixerKernel* mixer);

  // The output's sample rate (stereo frames per second).
  int rate() const { return rate_; }
  // Keeps a copy of everything played from now on (or no longer), for a recording of a run. The
  // audio thread only appends to a buffer; drainRecording() hands it over to the caller's thread.
  void record(bool on);
  void drainRecording(std::vector<float>& into);

 private:
  static void callback(void* self, unsigned char* stream, int len);
  void fill(float* out, int frames);

  unsigned int device_ = 0;
  int rate_ = 44100;
  std::mutex lock_;
  std::vector<MixerKernel*> mixers_;
  std::vector<float> scratch_;
  std::mutex recordLock_;
  bool recording_ = false;
  std::vector<float> recorded_;
};

}  // namespace rv
