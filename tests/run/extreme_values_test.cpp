// Values at the ends of the 32-bit range, as a damaged or hostile vehicle file gives them or as
// the dynamics reach with such a file, never overflow in the idle pass or the tick (each case was
// found by the whole-run fuzz target).
#include <gtest/gtest.h>

#include <climits>

#include "dynamics/gauges.h"
#include "run/environment.h"
#include "run/idle_step.h"
#include "session_fixture.h"

namespace rv::test {
namespace {

// The decoding bound of the route video (its frame count times the settings' [Disp] factor)
// saturates at the ends of the range instead of overflowing.
TEST(ExtremeValues, DecodingBoundOfAHugeLengthFactor) {
  struct OpenVideo : NullVideoSource {
    bool isOpen() const override { return true; }
  };
  struct Case {
    int frames, factor;
    int32_t bound;
  } cases[] = {
      {900, 2, 1800},
      {10801, 1000000, INT32_MAX},
      {10801, -1000000, INT32_MIN},
      {INT32_MAX, INT32_MAX, INT32_MAX},
      {10801, 0, 0},
  };
  for (const Case& c : cases) {
    RecordingUi ui;
    MemoryMixer mixer;
    MemoryStore store;
    MemoryPictureLoader pictures;
    OpenVideo video;
    video.lengthFrames = c.frames;
    DefaultRandom random{1};
    DrivingSession session{Ports{ui, mixer, store, pictures, video, random}};
    session.st.settings.videoFps = 30;
    session.st.settings.videoLengthFactor = c.factor;
    session.st.veh.brakeNotchCount = 8;
    ASSERT_FALSE(setUpEnvironment(session));
    EXPECT_EQ(session.st.videoFrameCount, c.bound) << c.frames << " x " << c.factor;
  }
}

// The cab's pitch of a train with a tiny mass and a huge force moves the panel up to the end of
// the range and no further.
TEST(ExtremeValues, PanelShiftOfAHugePitch) {
  SessionFixture f;
  f.st.movieReady = 0;  // the pass takes the pitch and runs no dynamics step
  f.st.bodyPitch = -1e12;
  runDynamicsPass(f.st, 20);
  EXPECT_EQ(f.st.panelShiftY, INT32_MIN);
}

// "[Clock]" radii at the ends of the range: the hands reach the end of the range and no further.
TEST(ExtremeValues, ClockHandsOfTheLargestRadii) {
  SessionFixture f;
  f.st.veh.clockGeometry.set(0, 10);
  f.st.veh.clockGeometry.set(1, 10);
  f.st.veh.clockGeometry.set(2, INT32_MAX);
  f.st.lastClockSeconds = -1;
  showClock(f.st, 3 * 108000 + 15 * 30);  // the second hand points right
  EXPECT_EQ(f.st.clockHands.secondX, INT32_MAX);
  EXPECT_EQ(f.st.clockHands.secondY, 25);
  f.st.veh.clockGeometry.set(2, INT32_MIN);
  f.st.lastClockSeconds = -1;
  showClock(f.st, 3 * 108000);  // the second hand points up, with a negative length down
  EXPECT_EQ(f.st.clockHands.secondX, 25);
  EXPECT_EQ(f.st.clockHands.secondY, INT32_MAX);
}

// A settings file with the video height -2147483648: the remaining-distance bar goes off the top
// of the range and no further.
TEST(ExtremeValues, RemainingDistanceBarOfTheSmallestVideoHeight) {
  SessionFixture f;
  f.session.tickTimerRunning = true;
  f.st.settings.videoHeight = INT32_MIN;
  const int img = f.session.scene.addImage(f.pictures, "img", "x.png", 32, 32, false);
  f.st.sprites.remain = f.session.scene.addSprite(img, 0, 0, 0, 32, 32);
  f.st.remainingCm = 0;
  f.session.runIdlePass(20);
  const Sprite* bar = f.session.scene.sprite(f.st.sprites.remain);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->visible);
  EXPECT_EQ(bar->y, INT32_MIN);
}

// A train running backwards at the end of the speed range (a tiny mass and a huge force): the
// digital speed's pattern is the speed's size, which stops at the end of the range.
TEST(ExtremeValues, DigitalSpeedOfTheLargestBackwardSpeed) {
  SessionFixture f;
  f.session.tickTimerRunning = true;
  const int img = f.session.scene.addImage(f.pictures, "img", "x.png", 32, 32, false);
  f.st.veh.digitalSpeedImage.sprite = f.session.scene.addSprite(img, 0, 0, 0, 32, 32);
  f.st.speedKmh = -1e12;
  f.session.runIdlePass(20);
  const Sprite* digits = f.session.scene.sprite(f.st.veh.digitalSpeedImage.sprite);
  ASSERT_NE(digits, nullptr);
  EXPECT_EQ(digits->pattern, INT32_MAX);
}

}  // namespace
}  // namespace rv::test
