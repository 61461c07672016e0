/*
 * Exercises the session's pause, resume and end of run through the fixture's mixer, store and UI
 * records. The first togglePause starts the tick timer and later calls alternate between pause and
 * resume, so each test calls it once before any pause. endRun stops the timer, stops the mixer
 * channels before freeing them, and writes the options to the store. A store that refuses writes
 * produces a single message however often the run is closed.
 */
#include <gtest/gtest.h>

#include "data/settings.h"
#include "run/simulated_clock.h"
#include "session_fixture.h"

namespace rv {
namespace {

TEST(RunControl, PauseRemembersWhatPlayedAndResumeStartsItAgain) {
  test::SessionFixture f;
  for (int c = 0; c < 4; ++c) f.mixer.load(c, "x.wav");
  f.session.togglePause();  // start
  EXPECT_TRUE(f.session.tickTimerRunning);
  EXPECT_EQ(f.st.movieReady, 1);
  EXPECT_EQ(f.ui.menuCaptions[MenuItem::PauseResume], "一時停止(&S)");
  f.mixer.loopPlay(0);
  f.mixer.play(1);
  // channel 2 idle, channel 3 has no wave: 5 remembers an old state
  f.st.pausedChannelState[5] = 1;
  f.session.togglePause();  // pause
  EXPECT_FALSE(f.session.tickTimerRunning);
  EXPECT_EQ(f.st.movieReady, 0);
  EXPECT_EQ(f.ui.menuCaptions[MenuItem::PauseResume], "運転再開(&S)");
  EXPECT_EQ(f.mixer.status(0), 0);
  EXPECT_EQ(f.mixer.status(1), 0);
  // A looping channel is remembered as 2, a channel played once as 1 and an idle one as 0; slot 5
  // holds no wave and keeps what it held.
  EXPECT_EQ(f.st.pausedChannelState[0], 2);
  EXPECT_EQ(f.st.pausedChannelState[1], 1);
  EXPECT_EQ(f.st.pausedChannelState[2], 0);
  EXPECT_EQ(f.st.pausedChannelState[5], 1);
  // Counting plays shows that resume starts the once-played channel from its start again rather
  // than continuing it.
  int plays1 = f.mixer.channel(1).plays;
  f.session.togglePause();  // resume
  EXPECT_EQ(f.mixer.status(0), Mixer::kPlaying | Mixer::kLooping);
  EXPECT_EQ(f.mixer.status(1), Mixer::kPlaying);
  EXPECT_EQ(f.mixer.channel(1).plays, plays1 + 1);  // from its start again
  EXPECT_EQ(f.mixer.status(2), 0);
}

TEST(RunControl, NothingMovesWhilePaused) {
  test::SessionFixture f;
  f.st.speedKmh = 36;  // 10 m/s
  SimulatedClock clock(f.session, 20);
  f.session.togglePause();
  clock.runFor(1);
  EXPECT_EQ(f.st.tickCount, 10);
  const double position = f.st.positionCm;
  const int32_t clockTicks = f.st.clockTicks;
  EXPECT_GT(position, 0);

  // While paused, runFor advances neither the ticks, the position nor clockTicks, and resume adds
  // exactly ten more ticks, so the paused time is never made up afterwards.
  f.session.togglePause();  // pause
  clock.runFor(2);
  EXPECT_EQ(f.st.tickCount, 10);
  EXPECT_EQ(f.st.positionCm, position);
  EXPECT_EQ(f.st.clockTicks, clockTicks);

  f.session.togglePause();  // resume: on from where it stood
  clock.runFor(1);
  EXPECT_EQ(f.st.tickCount, 20);
  EXPECT_GT(f.st.positionCm, position);
}

TEST(RunControl, ClosingStopsEveryChannelBeforeFreeingAndWritesTheOptions) {
  test::SessionFixture f;
  f.mixer.load(7, "x.wav");
  f.mixer.loopPlay(7);
  f.st.options = Options{1, 0, 1, 0, 1};
  f.session.togglePause();
  f.session.endRun();
  EXPECT_FALSE(f.session.tickTimerRunning);
  // The mixer log records calls in order, so comparing the iterators shows that stopAll came
  // before freeAll.
  auto stopAt = std::find(f.mixer.log.begin(), f.mixer.log.end(), "stopAll");
  auto freeAt = std::find(f.mixer.log.begin(), f.mixer.log.end(), "freeAll");
  ASSERT_NE(stopAt, f.mixer.log.end());
  EXPECT_LT(stopAt, freeAt);
  Options back;
  loadOptions(f.store, back);
  EXPECT_EQ(back.optCallouts, 1);
  EXPECT_EQ(back.optAts, 1);

  // Every close writes the options as they are then.
  f.session.togglePause();
  f.st.options.optCallouts = 0;
  f.session.endRun();
  loadOptions(f.store, back);
  EXPECT_EQ(back.optCallouts, 0);
}

TEST(RunControl, OptionsThatCannotBeWrittenAreReportedOncePerStore) {
  test::SessionFixture f;
  // With every write refused, three runs and closes produce only one message, and rfind with
  // position 0 tests that the message starts with the save-failure text.
  f.store.failWrites = true;
  for (int run = 0; run < 3; ++run) {
    f.session.togglePause();
    f.session.endRun();
  }
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].rfind("設定を保存できませんでした。", 0), 0u) << f.ui.messages[0];
}

}  // namespace
}  // namespace rv
