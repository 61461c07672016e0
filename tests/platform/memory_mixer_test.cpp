/*
 * Tests the in-memory mixer, which keeps channel state instead of sounding it. A channel's status
 * follows its wave length against elapsed time, taken from advance() or, once one is set, from a
 * clock function. Channels out of range or without a wave ignore commands, readChannels agrees
 * with the per-channel queries, and volume, pan and rate are clamped as they are stored. With
 * acceptAllFiles false, load reads the real file and fails on a missing one; otherwise a made-up
 * name such as "x.wav" loads, and the test sets its length by hand.
 */
#include "platform/memory/memory_mixer.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace rv {
namespace {

TEST(MemoryMixer, OncePlayedSoundsEndAfterTheirWaveLength) {
  MemoryMixer m;
  m.acceptAllFiles = false;
  // The fixture's sound is 0.2 s of 22 050 Hz mono 16-bit PCM.
  ASSERT_TRUE(m.load(3, RV_FIXTURES_DIR "/scenario/sound/a.wav"));
  EXPECT_NEAR(m.channel(3).lengthMs, 200, 0.1);
  m.play(3);
  m.advance(150);
  EXPECT_EQ(m.status(3), Mixer::kPlaying);
  // At 150 ms the 200 ms sound still plays; at 210 ms it has passed its length and reads 0.
  m.advance(60);
  EXPECT_EQ(m.status(3), 0);
  m.loopPlay(3);
  m.advance(10000);
  EXPECT_EQ(m.status(3), Mixer::kPlaying | Mixer::kLooping);  // a loop never ends by itself
  EXPECT_FALSE(m.load(4, RV_FIXTURES_DIR "/scenario/sound/none.wav"));
}

TEST(MemoryMixer, ChannelsWithoutWaveOrOutOfRangeIgnoreEverything) {
  MemoryMixer m;
  // -1 and kChannelCount lie outside the channels, and 5 has no wave loaded.
  for (int c : {-1, 5, Mixer::kChannelCount}) {
    m.play(c);
    m.setVolume(c, -500);
    EXPECT_EQ(m.status(c), 0);
  }
  // Ignored commands leave nothing in the log.
  EXPECT_TRUE(m.log.empty());
  double now = 1000;
  m.setClock([&] { return now; });
  m.load(1, "x.wav");
  m.channel(1).lengthMs = 50;
  m.play(1);
  now += 49;
  EXPECT_EQ(m.status(1), Mixer::kPlaying);
  // Started at 1000, the 50 ms sound still plays at 1049 and has ended at exactly 1050.
  now += 1;
  EXPECT_EQ(m.status(1), 0);  // the clock function decides, not advance()
}

TEST(MemoryMixer, ReadsEveryChannelAtOnceAsOneByOne) {
  MemoryMixer m;
  for (int c : {1, 2, 3}) {
    m.load(c, "x.wav");
    m.channel(c).lengthMs = 100;
  }
  m.play(1);  // ends below
  m.loopPlay(2);
  m.setVolume(2, -1200);
  m.setPan(2, 3000);
  m.setFreqRate(2, 1.5);
  m.play(3);
  m.stop(3);
  // After 150 ms, channel 1's single 100 ms play has ended, channel 2's loop goes on, and channel
  // 3 was stopped before any time passed.
  m.advance(150);
  std::vector<Mixer::ChannelState> all(Mixer::kChannelCount);
  m.readChannels(all.data());
  EXPECT_EQ(all[1].status, 0);
  EXPECT_EQ(all[2].status, Mixer::kPlaying | Mixer::kLooping);
  // Each channel, loaded or not, must read the same through readChannels as through hasWave,
  // status and settings.
  for (int c = 0; c < Mixer::kChannelCount; ++c) {
    EXPECT_EQ(all[c].wave, m.hasWave(c)) << c;
    EXPECT_EQ(all[c].status, m.status(c)) << c;
    EXPECT_EQ(all[c].set.volume, m.settings(c).volume) << c;
    EXPECT_EQ(all[c].set.pan, m.settings(c).pan) << c;
    EXPECT_EQ(all[c].set.ratio, m.settings(c).ratio) << c;
  }
}

TEST(MemoryMixer, KeepsWhatTheSoundOutputWouldPlay) {
  MemoryMixer m;
  m.acceptAllFiles = false;
  const int wave = m.loadWave(RV_FIXTURES_DIR "/scenario/sound/a.wav");
  ASSERT_NE(wave, Mixer::kNoWave);
  EXPECT_EQ(m.loadWave(RV_FIXTURES_DIR "/scenario/sound/none.wav"), Mixer::kNoWave);
  m.bindWave(5, wave);
  EXPECT_NEAR(m.channel(5).lengthMs, 200, 0.1);  // the wave's length comes with it
  // Volume is kept within -10000..0 and pan within -10000..10000, and a negative or NaN rate is
  // stored as 0.
  struct Case {
    int volume, pan;
    double ratio;
    Mixer::Settings kept;
  } cases[] = {
      {-500, 300, 1.5, {-500, 300, 1.5}},
      {200, 20000, -1, {0, 10000, 0}},  // above full, beyond right, a negative rate: silent
      {-20000, -20000, 0, {-10000, -10000, 0}},
      {-1, 0, std::numeric_limits<double>::quiet_NaN(), {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    m.setVolume(5, c.volume);
    m.setPan(5, c.pan);
    m.setFreqRate(5, c.ratio);
    EXPECT_EQ(m.settings(5).volume, c.kept.volume) << c.volume;
    EXPECT_EQ(m.settings(5).pan, c.kept.pan) << c.pan;
    EXPECT_EQ(m.settings(5).ratio, c.kept.ratio) << c.ratio;
  }
  // Binding kNoWave takes the wave off the channel.
  m.bindWave(5, Mixer::kNoWave);
  EXPECT_FALSE(m.hasWave(5));
  // An out-of-range channel reads back as settings with volume 0.
  EXPECT_EQ(m.settings(-1).volume, 0);
}

}  // namespace
}  // namespace rv
