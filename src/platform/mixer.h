// The sound mixer: numbered channels, each holding at most one wave (a WAV file loaded into it).
//
// Channels are 0 ... kChannelCount - 1; every call with another channel number does nothing (a
// read returns "no wave", status 0). A channel without a wave ignores play, stop and the
// settings. All calls come from the user-interface thread; a mixer that sounds (the software
// mixer behind SDL2) mixes on its own audio thread and keeps the two apart itself.
//
// Failure: load() returns false when the file cannot be read or is not a WAV file the mixer plays
// (PCM, 8 or 16 bits, mono or stereo); the channel then keeps no wave. Nothing else fails: a
// mixer without an audio device keeps every channel's state all the same, and sounds played once
// end after their length.
#pragma once

#include <string>

namespace rv {

class Mixer {
 public:
  static constexpr int kChannelCount = 320;
  // Status bits: a once-play reports exactly kPlaying (1), a looping play kPlaying | kLooping (5),
  // a stopped channel or one whose once-play ended 0.
  static constexpr int kPlaying = 1;
  static constexpr int kLooping = 4;

  virtual ~Mixer() = default;

  // Binds the WAV file to the channel (replacing its wave; the channel stops and its settings
  // return to full volume, centre and rate 1).
  virtual bool load(int channel, const std::string& path) = 0;
  virtual bool hasWave(int channel) = 0;
  virtual void play(int channel) = 0;      // rewind and play once
  virtual void loopPlay(int channel) = 0;  // rewind and play looping
  virtual void stop(int channel) = 0;
  virtual int status(int channel) = 0;
  // Attenuation in hundredths of a decibel: 0 full ... -10000 silent (values above 0 count as 0,
  // below -10000 as silent).
  virtual void setVolume(int channel, int hundredthsDb) = 0;
  // The attenuation last set (0 for a channel without a wave); for diagnostic displays.
  virtual int volume(int channel) = 0;
  // -10000 (left only) ... 0 (centre) ... 10000 (right only), in hundredths of a decibel taken
  // from the other side.
  virtual void setPan(int channel, int pan) = 0;
  // Playback rate as a ratio of the wave's own rate: 1 as recorded, 0 holds the sound; negative
  // or non-finite ratios are ignored.
  virtual void setFreqRate(int channel, double ratio) = 0;
  // Stops every channel; the waves stay bound.
  virtual void stopAll() = 0;
  // Unbinds every wave (after stopAll).
  virtual void freeAll() = 0;
};

// "Start" a sound: stop, then play once from the beginning.
inline void startSound(Mixer& m, int channel) {
  m.stop(channel);
  m.play(channel);
}

}  // namespace rv
