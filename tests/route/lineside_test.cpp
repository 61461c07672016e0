#include <gtest/gtest.h>

#include "data/route_reader.h"
#include "dynamics/preceding_train.h"
#include "platform/memory/memory_pictures.h"
#include "route/route_tick.h"
#include "view/cab_presenter.h"

namespace rv {
namespace {

// The route operation's view of a run: the state and a scene with the lineside sprites.
struct Lineside {
  DrivingState st;
  SpriteScene scene;
  NoCallouts callouts;
  MemoryPictureLoader pictures;
  Cab cab{st, callouts};

  Lineside() {
    const int img = scene.addImage(pictures, "img_signs", "signs.bmp", 0, 0, false);
    auto& sp = st.sprites;
    for (int* id : {&sp.slope, &sp.limit, &sp.otherSign, &sp.cross1, &sp.cross2, &sp.panel2}) {
      *id = scene.addSprite(img, 0, 0, 100, 32, 32);
    }
    st.crossingQueue.fill(-1);
    st.veh.carCount = 1;
    st.veh.trainLength = 20;
    readDisplayFromScene(st.display, st, scene);
  }
  void at(int frame, double positionCm = 0, double speedKmh = 0) {
    st.videoFrame = frame;
    st.positionCm = positionCm;
    st.speedKmh = speedKmh;
  }
  // What the view shows of the display state the rules wrote.
  int pattern(int id) {
    presentCab(st, scene);
    return scene.pattern(id);
  }
  bool visible(int id) {
    presentCab(st, scene);
    return scene.visible(id);
  }
};

Slope slope(int from, int to, double permil) {
  Slope s;
  s.fromFrame = from;
  s.toFrame = to;
  s.gradient = permil;
  return s;
}

TEST(Gradient, PostShowsTheRowUnderTheHeadAndZeroRowsLeaveIt) {
  Lineside l;
  auto& rows = l.st.route.slopes;
  rows.add(slope(100, 200, 5.0));
  rows.add(slope(200, 300, 0.0));
  rows.add(slope(300, 400, -12.5));
  struct Case {
    int frame;
    double head;
    int post;
  };
  // Frames in order: row 0, the gradient-0 row (head 0, post unchanged), row 2, between rows is
  // impossible here, past the last row.
  for (const Case c :
       {Case{150, 5.0, 1}, Case{250, 0.0, 1}, Case{350, -12.5, 3}, Case{450, 0.0, 0}}) {
    SCOPED_TRACE(c.frame);
    l.at(c.frame);
    updateSlopeUnderHead(l.cab);
    EXPECT_DOUBLE_EQ(l.st.headGradient, c.head);
    EXPECT_EQ(l.pattern(l.st.sprites.slope), c.post);
  }
}

TEST(Gradient, BetweenTwoRowsTheLineIsLevel) {
  Lineside l;
  l.st.route.slopes.add(slope(100, 200, 8.0));
  l.st.route.slopes.add(slope(300, 400, 3.0));
  l.at(150);
  updateSlopeUnderHead(l.cab);
  l.at(250);
  updateSlopeUnderHead(l.cab);
  EXPECT_DOUBLE_EQ(l.st.headGradient, 0.0);
  EXPECT_EQ(l.pattern(l.st.sprites.slope), 0);
}

TEST(Gradient, AveragedOverTheCarsOneCarLengthApart) {
  struct Case {
    int cars;
    std::vector<double> heads;  // head gradients sampled one car length apart
    double mean;
  };
  const std::vector<Case> cases = {
      {1, {10, 4}, 4.0},                        // one car: the last sample
      {3, {9, 6, 3}, 6.0},                      // three cars over three samples
      {3, {9}, 3.0},                            // the rest of the train still on the level
      {4, {2.5, 2.5}, 1.0},                     // whole per mille, halves to even: 2 + 2
      {0, {7}, 7.0},                            // no car: held to one
      {40, std::vector<double>(31, 1.0), 1.0},  // more than 30: held to 30
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cars);
    Lineside l;
    l.st.veh.carCount = c.cars;
    double x = 0;
    for (double head : c.heads) {
      x += 2001;  // just over one car length of 20 m
      l.at(0, x);
      l.st.headGradient = head;
      updateGradientAverage(l.cab);
    }
    EXPECT_DOUBLE_EQ(l.st.gradientPermil, c.mean);
  }
}

// A train put down on the line (start, Move, Load) averages the slopes under its cars at once:
// 0 ... 300 frames accelerate to 36 km/h (50 m), then 10 m per 30 frames; +5 per mille on frames
// 300 ... 600, -10 beyond. Four cars of 20 m with the head at 160 m (frame 630).
TEST(Gradient, APlacedTrainAveragesTheSlopesUnderItsCars) {
  Lineside l;
  l.st.settings.videoFps = 30;
  l.st.route.speedUnits.add({0, 300, 0.0, 36.0, 0});
  l.st.route.speedUnits.add({300, 900, 36.0, 36.0, 0});
  deriveRoutePositions(l.st.route, 30);
  l.st.route.slopes.add(slope(300, 600, 5));
  l.st.route.slopes.add(slope(600, 900, -10));
  l.st.veh.carCount = 4;
  l.st.gradientHistory.fill(-3);  // from where the train was before
  l.at(630, 16000);
  fillGradientHistory(l.st);
  EXPECT_EQ(l.st.gradientHistory[0], -10);
  EXPECT_EQ(l.st.gradientHistory[1], 5);  // 140 m: frame 540
  EXPECT_EQ(l.st.gradientHistory[3], 5);  // 100 m: frame 420
  EXPECT_EQ(l.st.gradientHistory[4], 0);  // no fifth car
  EXPECT_DOUBLE_EQ(double(l.st.gradientPermil), 1.25);
  EXPECT_EQ(l.st.gradientSamplePos, 16000);
  // The last car before the line's start stands on the level.
  l.at(30, 100);
  fillGradientHistory(l.st);
  EXPECT_EQ(l.st.gradientHistory[3], 0);
}

TEST(Gradient, NotSampledWithinOneCarLength) {
  Lineside l;
  l.st.veh.carCount = 1;
  l.st.headGradient = 9.0;
  l.at(0, 2000);  // exactly one car length: not beyond it
  updateGradientAverage(l.cab);
  EXPECT_DOUBLE_EQ(l.st.gradientPermil, 0.0);
}

SpeedLimit limit(int kmh, int startCm, int startFrame, int endFrame, int sign, int endSign = 0) {
  SpeedLimit r;
  r.limit = kmh;
  r.startCm = startCm;
  r.startFrame = startFrame;
  r.endFrame = endFrame;
  r.signPattern = sign;
  r.endSignPattern = endSign;
  return r;
}

TEST(UpcomingLimits, SlotsHoldTheNextRowsAheadWithTheirBrakingDistances) {
  Lineside l;
  auto& rows = l.st.route.speedLimits;
  rows.add(limit(60, 10000, 100, 200, 1));
  rows.add(limit(45, 50000, 500, 600, 2));
  rows.add(limit(80, 90000, 900, 1000, 3));
  l.at(100, 10000, 60.0);  // exactly at row 0: it is not ahead
  updateUpcomingLimits(l.cab);
  const auto& s = l.st.limitSlots;
  EXPECT_EQ(s[0].row, 1);
  EXPECT_EQ(s[0].state, LimitSlot::ActiveLimit);
  EXPECT_EQ(s[0].remainCm, 40000);
  // Above the limit: ((45 + 60) * (60 - 45) / 21.6 + 60) m, rounded, in cm.
  EXPECT_EQ(s[0].brakeDistCm, Round(105.0 * 15 / 21.6 + 60) * 100);
  EXPECT_EQ(s[1].row, 2);
  // At or below the limit: twice the speed in metres.
  EXPECT_EQ(s[1].brakeDistCm, 60 * 200);
  EXPECT_EQ(s[2].state, LimitSlot::Empty);
  EXPECT_EQ(s[3].state, LimitSlot::Empty);

  l.at(100, 10000, 44.5);  // v = limit boundary: halves away from zero
  rows[1].limit = 44;
  updateUpcomingLimits(l.cab);
  EXPECT_EQ(s[0].brakeDistCm, Round(88.5 * 0.5 / 21.6 + 44.5) * 100) << "44.5 is above 44";
  rows[1].limit = 45;
  updateUpcomingLimits(l.cab);
  EXPECT_EQ(s[0].brakeDistCm, 45 * 200);
  l.st.speedKmh = 45;  // exactly at the limit: twice the speed in metres
  updateUpcomingLimits(l.cab);
  EXPECT_EQ(s[0].brakeDistCm, 45 * 200);
}

TEST(UpcomingLimits, RowsBeyondTheNextVideoStopAreNotAnnounced) {
  Lineside l;
  l.st.route.speedLimits.add(limit(60, 10000, 500, 600, 1));
  l.st.route.movieStops.add(300);
  l.at(100, 0, 50);
  updateUpcomingLimits(l.cab);
  EXPECT_EQ(l.st.limitSlots[0].state, LimitSlot::Empty);
}

TEST(UpcomingLimits, SpeedChecksFillTheirSlotsWhileTheirSignalShowsStop) {
  Lineside l;
  SpeedCheck1 free, guarded;
  free.checkSpeed = 35;
  free.checkCm = 20000;
  guarded.checkSpeed = 25;
  guarded.checkCm = 30000;
  guarded.signalRow = 1;
  l.st.route.speedChecks1.add(free);
  l.st.route.speedChecks1.add(guarded);
  l.st.route.signals.add(SignalRow{});
  SignalRow sig;
  sig.aspect = 3;
  l.st.route.signals.add(sig);
  l.at(0, 0, 40);
  updateUpcomingLimits(l.cab);
  EXPECT_EQ(l.st.limitSlots[3].state, LimitSlot::ActiveCheck);
  EXPECT_EQ(l.st.limitSlots[3].speed, 35);
  EXPECT_EQ(l.st.limitSlots[4].state, LimitSlot::Empty) << "its signal shows proceed";
  l.st.route.signals[1].aspect = 0;
  updateUpcomingLimits(l.cab);
  EXPECT_EQ(l.st.limitSlots[4].state, LimitSlot::ActiveCheck);
  // A signal row the route does not have reads as no stop.
  l.st.route.speedChecks1[1].signalRow = 77;
  updateUpcomingLimits(l.cab);
  EXPECT_EQ(l.st.limitSlots[4].state, LimitSlot::Empty);
}

TEST(LimitSign, BlinksWithinBrakingDistanceShowsTheLimitInsideAndTheEndSignAfter) {
  Lineside l;
  l.st.route.speedLimits.add(limit(40, 100000, 1000, 2000, 4, 9));
  const int sign = l.st.sprites.limit;
  l.at(500, 50000, 80);  // 500 m before: braking distance (120*40/21.6+80) m = 302 m
  updateUpcomingLimits(l.cab);
  EXPECT_EQ(l.st.limitSignBlink, 0);
  EXPECT_EQ(l.pattern(sign), 0);
  l.at(800, 80000, 80);  // 200 m before: within it
  updateUpcomingLimits(l.cab);
  EXPECT_EQ(l.st.limitSignBlink, 1);
  EXPECT_EQ(l.pattern(sign), 4);
  l.at(1500, 150000, 40);  // inside the limit
  updateUpcomingLimits(l.cab);
  EXPECT_EQ(l.st.limitSignBlink, 0);
  EXPECT_TRUE(l.visible(sign));
  EXPECT_EQ(l.st.limitSignSpeed, 40);
  l.at(2100, 250000, 40);  // just after its end: the end sign
  updateUpcomingLimits(l.cab);
  EXPECT_EQ(l.pattern(sign), 9);
  EXPECT_EQ(l.st.limitEndSign, 1);
  l.at(2300, 270000, 40);  // later: the sign is taken away
  updateUpcomingLimits(l.cab);
  EXPECT_EQ(l.pattern(sign), 0);
  EXPECT_EQ(l.st.limitSignImage, 999);
}

TEST(Signs, AChangeValueOf5SwitchesAfter51CountedTicks) {
  Lineside l;
  Sign row;
  row.fromFrame = 10;
  row.toFrame = 100000;
  row.pattern = 6;
  row.changeValue = 5;
  l.st.route.signs.add(row);
  const int id = l.st.sprites.otherSign;
  l.at(20);
  updateLinesideObjects(l.cab);  // first active tick: shown, count starts
  EXPECT_TRUE(l.visible(id));
  EXPECT_EQ(l.pattern(id), 6);
  for (int i = 0; i < 51; ++i) updateLinesideObjects(l.cab);
  EXPECT_EQ(l.st.signTicks, 51);
  EXPECT_EQ(l.pattern(id), 6);
  updateLinesideObjects(l.cab);
  EXPECT_EQ(l.pattern(id), 7);
  EXPECT_EQ(l.st.signImageShown, 7);
  l.at(100001);
  updateLinesideObjects(l.cab);
  EXPECT_FALSE(l.visible(id));
  EXPECT_EQ(l.st.signImageShown, 999);
}

TEST(Signs, ATimedEventShowsTheTimeSignOnlyWhileRunningFarFromTheStop) {
  Lineside l;
  l.st.route.timeEvents.add(TimeEvent{10, 50, 1234, false});
  l.st.remainingCm = 20000;
  l.at(20, 0, 0.5);
  updateLinesideObjects(l.cab);
  EXPECT_EQ(l.st.signImageShown, 999) << "standing";
  l.at(20, 0, 30);
  updateLinesideObjects(l.cab);
  EXPECT_EQ(l.st.signImageShown, 900);
  EXPECT_EQ(l.pattern(l.st.sprites.otherSign), 0);
}

TEST(Signs, ASignBecomingActiveAndANewLimitAheadAllowTheNextCallout) {
  Lineside l;
  Sign row;
  row.fromFrame = 10;
  row.toFrame = 50;
  row.pattern = 2;
  l.st.route.signs.add(row);
  l.st.lastCalloutId = 77;  // the key called something out before
  l.at(20);
  updateLinesideObjects(l.cab);
  EXPECT_EQ(l.st.lastCalloutId, -1);
  l.st.lastCalloutId = 78;
  updateLinesideObjects(l.cab);  // still the same sign
  EXPECT_EQ(l.st.lastCalloutId, 78);

  // The limit sign shows a new limit ahead: 0; the same limit the next tick leaves it.
  l.st.route.speedLimits.add(limit(40, 100000, 1000, 2000, 4, 9));
  l.at(800, 80000, 80);
  updateUpcomingLimits(l.cab);
  EXPECT_EQ(l.st.lastCalloutId, 0);
  l.st.lastCalloutId = 79;
  updateUpcomingLimits(l.cab);
  EXPECT_EQ(l.st.lastCalloutId, 79);
}

TEST(Crossings, QueueKeepsAtMost11AndTheLampFollowsItsHead) {
  Lineside l;
  for (int j = 0; j < 13; ++j) {
    Crossing c;
    c.pattern = j + 1;
    c.enterFrame = 100;
    c.leaveFrame = 1000 + 100 * j;
    l.st.route.crossings.add(c);
  }
  l.at(105);
  updateLinesideObjects(l.cab);
  for (int j = 0; j < 11; ++j) EXPECT_EQ(l.st.crossingQueue[j], j);
  l.at(130);  // out of the enter window: the head's lamp
  updateLinesideObjects(l.cab);
  EXPECT_EQ(l.pattern(l.st.sprites.cross1), 1);
  EXPECT_EQ(l.st.crossingShown, 0);
  l.at(1005);  // the first crossing is passed
  updateLinesideObjects(l.cab);
  EXPECT_EQ(l.st.crossingQueue[0], 1);
  EXPECT_EQ(l.st.crossingQueue[10], -1);
  l.at(1030);
  updateLinesideObjects(l.cab);
  EXPECT_EQ(l.pattern(l.st.sprites.cross1), 2);
}

TEST(Crossings, WarningWhileTheStationOfTheCrossingHasNotBeenDepartedFrom) {
  Lineside l;
  Crossing c;
  c.pattern = 2;
  c.enterFrame = 100;
  c.leaveFrame = 500;
  c.stationRow = 1;
  l.st.route.crossings.add(c);
  l.st.stationDeparted = {1, 0};
  l.at(100);
  updateLinesideObjects(l.cab);
  l.at(200);
  updateLinesideObjects(l.cab);
  EXPECT_TRUE(l.visible(l.st.sprites.cross2));
  l.at(510);
  updateLinesideObjects(l.cab);
  EXPECT_FALSE(l.visible(l.st.sprites.cross2));
  EXPECT_EQ(l.pattern(l.st.sprites.cross1), 0);
  EXPECT_EQ(l.st.crossingShown, -1);
  // A station row the route does not have: no warning, no crash.
  l.st.route.crossings[0].stationRow = 400;
  l.at(100);
  updateLinesideObjects(l.cab);
  l.at(200);
  updateLinesideObjects(l.cab);
  EXPECT_FALSE(l.visible(l.st.sprites.cross2));
}

TEST(Tunnels, DarknessRampsOverTheMouthsAndAShortTunnelNeverReachesItsLevel) {
  Lineside l;
  Tunnel t;
  t.level = 10;
  t.tunnelStartCm = 10000;
  t.tunnelEndCm = 20000;
  l.st.route.tunnels.add(t);
  Tunnel s;
  s.level = 10;
  s.tunnelStartCm = 50000;
  s.tunnelEndCm = 52000;  // 20 m
  l.st.route.tunnels.add(s);
  struct Case {
    double x;
    int level;
    bool inside;
  };
  for (const Case c : {Case{9000, 0, false}, Case{10750, 5, true}, Case{15000, 10, true},
                       Case{19850, 1, true}, Case{51000, 7, true}, Case{50300, 2, true}}) {
    SCOPED_TRACE(c.x);
    l.at(0, c.x);
    updateTunnel(l.cab);
    EXPECT_EQ(l.st.tunnelLevel, c.level);
    EXPECT_EQ(l.st.inTunnel, c.inside ? 1 : 0);
    EXPECT_EQ(l.visible(l.st.sprites.panel2), c.level != 0);
  }
  l.st.options.optTunnel = 1;  // visual effects off
  l.at(0, 15000);
  updateTunnel(l.cab);
  EXPECT_FALSE(l.visible(l.st.sprites.panel2));
  EXPECT_EQ(l.st.inTunnel, 1) << "the drag stays";
}

// A line of three stations with tails at frames 1000, 5000 and 9000 filmed at a steady 60 km/h,
// and a preceding train that leaves each station at its departure.
struct PrecedingLine : Lineside {
  PrecedingLine() {
    for (int tail : {1000, 5000, 9000}) {
      StationData s;
      s.tail = tail;
      st.route.stations.add(s);
    }
    st.route.speedUnits.add(SpeedUnit{0, 20000, 60, 60, 0});
    st.route.precedingTrains.add(PrecedingTrain{0, 60, 300, 0, 0});
    st.route.precedingTrains.add(PrecedingTrain{1, 60, 3000, 0, 0});
    st.settings.videoFps = 30;
    st.precedingTrainFrame = 1200;
  }
  void run(int steps, double frameMs = 1000.0 / 60) {
    for (int i = 0; i < steps; ++i) movePrecedingTrain(st, frameMs);
  }
};

TEST(PrecedingTrain, WaitsForItsDepartureThenRunsAtTheFilmsPace) {
  PrecedingLine l;
  l.st.clockTicks = 100;
  l.run(60);
  EXPECT_EQ(l.st.precedingTrainFrame, 1200) << "its departure has not come";
  l.st.clockTicks = 301;
  l.run(60);  // one second at the filming speed: one second of video
  EXPECT_NEAR(l.st.precedingTrainFrame, 1230, 1);
}

TEST(PrecedingTrain, SkipsWhereTheFilmStoodStill) {
  PrecedingLine l;
  l.st.route.speedUnits[0] = SpeedUnit{0, 20000, 0, 0, 0};
  l.st.clockTicks = 301;
  l.run(1);  // accumulated 30 * (1/60) * 60 = 30; twice that
  EXPECT_EQ(l.st.precedingTrainFrame, 1260);
  EXPECT_EQ(l.st.precedingTrainAccum, 0);
}

TEST(PrecedingTrain, NeverMovesOnceBehindThePlayerOrOffTheLine) {
  PrecedingLine l;
  l.st.clockTicks = 301;
  l.st.videoFrame = 1300;
  l.run(60);
  EXPECT_EQ(l.st.precedingTrainFrame, 1200);
  l.st.videoFrame = 0;
  l.st.precedingTrainFrame = 0;  // it has left the line
  l.run(60);
  EXPECT_EQ(l.st.precedingTrainFrame, 0);
  // Records that name stations the route does not have are skipped.
  l.st.precedingTrainFrame = 1200;
  l.st.precedingTrainSpeed = 0;
  l.st.route.precedingTrains[0].ptStation = 99;
  l.st.route.precedingTrains[1].ptStation = -4;
  l.run(60);
  EXPECT_EQ(l.st.precedingTrainFrame, 1200);
}

TEST(Animations, StepThroughTheListAndHideAPictureTheListDoesNotHave) {
  Lineside l;
  for (int i = 0; i < 3; ++i) {
    l.st.route.animImageFiles.add("a.bmp");
    l.scene.addImage(l.pictures, std::string(kAnimImagePrefix) + std::to_string(i), "a.bmp", 100,
                     75, true);
  }
  l.st.sprites.animation = l.scene.addSprite(l.scene.findImage("img_anim0"), 0, 0, 99, 100, 75);
  Animation a;
  a.fromFrame = 0;
  a.toFrame = 1000;
  a.interval = 2;
  a.firstPattern = 1;
  l.st.route.animations.add(a);
  const int id = l.st.sprites.animation;
  l.at(10);
  std::vector<int> shown;
  for (int i = 0; i < 8; ++i) {
    updateLinesideObjects(l.cab);
    shown.push_back(l.visible(id) ? l.scene.sprite(id)->image : -1);
  }
  const int a1 = l.scene.findImage("img_anim1"), a2 = l.scene.findImage("img_anim2");
  // Pictures 1, 2, then 3 and 4, which the list does not have (hidden).
  EXPECT_EQ(shown, (std::vector<int>{a1, a1, a1, a2, a2, a2, -1, -1}));
  // After the stretch the animation goes from the view, also when the list has a picture 0.
  l.at(500);
  l.st.animStep = 13;  // the next step wraps to picture 1 = first + 0
  l.st.animTicks = 3;
  updateLinesideObjects(l.cab);
  ASSERT_TRUE(l.visible(id));
  l.at(2000);
  updateLinesideObjects(l.cab);
  EXPECT_EQ(l.st.animStepShown, 999);
  EXPECT_FALSE(l.visible(id));
}

}  // namespace
}  // namespace rv
