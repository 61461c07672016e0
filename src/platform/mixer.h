// The sound mixer: numbered channels, each holding at most one wave.
#pragma once

#include <string>

namespace rv {

class Mixer {
 public:
  static constexpr int kChannelCount = 320;
  // Status bits: a once-play reports exactly 1, a looping play 5.
  static constexpr int kPlaying = 1;
  static constexpr int kLooping = 4;

  virtual ~Mixer() = default;

  // Binds the WAV file to the channel; false when it cannot be loaded. Channels outside
  // 0 ... kChannelCount - 1 are ignored everywhere.
  virtual bool load(int channel, const std::string& path) = 0;
  virtual bool hasWave(int channel) = 0;
  virtual void play(int channel) = 0;      // rewind and play once
  virtual void loopPlay(int channel) = 0;  // rewind and play looping
  virtual void stop(int channel) = 0;
  virtual int status(int channel) = 0;
  virtual void setVolume(int channel, int hundredthsDb) = 0;  // 0 full ... -10000 silent
  virtual void setPan(int channel, int pan) = 0;
  virtual void setFreqRate(int channel, double ratio) = 0;
  // Sets the primary buffer's format (samples per second, bits, channels).
  virtual void setPrimaryFormat(int rate, int bits, int channels) = 0;
  virtual void stopAll() = 0;
  virtual void freeAll() = 0;
  virtual bool forceInitialize() = 0;
};

// "Start" a sound: stop, then play once from the beginning.
inline void startSound(Mixer& m, int channel) {
  m.stop(channel);
  m.play(channel);
}

}  // namespace rv
