// Where the session's rules meet the mixer: the sound desk is brought up to date before the
// tick, the idle pass and every input handler, and what they asked for reaches the mixer before
// they return to the host.
#include <gtest/gtest.h>

#include <stdexcept>

#include "controls/keyboard.h"
#include "session_fixture.h"
#include "state/channels.h"

namespace rv {
namespace {

// Vehicle sounds 0 ... 9 on their channels, each playing 100 ms of the mixer's clock, which is
// the session's pass time as the headless runner sets it.
struct SoundFixture : test::SessionFixture {
  SoundFixture() {
    for (int i = 0; i < 10; ++i) {
      st.veh.driveSoundFiles.add("v.wav");
      mixer.load(i, "v.wav");
      mixer.channel(i).lengthMs = 100;
    }
    soundsLoaded();
    mixer.setClock([this] { return st.lastStepMs; });
    session.tickTimerRunning = true;
  }
};

TEST(SoundBatches, TheIdlePassReadsTheChannelsAtItsOwnTime) {
  SoundFixture f;
  auto& v = f.st.veh;
  for (int i = 0; i < 4; ++i) v.horn4Parts.set(i, 5 + i);  // a b c d on channels 5 ... 8
  v.horn4Limit = 1000;  // the next part is far off: only an idle horn starts again
  f.session.heldKeys.set(Key::Digit3, true);
  f.session.runIdlePass(20);
  EXPECT_EQ(f.mixer.channel(5).plays, 1);
  // Part a ended at 120 ms. The pass at 140 ms must see that, although the last look at the
  // channels (after the pass at 20 ms) still saw it playing.
  f.session.runIdlePass(140);
  EXPECT_EQ(f.mixer.channel(5).plays, 2);
  EXPECT_EQ(f.mixer.channel(6).plays, 0);
}

TEST(SoundBatches, ATicksSoundsReachTheMixerAlsoWhenALaterStepFails) {
  SoundFixture f;
  // Step 1 loops the ATS warning sound: protection off, and power.
  f.st.veh.soundAtsWarn = 3;
  f.st.atsOn = 0;
  f.st.powerHandle = 2;
  f.session.tickProbe = [](int step) {
    if (step == 5) throw std::runtime_error("step 5 failed");
  };
  f.session.runTick();
  EXPECT_EQ(f.ui.messages, std::vector<std::string>{"step 5 failed"});
  EXPECT_EQ(f.mixer.status(3), Mixer::kPlaying | Mixer::kLooping);
  EXPECT_TRUE(f.st.sound.commands().empty());
}

// Pause, resume and closing reach the mixer directly; between batches only a sound played once
// ending is read again, so each of them must leave the desk as the mixer has the channels.
TEST(SoundBatches, WhatPauseResumeAndClosingDoToTheMixerTheRulesReadAtOnce) {
  SoundFixture f;
  // The tick loops the ATS warning sound when it is idle: protection off, and power.
  f.st.veh.soundAtsWarn = 3;
  f.st.atsOn = 0;
  f.st.powerHandle = 2;
  f.session.runTick();
  ASSERT_EQ(f.mixer.status(3), Mixer::kPlaying | Mixer::kLooping);
  ASSERT_EQ(f.mixer.channel(3).plays, 1);
  f.session.togglePause();  // pause: every channel stops
  EXPECT_EQ(f.st.sound.status(3), 0);
  f.session.togglePause();  // resume: the warning loops again
  EXPECT_EQ(f.st.sound.status(3), Mixer::kPlaying | Mixer::kLooping);
  ASSERT_EQ(f.mixer.channel(3).plays, 2);
  // The next tick finds it sounding and leaves it alone.
  f.session.runTick();
  EXPECT_EQ(f.mixer.channel(3).plays, 2);
  f.session.endRun();  // every wave freed
  for (int ch = 0; ch < 10; ++ch) {
    EXPECT_FALSE(f.st.sound.hasWave(ch)) << ch;
    EXPECT_EQ(f.st.sound.status(ch), 0) << ch;
  }
}

TEST(SoundBatches, AnInputHandlerReadsTheChannelsAsTheyAreAndItsSoundsGoOutAtOnce) {
  SoundFixture f;
  f.st.veh.soundHorn3 = 4;  // '9' toggles this horn: loops it when idle, stops it otherwise
  f.mixer.loopPlay(4);      // already sounding, which the desk has not seen yet
  f.session.handleInput([&] { typeChar(f.session, '9'); });
  EXPECT_EQ(f.mixer.status(4), 0);
  f.session.handleInput([&] { typeChar(f.session, '9'); });
  EXPECT_EQ(f.mixer.status(4), Mixer::kPlaying | Mixer::kLooping);
  EXPECT_EQ(f.mixer.channel(4).plays, 2);
}

}  // namespace
}  // namespace rv
