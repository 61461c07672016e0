// The run's sound in the headless runner. The in-memory mixer stays what the run reads back
// (status, volume ...), exactly as in a run without sound; with --audio every command goes to the
// software mixer too, which is rendered on the simulated clock into a WAV file (44 100 Hz, 16-bit
// stereo, the same bytes on every run). --sound-log writes, after every tick, one row per channel
// whose status, volume, pan or rate changed.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/memory/memory_mixer.h"
#include "platform/mixer_kernel.h"
#include "platform/wave_writer.h"

namespace rv {

// Every command to both mixers; every answer from the first.
class MirrorMixer : public Mixer {
 public:
  MirrorMixer(MemoryMixer& state, MixerKernel& sound) : state_(state), sound_(sound) {}
  int loadWave(const std::string& path) override;
  void bindWave(int channel, int wave) override;
  bool load(int channel, const std::string& path) override;
  bool hasWave(int channel) override { return state_.hasWave(channel); }
  void play(int channel) override;
  void loopPlay(int channel) override;
  void stop(int channel) override;
  int status(int channel) override { return state_.status(channel); }
  void setVolume(int channel, int v) override;
  void setPan(int channel, int pan) override;
  void setFreqRate(int channel, double ratio) override;
  Settings settings(int channel) override { return state_.settings(channel); }
  void readChannels(ChannelState* out) override { state_.readChannels(out); }
  void stopAll() override;
  void freeAll() override;

 private:
  MemoryMixer& state_;
  MixerKernel& sound_;
  std::map<int, int> waves_;  // wave numbers of the first mixer -> of the second
};

// What the call-out queue last gave its channel: a row of that channel names the clip, and a new
// clip writes a row even when the channel's state looks the same.
struct CalloutLogState {
  int channel = -1;
  int starts = 0;    // clips given to the channel so far
  std::string clip;  // the last one, as the log names it
};

class SoundCapture {
 public:
  static constexpr int kRate = 44100;

  explicit SoundCapture(MixerKernel& sound) : sound_(sound) {}
  ~SoundCapture();
  // False with the reason when a file cannot be created.
  bool openAudio(const std::string& path, std::string& error);
  bool openLog(const std::string& path, std::string& error);
  // Also hands every rendered stretch, as the 16-bit samples the WAV file holds, to `sink`
  // (the film of --export-video).
  void setSoundSink(std::function<void(const int16_t* stereo, int frames)> sink) {
    sink_ = std::move(sink);
  }
  bool capturing() const { return audio_.isOpen() || sink_; }

  // Renders the sound up to `ms` of simulated time.
  void renderUntil(double ms);
  // One row per channel of `state` whose state changed since the last call.
  void logTick(double ms, Mixer& state, const CalloutLogState& callout = CalloutLogState());
  // Closes both files; false with the reason when anything written was lost.
  bool close(std::string& error);

 private:
  struct Row {
    int status = 0;
    Mixer::Settings set;
  };
  MixerKernel& sound_;
  WavWriter audio_;
  std::function<void(const int16_t*, int)> sink_;
  uint64_t rendered_ = 0;
  std::FILE* log_ = nullptr;
  std::string logPath_;
  std::array<Row, Mixer::kChannelCount> last_{};
  int calloutStarts_ = 0;
};

}  // namespace rv
