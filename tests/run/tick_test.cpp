/*
 * Checks the 100 ms tick of the driving session on in-memory ports: the order of its step table,
 * the README's agreement with unbuilt steps, recovery from a thrown step, the status texts and
 * clock, the labels, the section speed, the lamps and the gauge smoothing. Each test builds a
 * SessionFixture, sets fields of `f.st`, calls `runTick` (or a single helper such as `showClock`),
 * then reads back the state, the recorded UI or the presented sprites. `tickProbe` is the hook the
 * session calls with each step's number, so tests can watch the order or throw from a chosen step.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "dynamics/gauges.h"
#include "session_fixture.h"

namespace rv {
namespace {

using test::SessionFixture;

TEST(Tick, EveryStepOfTheTableRunsInItsOrderThenTheLabels) {
  SessionFixture f;
  const auto& steps = DrivingSession::tickSteps();
  std::vector<int> seen;
  int tickCountAtStep5 = -1;
  // Steps are reported from 1; the labels step after the table gets `steps.size() + 1`.
  f.session.tickProbe = [&](int n) {
    seen.push_back(n);
    if (n == 5) tickCountAtStep5 = f.st.tickCount;
  };
  f.session.runTick();
  ASSERT_EQ(seen.size(), steps.size() + 1);  // the labels last
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int>(i) + 1);
  // The step named "tick count" is the fourth: the speed text step already sees the new count.
  EXPECT_STREQ(steps[3].name, "tick count");
  // Step 5 already reads a count of 1, so the count is incremented before the texts are built.
  EXPECT_EQ(tickCountAtStep5, 1);
  EXPECT_EQ(f.st.tickCount, 1);
}

TEST(Tick, EveryStepThatIsNotBuiltSaysWhatIsMissingAndTheReadmeSaysSo) {
  std::ifstream in(RV_FIXTURES_DIR "/../../README.md");
  // Line breaks of the README are spaces.
  std::string readme;
  // Runs of newlines and spaces collapse to one space and leading blanks are dropped, e.g. "a\n\n
  // b" becomes "a b", so a sentence wrapped across README lines is still found by `find`.
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
    const bool blank = *it == '\n' || *it == ' ';
    if (!blank || (!readme.empty() && readme.back() != ' ')) readme += blank ? ' ' : *it;
  }
  ASSERT_FALSE(readme.empty());
  int unfinished = 0;
  for (const TickStep& step : DrivingSession::tickSteps()) {
    ASSERT_NE(step.run, nullptr) << step.name;
    // A built step must leave `missing` empty; every other step must name what it lacks, and that
    // exact text must appear in the README.
    if (step.state == TickStep::Built) {
      EXPECT_STREQ(step.missing, "") << step.name;
      continue;
    }
    ++unfinished;
    EXPECT_STRNE(step.missing, "") << step.name;
    EXPECT_NE(readme.find(step.missing), std::string::npos)
        << "the README does not say: " << step.missing;
  }
  // The README's completion sentence must be present exactly when no step is unfinished.
  if (unfinished == 0) {
    EXPECT_NE(readme.find("Every step of the 100 ms tick is built"), std::string::npos)
        << "every step is built, and the README should say so";
  } else {
    EXPECT_EQ(readme.find("Every step of the 100 ms tick is built"), std::string::npos)
        << "the README says every step is built, but " << unfinished << " are not";
  }
}

TEST(Tick, ExceptionShowsAMessageAndStillUpdatesTheLabels) {
  SessionFixture f;
  f.st.options.optMoji = 1;
  f.st.speedKmh = 12.34;
  std::vector<int> seen;
  f.session.tickProbe = [&](int n) {
    seen.push_back(n);
    if (n == 20) throw std::runtime_error("boom");
  };
  f.session.runTick();
  ASSERT_EQ(f.ui.messages, std::vector<std::string>{"boom"});
  // The labels, the step after the table, still ran; the steps after 20 did not.
  EXPECT_EQ(seen.back(), static_cast<int>(DrivingSession::tickSteps().size()) + 1);
  EXPECT_EQ(seen[seen.size() - 2], 20);
  // The label still shows the speed, formatted to five characters and one decimal.
  EXPECT_EQ(f.ui.label(Label::Speed), " 12.3 km/h");

  // The next tick runs normally.
  f.session.tickProbe = nullptr;
  f.session.runTick();
  // The failed tick still counted, because step 4 ran before the throw at step 20.
  EXPECT_EQ(f.st.tickCount, 2);
}

TEST(Tick, RepeatedErrorIsReportedOnceAndNoTickRunsWhileItsBoxIsOpen) {
  SessionFixture f;
  int nestedTicks = 0;
  f.session.tickProbe = [&](int n) {
    if (n == 5) throw std::runtime_error("same fault");
  };
  // The toolkit keeps delivering timer events while the box is open.
  f.ui.onMessage = [&](const std::string&) {
    int before = f.st.tickCount;
    f.session.runTick();
    f.session.runTick();
    nestedTicks += f.st.tickCount - before;
  };
  for (int i = 0; i < 5; ++i) f.session.runTick();
  // Five ticks fail with the same text, but only the first is shown.
  EXPECT_EQ(f.ui.messages.size(), 1u);
  // The re-entered ticks returned without counting while the box was open.
  EXPECT_EQ(nestedTicks, 0);
  EXPECT_EQ(f.st.tickCount, 5);

  // A different fault is reported again.
  f.session.tickProbe = [&](int n) {
    if (n == 5) throw std::runtime_error("other fault");
  };
  f.session.runTick();
  EXPECT_EQ(f.ui.messages.size(), 2u);
}

TEST(Tick, SpeedAndRemainingTextsAtTheirBoundaries) {
  SessionFixture f;
  struct Case {
    double remainingCm;
    const char* text;
  };
  // Each text is seven characters. Exactly 10 m keeps one decimal, and anything above shows whole
  // metres: 123456 cm is 1234.56 m, shown as 1235. Exactly 5 m keeps two decimals, and just above
  // it has one.
  const Case cases[] = {
      {1000, " 10.0 m"},  {1000.5, "   10 m"}, {500, " 5.00 m"}, {500.5, "  5.0 m"},
      {-1200, "  -12 m"}, {-500, "-5.00 m"},   {0, " 0.00 m"},   {123456, " 1235 m"},
  };
  for (const auto& c : cases) {
    f.st.remainingCm = c.remainingCm;
    f.session.runTick();
    EXPECT_EQ(f.st.statusTexts[kRemainingText], c.text) << c.remainingCm;
  }
  f.st.speedKmh = -3.05;
  f.session.runTick();
  EXPECT_EQ(f.st.statusTexts[kSpeedText], " -3.0 km/h");
  f.st.speedKmh = 123.45;
  f.session.runTick();
  EXPECT_EQ(f.st.statusTexts[kSpeedText], "123.5 km/h");
}

TEST(Tick, ClockTextAndHands) {
  SessionFixture f;
  struct Case {
    int ticks;
    const char* text;
  };
  // Ticks are 1/30 s, so 108000 is one hour. One tick less truncates to 00:59:59, and 13 hours
  // plus 61 s gives 13:01:01.
  const Case cases[] = {{108000, "01:00:00"},
                        {107999, "00:59:59"},
                        {0, "00:00:00"},
                        {108000 * 13 + 30 * 61, "13:01:01"}};
  for (const auto& c : cases) {
    // Resetting the last shown second forces a redraw, since `showClock` skips a second it has
    // already drawn.
    f.st.lastClockSeconds = -1;
    showClock(f.st, c.ticks);
    EXPECT_EQ(f.st.statusTexts[kClockText], c.text);
  }
  // Hands only with an analog clock: 3:00:15 with r = 20.
  f.st.veh.clockGeometry.set(0, 10);
  f.st.veh.clockGeometry.set(1, 10);
  f.st.veh.clockGeometry.set(2, 20);
  f.st.lastClockSeconds = -1;
  showClock(f.st, 3 * 108000 + 15 * 30);
  const auto& h = f.st.clockHands;
  // At 3:00:15 the hour angle is 90.125 degrees, so the y offset rounds to 0. The minute hand is
  // at 1.5 degrees: x gains 0.52, rounded to 1, and y loses 19.99, rounded to 20.
  EXPECT_EQ(h.hourX, 25 + 12);  // 90 degrees, length RoundHalfAway(12)
  EXPECT_EQ(h.hourY, 25);
  EXPECT_EQ(h.minuteX, 25 + 1);  // 1.5 degrees: sin x 20 = 0.52
  EXPECT_EQ(h.minuteY, 25 - 20);
  EXPECT_EQ(h.secondX, 25 + 20);  // 90 degrees
  EXPECT_EQ(h.secondY, 25);
  int version = h.version;
  // 15 s plus 29 ticks is still inside second 15, because the next second starts at tick 480.
  showClock(f.st, 3 * 108000 + 15 * 30 + 29);  // same second: nothing redrawn
  EXPECT_EQ(f.st.clockHands.version, version);
}

TEST(Tick, LabelsFollowTheTextModeOption) {
  SessionFixture f;
  f.st.options.optMoji = 0;
  f.session.runTick();
  // With `optMoji` 0, no label is written.
  EXPECT_EQ(f.ui.labelWrites, 0);

  f.st.options.optMoji = 1;
  f.st.route.oneMan = 1;
  f.st.route.oneMan2 = 1;
  f.st.statusTexts[kDoorSideText] = "左";
  f.st.statusTexts[kTrafficWaitText] = "wait";
  f.st.statusTexts[kMaxSpeedText] = "最高90";
  f.session.runTick();
  EXPECT_EQ(f.ui.label(Label::DoorSide), "左");
  // With both one-man flags set and no boarding text, the boarding label falls back to the traffic
  // wait text.
  EXPECT_EQ(f.ui.label(Label::Boarding), "wait");  // one-man with an empty boarding text
  EXPECT_EQ(f.ui.label(Label::MaxSpeed), "最高90 km/h");
  f.st.statusTexts[kBoardingText] = "board";
  f.session.runTick();
  EXPECT_EQ(f.ui.label(Label::Boarding), "board");
}

TEST(Tick, SectionMaximumSpeedAndCaption) {
  SessionFixture f;
  // The stations sit at 0, 10000 and 20000 cm with top speeds 5, 105 and 205. Position 15000 lies
  // between the second and third, so the section takes 105.
  for (int pos : {0, 10000, 20000}) {
    StationData s;
    s.position = pos;
    s.maxspeed = pos / 100 + 5;
    f.st.route.stations.add(s);
  }
  f.st.route.lineName = "中央線";
  f.st.positionCm = 15000;
  f.session.runTick();
  EXPECT_EQ(f.st.sectionMaxSpeed, 105);
  EXPECT_EQ(f.st.statusTexts[kMaxSpeedText], "最高105");
  EXPECT_EQ(f.ui.windowCaption, "中央線");
  f.st.positionCm = 30000;  // beyond the last station: unchanged
  f.session.runTick();
  EXPECT_EQ(f.st.sectionMaxSpeed, 105);
}

TEST(Tick, StopRequestLampAfterTheStationsTime) {
  SessionFixture f;
  StationData s;
  s.time = 10;
  f.st.route.stations.add(s);
  int lamp = f.session.scene.addSprite(-1, 0, 0, 0, 1, 1);
  f.session.scene.setVisible(lamp, false);
  f.st.sprites.others[4] = lamp;
  f.displayFromScene();
  f.st.manualAnnounceIndex = 1;
  f.st.stopRequestPending = 1;
  f.st.stopRequestTicks = 100;
  // The lamp may light only once `clockTicks` passes 100 plus 3 × the station's time of 10, that
  // is beyond 130.
  f.st.clockTicks = 130;  // not yet beyond 100 + 3 x 10
  f.session.runTick();
  EXPECT_FALSE(f.shown().visible(lamp));
  f.st.clockTicks = 131;
  f.session.runTick();
  EXPECT_TRUE(f.shown().visible(lamp));
  EXPECT_EQ(f.st.stopRequestPending, 0);
  // An announcement index beyond the stations reads no station.
  f.st.manualAnnounceIndex = 400;
  f.st.stopRequestPending = 1;
  f.session.runTick();
}

TEST(Tick, BlinkingRuleAndOtherLamps) {
  EXPECT_TRUE(blinkVisibility(20, false));
  EXPECT_FALSE(blinkVisibility(25, true));
  EXPECT_TRUE(blinkVisibility(27, true));
  EXPECT_FALSE(blinkVisibility(27, false));

  SessionFixture f;
  int lamp7 = f.session.scene.addSprite(-1, 0, 0, 0, 1, 1);
  f.st.sprites.others[7] = lamp7;
  f.displayFromScene();
  // Standing with trailer brake cylinder pressure, lamp 7 blinks over ten ticks. The sprite starts
  // visible, so ticks 1 to 4 keep it lit.
  f.st.bcTrailer = 100;
  std::vector<bool> seen;
  for (int i = 0; i < 20; ++i) {
    f.session.runTick();
    seen.push_back(f.shown().visible(lamp7));
  }
  // tickCount 1 ... 20: dark from 5 to 9 and 15 to 19, lit from 10 to 14 and at 20.
  for (int t = 1; t <= 20; ++t) {
    bool lit = (t % 10) < 5;
    if (t < 5) lit = true;  // unchanged from the start
    EXPECT_EQ(seen[t - 1], lit) << t;
  }
  f.st.speedKmh = 30;  // moving: dark
  f.session.runTick();
  EXPECT_FALSE(f.shown().visible(lamp7));
}

TEST(Tick, GaugeSmoothing) {
  SessionFixture f;
  f.st.lineVoltage = 1500;
  f.st.lineVoltageShown = 0;
  f.st.veh.brakeNotchCount = 8;
  f.st.brakeNotch = -8;
  for (int i = 0; i < 3; ++i) f.session.runTick();
  // Three ticks bring the shown voltage halfway. Ten more end exactly on 1500, so the smoothing
  // stops at the target instead of overshooting.
  EXPECT_DOUBLE_EQ(f.st.lineVoltageShown, 750);
  EXPECT_DOUBLE_EQ(f.st.brakeCommandGauge, 4.5 * 7 / 8);
  for (int i = 0; i < 10; ++i) f.session.runTick();
  EXPECT_DOUBLE_EQ(f.st.lineVoltageShown, 1500);
}

}  // namespace
}  // namespace rv
