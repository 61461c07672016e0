// The software mixer behind the sound output: WAV files decoded into memory, 320 channels that
// play once or loop at their own rate, volume and pan, summed into the output buffer. It is plain
// C++; the audio device only calls render() from its own thread, everything else comes from the
// user-interface thread, and one lock keeps the two apart.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/mixer.h"

namespace rv {

// A decoded WAV file: mono samples in -1 ... 1 at the file's own rate.
struct Wave {
  int rate = 0;
  std::vector<float> samples;
};

// Decodes a RIFF WAVE file with PCM samples (8-bit unsigned or 16-bit signed, mono or stereo;
// stereo is mixed down). nullopt for anything else.
std::optional<Wave> decodeWav(const std::string& bytes);

class MixerKernel : public Mixer {
 public:
  bool load(int channel, const std::string& path) override;
  bool hasWave(int channel) override;
  void play(int channel) override;
  void loopPlay(int channel) override;
  void stop(int channel) override;
  int status(int channel) override;
  void setVolume(int channel, int hundredthsDb) override;
  int volume(int channel) override;
  void setPan(int channel, int pan) override;
  void setFreqRate(int channel, double ratio) override;
  void stopAll() override;
  void freeAll() override;

  // Binds an already decoded wave (tests, and waves shared by several channels).
  void bind(int channel, std::shared_ptr<const Wave> wave);
  // Mixes `frames` stereo frames (left, right interleaved) at `outRate` into `out`, replacing
  // its content; sums are clamped to -1 ... 1.
  void render(float* out, int frames, int outRate);

 private:
  struct Channel {
    std::shared_ptr<const Wave> wave;
    double position = 0;
    bool playing = false;
    bool looping = false;
    int volume = 0;
    int pan = 0;
    double ratio = 1.0;
  };
  static bool valid(int c) { return c >= 0 && c < kChannelCount; }
  // Rewinds and plays, once or looping.
  void start(int channel, bool looping);

  std::mutex lock_;
  std::array<Channel, kChannelCount> ch_;
};

}  // namespace rv
