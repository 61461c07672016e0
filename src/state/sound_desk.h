// The sound desk: what the rules know of the mixer's channels, and the sound commands they asked
// for since the sound presenter last ran. Rules never reach the mixer; they read the channels and
// ask for sounds here, and the presenter (view/sound_presenter.h) applies the commands to the
// mixer in the order asked, then writes back what the mixer reports.
//
// Reading side: each command also changes the desk's own view of its channel exactly as the
// mixer's contract (platform/mixer.h) says the mixer changes, so that a rule reading a channel
// after another rule asked for something in the same batch sees what the mixer would report. A
// channel number outside 0 ... kChannelCount - 1 is no channel: commands to it are dropped and it
// reads as one without a wave. A channel without a wave ignores play, stop and the settings and
// reports status 0; volume and pan are held to their ranges; a rate the mixer cannot play reads
// as 0. Two things only the mixer can tell: whether a file loads (a load reads as succeeding
// until the presenter has run), and when a sound played once has ended (the presenter's refresh
// brings that in; within one batch the time stands still).
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace rv {

// One command for the mixer, as a rule asked for it.
struct SoundCommand {
  enum Kind {
    Play,      // rewind and play once
    Loop,      // rewind and play looping
    Restart,   // stop, then play once from the beginning
    Stop,      //
    Volume,    // value: hundredths of a decibel
    Pan,       // value: -10000 ... 10000
    Rate,      // ratio: the playback rate as a ratio of the wave's own
    Bind,      // value: a wave the mixer loaded (kNoWave unbinds)
    LoadPlay,  // path: load the file into a wave of the channel's own, then play it once
    LoadLoop,  // path: the same, then play it looping
  };
  Kind kind = Play;
  int channel = -1;
  int value = 0;
  double ratio = 0;
  std::string path;
  bool operator==(const SoundCommand&) const = default;
};

class SoundDesk {
 public:
  // The mixer's numbers (the presenter checks that they agree with platform/mixer.h).
  static constexpr int kChannelCount = 320;
  static constexpr int kNoWave = -1;
  static constexpr int kPlaying = 1;  // a once-play reports exactly this
  static constexpr int kLooping = 4;  // a looping play reports kPlaying | kLooping
  static constexpr int kSilent = -10000;
  static constexpr int kFull = 0;
  static constexpr int kPanLimit = 10000;

  // What the desk knows of one channel.
  struct Channel {
    bool wave = false;
    int status = 0;
    int volume = kFull;
    int pan = 0;
    double ratio = 1.0;
    bool operator==(const Channel&) const = default;
  };

  // A ratio the mixer plays: positive and finite (0 otherwise, which silences the channel).
  static double validRatio(double ratio) { return ratio > 0 && ratio < 1e9 ? ratio : 0.0; }

  // Reading: the channel as the mixer would report it (a channel out of range as one without a
  // wave, at the default settings).
  const Channel& channel(int ch) const { return valid(ch) ? ch_[ch] : kNoChannel; }
  bool hasWave(int ch) const { return channel(ch).wave; }
  int status(int ch) const { return channel(ch).status; }
  int volume(int ch) const { return channel(ch).volume; }
  int pan(int ch) const { return channel(ch).pan; }
  double ratio(int ch) const { return channel(ch).ratio; }

  // Commands.
  void play(int ch);
  void loopPlay(int ch);
  void restart(int ch);
  void stop(int ch);
  void setVolume(int ch, int hundredthsDb);
  void setPan(int ch, int pan);
  void setFreqRate(int ch, double ratio);
  // Binds a wave the mixer loaded (see noteWave) to the channel; kNoWave or a number the mixer
  // never gave unbinds it. Either way the channel stops; its settings stay.
  void bindWave(int ch, int wave);
  // Loads a file into a wave of the channel's own (settings back to the defaults) and plays it,
  // once or looping. When the file does not load, the mixer keeps the channel as it was; the
  // desk learns that from the presenter's refresh.
  void loadAndPlay(int ch, const std::string& path, bool looping);

  // The waves the mixer loaded (Mixer::loadWave), so that binding one reads as holding a wave;
  // forgetWaves() when the mixer forgets them all.
  void noteWave(int wave);
  void forgetWaves() { waves_.clear(); }

  // The presenter's side: the commands in the order asked, taken out as it applies them, and the
  // channels as the mixer reports them afterwards.
  const std::vector<SoundCommand>& commands() const { return commands_; }
  std::vector<SoundCommand> takeCommands();
  void setChannel(int ch, const Channel& seen) {
    if (valid(ch)) ch_[ch] = seen;
  }
  // Reads again the status of every channel the desk knows as playing once: status(ch) gives
  // what the mixer reports now.
  template <typename Status>
  void rereadPlayingOnce(Status&& status) {
    for (int ch = 0; ch < kChannelCount; ++ch) {
      if (ch_[ch].status == kPlaying) ch_[ch].status = status(ch);
    }
  }

 private:
  static bool valid(int ch) { return ch >= 0 && ch < kChannelCount; }
  bool knownWave(int wave) const;
  void ask(SoundCommand::Kind kind, int ch, int value = 0, double ratio = 0,
           std::string path = {}) {
    commands_.push_back({kind, ch, value, ratio, std::move(path)});
  }
  static const Channel kNoChannel;

  std::array<Channel, kChannelCount> ch_{};
  std::vector<SoundCommand> commands_;
  std::vector<int> waves_;  // sorted
};

// "Start" a sound: stop, then play once from the beginning.
inline void startSound(SoundDesk& d, int ch) {
  d.restart(ch);
}

// "Keep looping" a sound: when it is idle, stop it and play it looping from the beginning.
inline void keepLooping(SoundDesk& d, int ch) {
  if (d.status(ch) == 0) {
    d.stop(ch);
    d.loopPlay(ch);
  }
}

}  // namespace rv
