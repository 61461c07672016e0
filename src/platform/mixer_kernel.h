// The software mixer behind the sound output: WAV files decoded into memory, 320 channels that
// play once or loop at their own rate, volume and pan, summed into the output buffer. It is plain
// C++; the audio device only calls render() from its own thread, everything else comes from the
// user-interface thread.
//
// The two threads share only the channels' controls (wave, play state, volume, pan, rate and a
// serial number of the last start or stop), under one lock that render() holds just long enough
// to copy them at the start of a buffer and to report the once-plays that ended at its end. The
// playing positions and the gains being ramped belong to the audio side alone.
//
// Quality: the rate is converted with linear interpolation; a change of volume or pan glides
// linearly over kRampMs; a channel that is stopped or restarted while it sounds fades its old
// sound out over the same time; the sum passes a soft limiter that leaves everything below
// kLimiterKnee untouched and never exceeds full scale.
#pragma once

#include <array>
#include <cstdint>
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

// The limiter of the output sum: the identity up to kLimiterKnee, then a tanh curve that meets it
// with the same slope and approaches full scale without reaching beyond it.
constexpr float kLimiterKnee = 0.85f;
float softLimit(float x);

class MixerKernel : public Mixer {
 public:
  static constexpr double kRampMs = 5.0;

  MixerKernel() { tails_.reserve(2 * kChannelCount); }  // the audio thread need not allocate

  int loadWave(const std::string& path) override;
  void bindWave(int channel, int wave) override;
  bool load(int channel, const std::string& path) override;
  bool hasWave(int channel) override;
  void play(int channel) override;
  void loopPlay(int channel) override;
  void stop(int channel) override;
  int status(int channel) override;
  void setVolume(int channel, int hundredthsDb) override;
  void setPan(int channel, int pan) override;
  void setFreqRate(int channel, double ratio) override;
  Settings settings(int channel) override;
  void readChannels(ChannelState* out) override;
  void stopAll() override;
  void freeAll() override;

  // Binds an already decoded wave (tests), with the channel's settings back to the defaults.
  void bind(int channel, std::shared_ptr<const Wave> wave);
  // Adds an already decoded wave to the loaded ones; its number for bindWave() (tests).
  int addWave(std::shared_ptr<const Wave> wave);
  // Mixes `frames` stereo frames (left, right interleaved) at `outRate` into `out`, replacing
  // its content; the sum is soft-limited to -1 ... 1.
  void render(float* out, int frames, int outRate);

 private:
  // What the user-interface thread sets (under lock_).
  struct Control {
    std::shared_ptr<const Wave> wave;
    bool playing = false;
    bool looping = false;
    Settings set;
    uint32_t serial = 0;       // advanced by every start, stop and bind
    uint32_t endedSerial = 0;  // the serial whose once-play ran out (reported by render)
    bool ended = false;
  };
  // What the audio thread plays (no lock: only render() touches it).
  struct Voice {
    std::shared_ptr<const Wave> wave;
    uint32_t serial = 0;
    bool synced = false;
    bool playing = false;
    bool looping = false;
    bool endedNow = false;  // its once-play ran out in this buffer
    double position = 0;
    double step = 0;  // input samples per output frame
    float gainL = 0, gainR = 0, targetL = 0, targetR = 0, deltaL = 0, deltaR = 0;
    int rampLeft = 0;
  };
  // A sound cut off by a stop or a restart, fading out.
  struct Tail {
    std::shared_ptr<const Wave> wave;
    bool looping = false;
    double position = 0;
    double step = 0;
    float gainL = 0, gainR = 0, deltaL = 0, deltaR = 0;
    int left = 0;
  };
  static bool valid(int c) { return c >= 0 && c < kChannelCount; }
  // What status() reports for the controls (under lock_).
  static int statusOf(const Control& c);
  // Rewinds and plays, once or looping.
  void start(int channel, bool looping);
  // Takes over what the user-interface thread set (copied into seen_), starting, stopping and
  // retargeting the voices; `cut` ends every sound at once.
  void sync(int outRate, bool cut);
  void mixVoice(Voice& v, float* out, int frames);
  void mixTail(Tail& t, float* out, int frames);

  std::mutex lock_;
  std::array<Control, kChannelCount> ctl_;
  std::vector<std::shared_ptr<const Wave>> waves_;
  bool cutAll_ = false;  // freeAll(): every sound ends at once, without a fading tail
  // Audio side.
  std::array<Control, kChannelCount> seen_;  // the controls as the last buffer copied them
  std::array<Voice, kChannelCount> voice_;
  std::vector<Tail> tails_;
  int rampFrames_ = 1;
};

}  // namespace rv
