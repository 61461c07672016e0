#include "route/signals.h"

#include <gtest/gtest.h>

#include <vector>

#include "route/protection.h"
#include "route/route_tick.h"
#include "session_fixture.h"

namespace rv {
namespace {

using test::SessionFixture;

// A line of block signals every 1000 frames: signal i is in view from 1000 i + 500 and stands at
// frame 1000 (i + 1). Aspects: 0 R, 1 YY, 2 Y, 3 YG, 4 G (clear).
struct Block : SessionFixture {
  explicit Block(int signals = 4) {
    for (int k : {0, 25, 45, 65, 120}) st.route.speedSignalTable.add(k);
    for (int i = 0; i < signals; ++i) {
      SignalRow r;
      r.headKind = 4;
      r.showFrom = 1000 * i + 500;
      r.showTo = 1000 * (i + 1);
      r.passFrame = r.showTo - 20;
      r.alarmFrame = r.showTo - 300;
      st.route.signals.add(r);
      Signal2Row c;
      c.next = {2, 2, 3, 4, 4};
      c.supp = {1, 1, 2, 3, 4};
      st.route.signal2.add(c);
    }
    auto& sp = st.sprites;
    for (int* id : {&sp.signal, &sp.signalS, &sp.signalL, &sp.signalR, &sp.lampAts1, &sp.lampAts2,
                    &sp.lampAts3}) {
      *id = session.scene.addSprite(0, 0, 0, 0, 1, 1);
    }
    displayFromScene();
    st.veh.maxSpeed = 120;
    st.sectionMaxSpeed = 100;
    clearPattern(st);
  }
  SignalRow& row(int i) { return st.route.signals[i]; }
  std::vector<int> aspects() {
    computeSignalAspects(st);
    std::vector<int> a;
    for (const auto& r : st.route.signals) a.push_back(r.aspect);
    return a;
  }
};

TEST(SignalAspects, PrecedingTrainSetsTheBlockBehindItToStopAndTheChainFollows) {
  struct Case {
    int precedingFrame;
    std::vector<int> aspects;
  };
  const Case cases[] = {
      {0, {4, 4, 4, 4}},     // no preceding train: all clear
      {800, {4, 4, 4, 4}},   // before the first signal
      {1500, {4, 4, 4, 4}},  // in the first block (b = 0): nothing is set to stop
      {2000, {4, 4, 4, 4}},  // exactly at the second signal: still the first block
      {2001, {2, 0, 4, 4}},  // the second block: signal 1 at stop, signal 0 restricting
      {3500, {3, 2, 0, 4}}, {4000, {3, 2, 0, 4}},  // exactly at the fourth signal: the third block
      {9000, {4, 4, 4, 4}},                        // beyond the last signal
  };
  for (const Case& c : cases) {
    Block f;
    f.st.precedingTrainFrame = c.precedingFrame;
    EXPECT_EQ(f.aspects(), c.aspects) << "preceding train at " << c.precedingFrame;
  }
}

TEST(SignalAspects, AChainThatReachesClearStopsWalking) {
  Block f(5);
  // Signal 1 shows clear behind a restricting signal; signal 0 would show YY if walked.
  f.st.route.signal2[1].next = {2, 2, 4, 4, 4};
  f.st.route.signal2[0].next = {1, 1, 1, 1, 1};
  f.st.precedingTrainFrame = 4500;
  EXPECT_EQ(f.aspects(), (std::vector<int>{4, 4, 2, 0, 4}));
}

TEST(SignalAspects, SuppressionSwitchWalksTheSecondChain) {
  Block f;
  f.st.signalSuppress = 1;
  f.st.precedingTrainFrame = 4000;
  EXPECT_EQ(f.aspects(), (std::vector<int>{1, 1, 0, 4}));
}

TEST(SignalAspects, RepeaterCopiesTheRowAheadAndIsNeverTheStopSignal) {
  Block f(5);
  f.row(2).headKind = 0;
  f.st.precedingTrainFrame = 4500;  // behind signal 3: signal 3 at stop, the repeater copies it
  EXPECT_EQ(f.aspects(), (std::vector<int>{3, 2, 0, 0, 4}));
  f.st.precedingTrainFrame = 3500;  // the block of the repeater: the stop goes to signal 1
  EXPECT_EQ(f.aspects(), (std::vector<int>{2, 0, 4, 4, 4}));
  f.row(3).headKind = -1;
  f.st.precedingTrainFrame = 5000;  // behind signal 4: the stop goes back over both repeaters
  EXPECT_EQ(f.aspects(), (std::vector<int>{2, 0, 4, 4, 4}));
}

TEST(SignalAspects, HoldsAndOverrides) {
  Block f;
  f.row(0).holdType = 1;
  f.row(0).heldAspect = 0;
  f.row(0).clearTime = 36000;
  f.row(1).forcedAspect = 3;
  f.row(2).holdType = 2;
  f.row(2).heldAspect = 1;
  f.st.clockTicks = 35999;
  EXPECT_EQ(f.aspects(), (std::vector<int>{0, 3, 1, 4}));
  f.st.clockTicks = 36000;  // the hold ends in the tick the clock reaches clearTime
  EXPECT_EQ(f.aspects(), (std::vector<int>{4, 3, 1, 4}));
  f.st.movieMode = MovieMode::SideStanding;  // a side video: every signal shows its held aspect
  EXPECT_EQ(f.aspects(), (std::vector<int>{0, 0, 1, 0}));
}

TEST(SignalAspects, StartingSignalWaitsForItsStationAndAStationOutsideTheTableHoldsNothing) {
  Block f;
  StationData s;
  f.st.route.stations.add(s);
  f.st.stationDeparted = {0};
  f.row(1).holdType = 3;
  f.row(1).heldAspect = 0;
  f.row(1).holdStation = 0;
  f.row(2).holdType = 3;
  f.row(2).heldAspect = 0;
  f.row(2).holdStation = 7;  // no such station
  EXPECT_EQ(f.aspects(), (std::vector<int>{4, 0, 4, 4}));
  f.st.stationDeparted[0] = 1;
  EXPECT_EQ(f.aspects(), (std::vector<int>{4, 4, 4, 4}));
  f.row(2).clearTime = 100;  // the time still holds it
  EXPECT_EQ(f.aspects(), (std::vector<int>{4, 4, 0, 4}));
}

TEST(SignalImages, HeadKindByAspectAndTheHighSpeedClearFrom161) {
  struct Case {
    int headKind, aspect, maxSpeed, image;
  };
  const Case cases[] = {
      {0, 0, 120, 1},   {1, 3, 120, 5},  {4, 0, 120, 13},  {4, 2, 120, 14},  {5, 1, 120, 18},
      {6, 3, 120, 24},  {9, 7, 120, 42}, {9, 0, 120, 35},  {4, 6, 120, 12},  {4, 6, 161, 12},
      {7, 5, 160, 28},  {7, 5, 161, 29}, {8, 5, 160, 33},  {8, 5, 161, 34},  {7, 4, 161, 28},
      {10, 3, 120, 12}, {10, 0, 120, 0}, {-1, 2, 120, 12}, {3, -1, 120, 12}, {3, 8, 120, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signalPicture(c.headKind, c.aspect, c.maxSpeed), c.image)
        << "kind " << c.headKind << " aspect " << c.aspect << " max " << c.maxSpeed;
  }
}

TEST(SignalInView, SpritesTakeTheImageTheOffsetsAndTheStopSubstitutes) {
  Block f(1);
  auto& r = f.row(0);
  r.headX = 10;
  r.headY = 20;
  r.leftImage = 3;
  r.leftStopImage = 7;
  r.rightImage = 4;  // no stop substitute: keeps its own pattern
  r.subImage = 2;
  r.subX = 5;
  r.calloutId = 6;
  f.st.route.signalOffsetX = 100;
  f.st.route.signalOffsetY = 200;
  f.st.route.signals[0].holdType = 2;  // always at stop
  f.st.videoFrame = 600;
  updateSignals(f.session.cab());
  SpriteScene& scene = f.shown();
  const auto& sp = f.st.sprites;
  EXPECT_EQ(f.st.signalShown.picture(), 13);
  EXPECT_EQ(f.st.signalInView, 0);
  EXPECT_EQ(f.st.signalCalloutNow, 6);
  EXPECT_EQ(scene.pattern(sp.signal), 13);
  EXPECT_EQ(scene.sprite(sp.signal)->x, 110);
  EXPECT_EQ(scene.sprite(sp.signal)->y, 220);
  EXPECT_EQ(scene.pattern(sp.signalL), 7);
  EXPECT_EQ(scene.pattern(sp.signalR), 4);
  EXPECT_EQ(scene.pattern(sp.signalS), 2);
  EXPECT_EQ(scene.sprite(sp.signalS)->x, 105);

  // Leaving the signal blanks every sprite.
  f.st.videoFrame = 1005;
  updateSignals(f.session.cab());
  f.shown();
  EXPECT_EQ(scene.pattern(sp.signal), 0);
  EXPECT_EQ(scene.pattern(sp.signalL), 0);
  EXPECT_EQ(f.st.signalInView, 999);
  EXPECT_EQ(f.st.signalShown.picture(), 999);
}

TEST(SignalInView, CabSignallingShowsTheCabIndication) {
  Block f(1);
  f.st.veh.atsType = AtsType::CabSignal;
  f.row(0).headKind = 9;
  f.row(0).forcedAspect = 3;
  f.st.veh.cabSignalImage.sprite = f.session.scene.addSprite(0, 0, 0, 0, 1, 1);
  f.st.videoFrame = 600;
  updateSignals(f.session.cab());
  EXPECT_EQ(f.st.signalShown.picture(), 38);
  EXPECT_EQ(f.shown().pattern(f.st.veh.cabSignalImage.sprite), 3);
  EXPECT_TRUE(f.shown().visible(f.st.veh.cabSignalImage.sprite));
}

TEST(SignalPassing, SignalSpeedFromTheImageAndTheBellWhenTooFast) {
  struct Case {
    int forcedAspect;  // 0: held at stop
    int signalSpeed;
  };
  const Case cases[] = {{0, 0}, {1, 25}, {2, 45}, {3, 65}, {4, 120}};
  for (const Case& c : cases) {
    Block f(1);
    f.st.veh.atsAlert = 1;
    f.row(0).headKind = 6;  // a picture for each of R, YY, Y, YG, G
    f.row(0).holdType = c.forcedAspect == 0 ? 2 : 0;
    f.row(0).forcedAspect = c.forcedAspect;
    f.st.speedKmh = 50;
    f.st.videoFrame = 985;  // in view and passing
    updateSignals(f.session.cab());
    EXPECT_EQ(f.st.signalSpeed, c.signalSpeed) << "aspect " << c.forcedAspect;
    EXPECT_EQ(f.st.atsAlarm, c.signalSpeed < 50 ? 1 : 0) << "aspect " << c.forcedAspect;
  }
}

// Inside the passing window the signal just passed is out of view on every tick, while its
// restriction and bell act once: a Reset inside the window is not undone.
TEST(SignalPassing, TheSignalPassedLeavesTheViewOnEveryTickButActsOnce) {
  Block f(1);
  f.st.veh.atsAlert = 1;
  f.row(0).headKind = 6;
  f.row(0).holdType = 2;  // at stop
  f.row(0).calloutId = 7;
  f.st.speedKmh = 20;
  f.st.videoFrame = 970;  // in view, not yet passing
  updateSignals(f.session.cab());
  EXPECT_EQ(f.st.signalCalloutNow, 7);
  EXPECT_EQ(f.st.signalShown.picture(), 21);
  for (int frame : {980, 984, 990, 999}) {
    f.st.videoFrame = frame;
    updateSignals(f.session.cab());
    EXPECT_EQ(f.st.signalShown.picture(), 999) << "frame " << frame;
    EXPECT_EQ(f.st.signalImagePrev, 999) << "frame " << frame;
    EXPECT_EQ(f.st.signalCalloutNow, 999) << "frame " << frame;
    if (frame == 980) {
      EXPECT_EQ(f.st.signalSpeed, 0);
      EXPECT_EQ(f.st.atsAlarm, 1);
      f.st.signalSpeed = 999;  // as a Reset leaves it
      f.st.atsAlarm = 0;
    } else {
      EXPECT_EQ(f.st.signalSpeed, 999) << "frame " << frame;
      EXPECT_EQ(f.st.atsAlarm, 0) << "frame " << frame;
    }
  }
}

// The pattern to a stop signal is released when that signal is passed at a proceed aspect. The
// pattern names its target by the target's index, which differs from the signal's row.
TEST(SignalPassing, ReleasesThePatternOnlyOfTheTargetedSignal) {
  Block f(2);
  auto& targets = f.st.route.patternTargets;
  targets.push_back({5000, 40, 0, 0, 1});   // a speed limit first: index 0
  targets.push_back({10000, 10, 0, 0, 2});  // signal row 0: index 1
  targets.push_back({20000, 10, 1, 0, 2});  // signal row 1: index 2
  auto armed = [&](int target) {
    f.st.patternSignal = target;
    f.st.patternSpeed = 10;
    f.st.patternPosCm = targets[target].posCm;
  };
  // Passing signal row 1 while the pattern targets signal row 0 (index 1): kept.
  armed(1);
  f.st.videoFrame = 1985;
  updateSignals(f.session.cab());
  EXPECT_EQ(f.st.patternSignal, 1);
  EXPECT_EQ(f.st.patternSpeed, 10);
  // Passing signal row 0: released.
  f.st.videoFrame = 985;
  updateSignals(f.session.cab());
  EXPECT_EQ(f.st.patternSignal, 999);
  EXPECT_EQ(f.st.patternSpeed, 110);
  EXPECT_EQ(f.st.patternPosCm, 0);
}

// A driver who confirms while the train is still inside the alarm window is not rung at again.
TEST(SignalAlarmPoint, ActsOncePerPassageOfItsWindow) {
  Block f(1);
  auto& v = f.st.veh;
  v.atsType = AtsType::WarningBell;
  v.atsAlert = 0;
  v.atsTime = 5;
  v.brakeType = BrakeType::ElectroPneumatic;
  v.brakeNotchCount = 8;
  f.row(0).holdType = 2;  // at stop
  f.st.brakeHandle = 0;
  f.st.speedKmh = 40;
  f.st.videoFrame = 690;  // alarm point at 700
  auto tick = [&] {
    updateSignals(f.session.cab());
    updateTrainProtection(f.session.cab());
  };
  tick();
  EXPECT_EQ(f.st.signalSpeed, 998);
  EXPECT_EQ(f.st.atsAlarm, 1);
  f.st.brakeHandle = -3;
  EXPECT_TRUE(atsConfirm(f.session.cab()));
  EXPECT_EQ(f.st.atsAlarm, 0);
  EXPECT_EQ(f.st.signalSpeed, 999);
  for (int i = 0; i < 100; ++i) {
    f.st.videoFrame = 691 + i / 10;  // still inside the window for a while
    tick();
  }
  EXPECT_EQ(f.st.atsAlarm, 0);
  EXPECT_EQ(f.st.atsEmergency, 0);
  // The next passage of the window rings again.
  f.st.videoFrame = 100;
  tick();
  f.st.videoFrame = 700;
  f.st.brakeHandle = 0;
  tick();
  EXPECT_EQ(f.st.atsAlarm, 1);
}

// A row with six phases: durations 3, 2, 1, 1, 1, 1 ticks; phase 1 is red (stop flag), phase 2
// green. The stop line is at 20000 cm and the approach point at 10000 cm.
struct Crossroad : SessionFixture {
  Crossroad() {
    using T = TrafficSignalRow;
    T t;
    const int durations[] = {3, 2, 1, 1, 1, 1};
    for (int p = 1; p <= 6; ++p) {
      t.f[T::phaseBase(p)] = p;  // picture p
      t.f[T::phaseBase(p) + 1] = durations[p - 1];
      t.f[T::phaseBase(p) + 2] = p == 1 ? 1 : 0;
    }
    t.f[T::kShowFrom] = 100;
    t.f[T::kShowTo] = 500;
    t.f[T::kApproachFrame] = 200;
    t.f[T::kEndFrame] = 600;
    t.f[T::kGoImage] = 7;
    t.f[T::kStopImage] = 8;
    t.f[T::kStopLineCm] = 20000;
    t.f[T::kApproachCm] = 10000;
    t.f[T::kPhase] = 1;
    t.f[T::phaseBase(1) + 3] = 3;
    st.route.trafficSignals.add(t);
    for (int k = 0; k <= 8; ++k) {
      st.route.trafficSignalImageFiles.add("t.png");
      session.scene.addImage(pictures, "img_traffic" + std::to_string(k), "t.png", 100, 75, true);
    }
    st.sprites.trafficLight = session.scene.addSprite(0, 0, 0, 102, 100, 75);
    st.sprites.trafficRepeater = session.scene.addSprite(0, 0, 0, 103, 100, 75);
    st.settings.textTrafficSignal = "信号が変わりました";
    st.settings.textStops = {"交差点", "停止線"};
    st.videoFrame = 50;
    displayFromScene();
  }
  int phase() const { return st.route.trafficSignals[0].f[TrafficSignalRow::kPhase]; }
  const Sprite& light() { return *shown().sprite(st.sprites.trafficLight); }
  const Sprite& repeater() { return *shown().sprite(st.sprites.trafficRepeater); }
  std::string pictureOf(const Sprite& s) { return session.scene.image(s.image)->name; }
};

TEST(TrafficSignals, SixPhasesCountDownAndWrap) {
  Crossroad f;
  std::vector<int> phases;
  for (int i = 0; i < 10; ++i) {
    updateTrafficSignals(f.session.cab());
    phases.push_back(f.phase());
  }
  EXPECT_EQ(phases, (std::vector<int>{1, 1, 2, 2, 3, 4, 5, 6, 1, 1}));
}

TEST(TrafficSignals, PicturesWaitTextAndDistanceText) {
  Crossroad f;
  f.st.positionCm = 5000;
  f.st.videoFrame = 150;                  // in view, before the approach point
  updateTrafficSignals(f.session.cab());  // phase 1 (red)
  EXPECT_TRUE(f.light().visible);
  EXPECT_EQ(f.pictureOf(f.light()), "img_traffic1");
  EXPECT_EQ(f.pictureOf(f.repeater()), "img_traffic7");
  EXPECT_EQ(f.st.text(kTrafficSignalText), "交差点 50m");

  // Past the middle of approach point and stop line, at red: the repeater shows stop and the
  // text stays as the earlier rows left it (none here).
  f.st.positionCm = 16000;
  updateTrafficSignals(f.session.cab());
  EXPECT_EQ(f.pictureOf(f.repeater()), "img_traffic8");
  EXPECT_EQ(f.st.text(kTrafficSignalText), "");
  EXPECT_EQ(f.st.text(kTrafficWaitText), "");

  // Green: the repeater shows go, the wait text tells the driver, the stop line distance shows.
  updateTrafficSignals(f.session.cab());  // phase 2
  EXPECT_EQ(f.phase(), 2);
  EXPECT_EQ(f.pictureOf(f.light()), "img_traffic2");
  EXPECT_EQ(f.pictureOf(f.repeater()), "img_traffic7");
  EXPECT_EQ(f.st.text(kTrafficWaitText), "信号が変わりました");
  EXPECT_EQ(f.st.text(kTrafficSignalText), "停止線 40m");

  // Near the end frame the wait text goes; near showTo both sprites go.
  f.st.videoFrame = 490;
  f.st.positionCm = 30000;
  updateTrafficSignals(f.session.cab());
  EXPECT_FALSE(f.light().visible);
  EXPECT_FALSE(f.repeater().visible);
  // Between showTo and the end frame the repeater shows again for a train that waits there...
  f.st.videoFrame = 550;
  updateTrafficSignals(f.session.cab());
  EXPECT_TRUE(f.repeater().visible);
  // ...and at the end frame it goes with the wait text, for good.
  f.st.videoFrame = 595;
  updateTrafficSignals(f.session.cab());
  EXPECT_EQ(f.st.text(kTrafficWaitText), "");
  EXPECT_FALSE(f.repeater().visible);
  f.st.videoFrame = 700;
  updateTrafficSignals(f.session.cab());
  EXPECT_FALSE(f.repeater().visible);
}

TEST(TrafficSignals, PhaseNumbersFromTheFileNeverAddressOutsideTheRow) {
  Crossroad f;
  using T = TrafficSignalRow;
  auto& t = f.st.route.trafficSignals[0];
  t.f[T::kPhase] = 99;
  t.f[T::phaseBase(1)] = 5000;                 // a picture outside the list
  t.f[T::phaseBase(1) + 3] = -2147483647 - 1;  // the countdown at the end of the range
  f.st.videoFrame = 150;
  updateTrafficSignals(f.session.cab());
  EXPECT_GE(f.phase(), 1);
  EXPECT_LE(f.phase(), 6);
}

}  // namespace
}  // namespace rv
