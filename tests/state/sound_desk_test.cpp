// The sound desk reads back what the mixer would: the same calls made on the desk and on an
// in-memory mixer leave the same readings, channel by channel.
#include "state/sound_desk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/memory/memory_mixer.h"

namespace rv {
namespace {

// One call, made on the desk with its command and on the mixer with the mixer's own calls.
struct Call {
  // Restart, LoadPlay and LoadLoop are single desk commands. On the mixer side they are written
  // out as several calls.
  enum Kind {
    Play,
    Loop,
    Restart,
    Stop,
    Volume,
    Pan,
    Rate,
    Bind,
    LoadPlay,
    LoadLoop,
    StartSound,   // the helper: stop, then play
    KeepLooping,  // the helper: when idle, stop and loop
  };
  Kind kind;
  int ch;
  // The value is a double so that Rate can be fractional. All other kinds truncate it to an int.
  double value = 0;  // volume, pan, rate or wave
};

void call(SoundDesk& d, const Call& c) {
  const int v = static_cast<int>(c.value);
  switch (c.kind) {
    case Call::Play:
      return d.play(c.ch);
    case Call::Loop:
      return d.loopPlay(c.ch);
    case Call::Restart:
      return d.restart(c.ch);
    case Call::Stop:
      return d.stop(c.ch);
    case Call::Volume:
      return d.setVolume(c.ch, v);
    case Call::Pan:
      return d.setPan(c.ch, v);
    case Call::Rate:
      // Rate passes the double unconverted, so NaN, infinity and fractions reach the desk as
      // given.
      return d.setFreqRate(c.ch, c.value);
    case Call::Bind:
      return d.bindWave(c.ch, v);
    case Call::LoadPlay:
      return d.loadAndPlay(c.ch, "new.wav", false);
    case Call::LoadLoop:
      return d.loadAndPlay(c.ch, "new.wav", true);
    case Call::StartSound:
      return startSound(d, c.ch);
    case Call::KeepLooping:
      return keepLooping(d, c.ch);
  }
}

// This is the mixer's counterpart of each desk command. The desk's readings are checked against
// this sequence of calls.
void call(MemoryMixer& m, const Call& c) {
  const int v = static_cast<int>(c.value);
  switch (c.kind) {
    case Call::Play:
      return m.play(c.ch);
    case Call::Loop:
      return m.loopPlay(c.ch);
    case Call::Restart:
      m.stop(c.ch);
      return m.play(c.ch);
    case Call::Stop:
      return m.stop(c.ch);
    case Call::Volume:
      return m.setVolume(c.ch, v);
    case Call::Pan:
      return m.setPan(c.ch, v);
    case Call::Rate:
      return m.setFreqRate(c.ch, c.value);
    case Call::Bind:
      return m.bindWave(c.ch, v);
    case Call::LoadPlay:
      // The mixer plays only when the load succeeds, while the desk assumes success until
      // setChannel corrects it.
      if (m.load(c.ch, "new.wav")) m.play(c.ch);
      return;
    case Call::LoadLoop:
      if (m.load(c.ch, "new.wav")) m.loopPlay(c.ch);
      return;
    case Call::StartSound:
      return startSound(m, c.ch);
    case Call::KeepLooping:
      return keepLooping(m, c.ch);
  }
}

// Channel 1 holds wave 0, channel 319 wave 1, channel 2 none; wave 7 was never loaded.
struct Pair {
  SoundDesk desk;
  MemoryMixer mixer;
  Pair() {
    // The wave ids returned by the mixer are recorded on the desk, so a bind by id refers to the
    // same wave on both sides.
    for (const char* name : {"a.wav", "b.wav"}) desk.noteWave(mixer.loadWave(name));
    // The setup binds go through both call functions, so every case starts from matching states.
    for (const Call& c : {Call{Call::Bind, 1, 0}, Call{Call::Bind, 319, 1}}) {
      call(desk, c);
      call(mixer, c);
    }
  }
};

// Each case starts from a fresh Pair and runs the same calls on both sides. It then compares every
// reading on the bound, unbound and out-of-range channels.
TEST(SoundDesk, ReadsBackWhatTheMixerWouldAfterTheSameCalls) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  using C = Call;
  struct Case {
    const char* what;
    std::vector<Call> calls;
  } cases[] = {
      {"nothing asked", {}},
      {"once, then looping, then stopped", {{C::Play, 1}, {C::Loop, 319}, {C::Stop, 319}}},
      {"a loop asked again stays a loop", {{C::Loop, 1}, {C::Loop, 1}}},
      {"restart after a loop plays once", {{C::Loop, 1}, {C::Restart, 1}}},
      {"the helpers", {{C::StartSound, 1}, {C::KeepLooping, 319}, {C::KeepLooping, 1}}},
      {"keep looping leaves a playing sound alone", {{C::Play, 1}, {C::KeepLooping, 1}}},
      {"a channel without a wave ignores everything",
       {{C::Play, 2}, {C::Loop, 2}, {C::Volume, 2, -500}, {C::Pan, 2, 300}, {C::Rate, 2, 2}}},
      {"channels out of range ignore everything",
       {{C::Loop, -1}, {C::Volume, 320, -500}, {C::Bind, 320, 0}, {C::LoadPlay, -1}}},
      {"volume held to its range", {{C::Volume, 1, 200}, {C::Volume, 319, -20000}}},
      {"volume inside its range", {{C::Volume, 1, -1234}}},
      {"pan held to its range", {{C::Pan, 1, 20000}, {C::Pan, 319, -20000}}},
      {"pan inside its range", {{C::Pan, 1, -2500}}},
      {"a valid rate", {{C::Rate, 1, 1.5}}},
      {"rates the mixer cannot play read 0",
       {{C::Rate, 1, 0}, {C::Rate, 319, -1}, {C::Rate, 1, nan}}},
      {"an infinite rate reads 0", {{C::Rate, 1, inf}}},
      {"a huge rate reads 0", {{C::Rate, 1, 1e12}}},
      {"a silenced rate is replaced by a valid one", {{C::Rate, 1, 0}, {C::Rate, 1, 0.75}}},
      {"settings persist across stops and plays",
       {{C::Volume, 1, -700}, {C::Pan, 1, 400}, {C::Loop, 1}, {C::Stop, 1}, {C::Play, 1}}},
      {"binding stops the channel and keeps its settings",
       {{C::Loop, 1}, {C::Volume, 1, -300}, {C::Bind, 1, 1}}},
      {"binding gives a channel without a wave one", {{C::Bind, 2, 0}, {C::Play, 2}}},
      {"binding no wave unbinds", {{C::Loop, 1}, {C::Bind, 1, SoundDesk::kNoWave}, {C::Play, 1}}},
      {"binding a wave never loaded unbinds", {{C::Bind, 319, 7}, {C::Loop, 319}}},
      {"loading gives the channel its own wave at the default settings",
       {{C::Volume, 1, -500}, {C::Pan, 1, 200}, {C::Rate, 1, 2}, {C::LoadLoop, 1}}},
      {"loading into a channel without a wave plays it", {{C::LoadPlay, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair p;
    for (const Call& k : c.calls) {
      call(p.desk, k);
      call(p.mixer, k);
    }
    // The lists of channels show -1 and 320 outside the range, 0 and 319 at its edges, and 0, 2
    // and 3 with no wave.
    for (int ch : {-1, 0, 1, 2, 3, 319, 320}) {
      const Mixer::Settings set = p.mixer.settings(ch);
      EXPECT_EQ(p.desk.hasWave(ch), p.mixer.hasWave(ch)) << "channel " << ch;
      EXPECT_EQ(p.desk.status(ch), p.mixer.status(ch)) << "channel " << ch;
      EXPECT_EQ(p.desk.volume(ch), set.volume) << "channel " << ch;
      EXPECT_EQ(p.desk.pan(ch), set.pan) << "channel " << ch;
      EXPECT_EQ(p.desk.ratio(ch), set.ratio) << "channel " << ch;
    }
  }
}

// Commands are logged in call order, and those to -1 or 320 are dropped. A looping loadAndPlay is
// recorded as LoadLoop, and takeCommands returns the log and empties it.
TEST(SoundDesk, KeepsEveryCommandInTheOrderAskedAndDropsThoseToNoChannel) {
  SoundDesk d;
  d.restart(4);
  d.setVolume(-1, -300);  // no channel
  d.setVolume(4, -300);
  d.loadAndPlay(6, "event.wav", true);
  d.bindWave(5, 2);
  d.play(320);  // no channel
  d.setFreqRate(4, 0.5);
  const std::vector<SoundCommand> expected = {
      {SoundCommand::Restart, 4, 0, 0, ""},
      {SoundCommand::Volume, 4, -300, 0, ""},
      {SoundCommand::LoadLoop, 6, 0, 0, "event.wav"},
      {SoundCommand::Bind, 5, 2, 0, ""},
      {SoundCommand::Rate, 4, 0, 0.5, ""},
  };
  EXPECT_EQ(d.commands(), expected);
  EXPECT_EQ(d.takeCommands(), expected);
  EXPECT_TRUE(d.commands().empty());
}

// A load reads as a bound, playing channel until setChannel writes back what was reported. A
// default Channel has no wave and status 0, and a write to channel 320 is ignored.
TEST(SoundDesk, ALoadReadsAsSucceedingUntilTheMixerSaysOtherwise) {
  SoundDesk d;
  d.loadAndPlay(9, "missing.wav", false);
  EXPECT_TRUE(d.hasWave(9));
  EXPECT_EQ(d.status(9), SoundDesk::kPlaying);
  // What the presenter writes back replaces it.
  d.setChannel(9, SoundDesk::Channel{});
  EXPECT_FALSE(d.hasWave(9));
  EXPECT_EQ(d.status(9), 0);
  d.setChannel(320, SoundDesk::Channel{true, 1, -5, 0, 1});  // no channel: nothing kept
  EXPECT_FALSE(d.hasWave(320));
}

TEST(SoundDesk, ForgottenWavesNoLongerBind) {
  SoundDesk d;
  d.noteWave(3);
  d.bindWave(1, 3);
  EXPECT_TRUE(d.hasWave(1));
  // After forgetWaves, wave 3 is no longer known, so binding it leaves the channel without a wave,
  // as a never-loaded wave does in the Pair cases.
  d.forgetWaves();
  d.bindWave(1, 3);
  EXPECT_FALSE(d.hasWave(1));
}

}  // namespace
}  // namespace rv
