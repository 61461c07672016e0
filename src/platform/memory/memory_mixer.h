// A mixer without sound output: keeps every channel's state so that tests, the headless runner
// and a program without sound output see what would be heard. A once-played sound ends after its
// length: the length of its WAV file (read from the file's header when it is loaded) or the one
// a test sets, measured on the mixer's clock (advance(), or a clock function).
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/mixer.h"

namespace rv {

class MemoryMixer : public Mixer {
 public:
  struct Channel {
    bool wave = false;
    std::string path;
    int status = 0;
    int volume = 0;
    int pan = 0;
    double freq = 1.0;
    int plays = 0;
    int stops = 0;
    double lengthMs = 0;  // 0: plays until stopped
    double startedMs = 0;
    int waveNumber = kNoWave;  // the loaded wave it is bound to (kNoWave: one of its own)
  };
  // A wave from loadWave().
  struct LoadedWave {
    std::string path;
    double lengthMs = 0;
  };

  int loadWave(const std::string& path) override;
  void bindWave(int channel, int wave) override;
  bool load(int channel, const std::string& path) override;
  bool hasWave(int channel) override { return valid(channel) && ch_[channel].wave; }
  void play(int channel) override;
  void loopPlay(int channel) override;
  void stop(int channel) override;
  int status(int channel) override;
  void setVolume(int channel, int v) override {
    if (hasWave(channel)) ch_[channel].volume = std::clamp(v, kSilent, kFull);
  }
  void setPan(int channel, int p) override {
    if (hasWave(channel)) ch_[channel].pan = std::clamp(p, -10000, 10000);
  }
  void setFreqRate(int channel, double r) override {
    if (hasWave(channel)) ch_[channel].freq = validRatio(r);
  }
  Settings settings(int channel) override {
    if (!valid(channel)) return Settings{};
    return Settings{ch_[channel].volume, ch_[channel].pan, ch_[channel].freq};
  }
  void readChannels(ChannelState* out) override;
  void stopAll() override;
  void freeAll() override;

  // Moves the mixer's own clock on; once-played sounds end after their length.
  void advance(double ms);
  // Reads the time from this function (milliseconds) instead of the mixer's own clock.
  void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
  const Channel& channel(int c) const { return ch_[valid(c) ? c : 0]; }
  Channel& channel(int c) { return ch_[valid(c) ? c : 0]; }

  // A log of commands, "play 3", "stop 3", ... for order tests.
  std::vector<std::string> log;
  std::vector<LoadedWave> waves;
  bool acceptAllFiles = true;  // load() binds without looking at the file

 private:
  static bool valid(int c) { return c >= 0 && c < kChannelCount; }
  double now() const { return clock_ ? clock_() : nowMs_; }
  std::function<double()> clock_;
  double nowMs_ = 0;
  std::array<Channel, kChannelCount> ch_{};
};

}  // namespace rv
