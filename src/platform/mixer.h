// The sound mixer: numbered channels, each holding at most one wave (a WAV file loaded into it).
//
// Channels are 0 ... kChannelCount - 1; every call with another channel number does nothing (a
// read returns "no wave", status 0, the default settings). A channel without a wave ignores play,
// stop and the settings and reports status 0.
//
// Waves: loadWave() decodes a file once and returns its number; bindWave() gives that wave to any
// channel without reading the file again (the call-out channel is re-bound for every clip). Several
// channels may hold the same wave; each plays it from its own position. load() is loadWave() and
// bindWave() in one, for a wave only one channel ever holds.
//
// Settings persist across plays and across bindWave(): volume, pan and rate stay as the channel
// last had them until they are set again (a channel that was never set plays at full volume,
// centre, rate 1). load() gives the channel a new wave of its own and returns its settings to
// those defaults. Binding or unbinding a wave stops the channel.
//
// Threads: every call comes from the user-interface thread. A mixer that sounds (the software
// mixer behind SDL2) mixes on its own audio thread; the two share only a short copy of the
// channels' settings per audio buffer, so a call never waits for a buffer to be mixed. A change
// takes effect within one audio buffer; volume and pan changes glide over a few milliseconds so
// that a level set every tick never clicks.
//
// Failure: loadWave() returns kNoWave and load() false when the file cannot be read or is not a
// WAV file the mixer plays (PCM, 8 or 16 bits, mono or stereo); the channel then keeps no wave.
// Nothing else fails: a mixer without an audio device keeps every channel's state all the same,
// and sounds played once end after their length.
#pragma once

#include <string>

namespace rv {

class Mixer {
 public:
  static constexpr int kChannelCount = 320;
  static constexpr int kNoWave = -1;
  // Status bits: a once-play reports exactly kPlaying (1), a looping play kPlaying | kLooping (5),
  // a stopped channel or one whose once-play ended 0.
  static constexpr int kPlaying = 1;
  static constexpr int kLooping = 4;
  // Volume range in hundredths of a decibel.
  static constexpr int kSilent = -10000;
  static constexpr int kFull = 0;

  // What a channel was last set to.
  struct Settings {
    int volume = kFull;  // hundredths of a decibel, kSilent ... kFull
    int pan = 0;         // -10000 ... 10000
    double ratio = 1.0;  // playback rate as a ratio of the wave's own rate; 0: silent
  };

  virtual ~Mixer() = default;

  // Decodes a WAV file into a wave that channels can be bound to; kNoWave when it cannot.
  virtual int loadWave(const std::string& path) = 0;
  // Binds a wave from loadWave() to the channel (kNoWave or an unknown number unbinds it).
  virtual void bindWave(int channel, int wave) = 0;
  // Loads the file into a wave of the channel's own (replacing its wave, settings back to the
  // defaults); false when it cannot (the channel then keeps what it had).
  virtual bool load(int channel, const std::string& path) = 0;
  virtual bool hasWave(int channel) = 0;
  virtual void play(int channel) = 0;      // rewind and play once
  virtual void loopPlay(int channel) = 0;  // rewind and play looping
  virtual void stop(int channel) = 0;      // stop; every later start rewinds
  virtual int status(int channel) = 0;
  // Attenuation in hundredths of a decibel: 0 full ... -10000 silent. A value above 0 counts as
  // 0, one below -10000 as silent.
  virtual void setVolume(int channel, int hundredthsDb) = 0;
  // -10000 (left only) ... 0 (centre) ... 10000 (right only), in hundredths of a decibel taken
  // from the other side; values beyond are clamped.
  virtual void setPan(int channel, int pan) = 0;
  // Playback rate = the wave's own rate x ratio, truncated to whole hertz. A ratio that is 0,
  // negative or not finite (or one that truncates to 0 Hz) silences the channel until a valid
  // rate is set; it never keeps the old pitch.
  virtual void setFreqRate(int channel, double ratio) = 0;
  // The channel's current settings (the defaults for a channel out of range).
  virtual Settings settings(int channel) = 0;
  int volume(int channel) { return settings(channel).volume; }
  // A channel as hasWave(), status() and settings() report it.
  struct ChannelState {
    bool wave = false;
    int status = 0;
    Settings set;
  };
  // Every channel at once, out[0 ... kChannelCount - 1]: the sound presenter reads them all
  // after every batch of commands, so a mixer may answer in one go (one lock, no calls per
  // channel). The default asks channel by channel.
  virtual void readChannels(ChannelState* out) {
    for (int c = 0; c < kChannelCount; ++c) out[c] = {hasWave(c), status(c), settings(c)};
  }
  // Stops every channel; the waves stay bound.
  virtual void stopAll() = 0;
  // Unbinds every wave and forgets the loaded ones (after stopAll).
  virtual void freeAll() = 0;
};

// "Start" a sound: stop, then play once from the beginning.
inline void startSound(Mixer& m, int channel) {
  m.stop(channel);
  m.play(channel);
}

// "Keep looping" a sound: when it is idle, stop it and play it looping from the beginning.
inline void keepLooping(Mixer& m, int channel) {
  if (m.status(channel) == 0) {
    m.stop(channel);
    m.loopPlay(channel);
  }
}

// A ratio the mixer plays: positive and finite (0 otherwise, which silences the channel).
inline double validRatio(double ratio) {
  return ratio > 0 && ratio < 1e9 ? ratio : 0.0;
}

}  // namespace rv
