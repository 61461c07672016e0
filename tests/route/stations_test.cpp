#include <gtest/gtest.h>

#include <vector>

#include "route/route_tick.h"
#include "session_fixture.h"

namespace rv {
namespace {

using test::SessionFixture;

// Vehicle sounds (0 is left to every sound the vehicle does not name) and route sounds.
// Vehicle sounds 0 to 12 are the running bands, which loop from the first tick on.
enum VehicleSound { kDoorOpen = 13, kDoorClose, kDepSign, kStopAlarm, kVehicleSounds };
enum RouteSound { kStartChime = 0, kArrival, kDeparture, kPlatform, kRouteSounds };
constexpr int kArrivalSeconds = 2, kDepartureSeconds = 3;

StationData station(const char* name, int trntype, int positionCm, int deptime = 0,
                    int genkai = 200) {
  StationData s;
  s.Name = name;
  s.trntype = static_cast<StationKind>(trntype);  // the number a route file gives
  s.position = positionCm;
  s.genkai = genkai;
  s.position_s = positionCm - genkai;
  s.position_e = positionCm + genkai;
  s.deptime = deptime;
  s.arrsound = kArrival;
  s.depsound = kDeparture;
  s.maxspeed = 100;
  return s;
}

// A session on a small line, with sounds on every channel the station logic uses, the stop
// marker, the station monitor and the door and stop lamps. Every once-played sound lasts one
// second of mixer time.
struct Line : SessionFixture {
  explicit Line(std::vector<StationData> rows, int oneMan = 0) {
    for (const auto& r : rows) st.route.stations.add(r);
    st.route.oneMan = oneMan;
    auto& v = st.veh;
    v.soundDoorOpen = kDoorOpen;
    v.soundDoorClose = kDoorClose;
    v.soundDepSign = kDepSign;
    v.soundStop = kStopAlarm;
    for (int i = 0; i < kVehicleSounds; ++i) v.driveSoundFiles.add("v.wav");
    for (int i = 0; i < kRouteSounds; ++i) st.route.routeSoundFiles.add("r.wav");
    for (int c = 0; c < int{kVehicleSounds} + int{kRouteSounds}; ++c) {
      mixer.load(c, "w.wav");
      mixer.channel(c).lengthMs = 1000;
    }
    soundsLoaded();
    st.routeSoundSeconds = {0, kArrivalSeconds, kDepartureSeconds, 0};
    auto& set = st.settings;
    set.textStop = "停車";
    set.textPass = "通過";
    set.textStop2 = "停車(扉なし)";
    set.infoLabels.set(0, "案内");
    set.infoLabels.set(1, "ご乗車ください");
    auto& sp = st.sprites;
    for (int* id : {&sp.stopBoard, &sp.monitor, &sp.lampDoor, &sp.lampStop, &sp.cross2,
                    &sp.others[0], &sp.others[1]}) {
      *id = session.scene.addSprite(0, 0, 0, 0, 1, 1);
    }
    displayFromScene();
    st.movieReady = 1;
    st.endStationIndex = 999;
  }
  int vehicle(int sound) const { return sound; }
  int route(int sound) const { return int{kVehicleSounds} + sound; }
  bool playing(int channel) { return mixer.status(channel) != 0; }
  int plays(int channel) { return mixer.channel(channel).plays; }
  // Lets every once-played sound end.
  void soundsEnd() { mixer.advance(1000); }
  void standAt(double positionCm) {
    st.positionCm = positionCm;
    st.speedKmh = 0;
    st.remainingCm = st.stopTargetCm - positionCm;
  }
  // The run set up at the first station: standing with the doors open.
  void startAtFirstStation() {
    st.doorsOpen = st.doorsNotClosed = 1;
    st.stopTargetCm = st.route.stations[0].position;
    standAt(st.stopTargetCm);
  }
  void tick() { session.runTick(); }
  int marker() { return shown().pattern(st.sprites.stopBoard); }
};

// A start station, a pass station and a last stop.
std::vector<StationData> threeStations() {
  return {station("東駅", 0, 0, 3000), station("中駅", 1, 50000, 4000),
          station("西駅", 0, 100000, 6000)};
}

TEST(Stations, ConductorDepartsAtTheTimetableAndClosesTheDoors) {
  Line f(threeStations());
  f.startAtFirstStation();
  const int departFrom = 3000 - 30 * kDepartureSeconds;  // the departure sound ends on time
  f.st.clockTicks = departFrom;
  f.tick();
  EXPECT_EQ(f.st.stationArrivedFlag[0], 1);
  EXPECT_EQ(f.st.stationStopped[0], 1);
  EXPECT_EQ(f.plays(f.route(kStartChime)), 1);
  EXPECT_EQ(f.st.text(kStationText), "ただいま 東駅");
  EXPECT_EQ(f.st.stationDeparted[0], 0);  // not after the departure time yet

  // Due, but the start chime's event was this very clock: the arrival sound's length must pass.
  f.st.clockTicks = departFrom + 1;
  f.tick();
  EXPECT_EQ(f.st.stationDeparted[0], 0);
  f.st.clockTicks = departFrom + 30 * kArrivalSeconds + 1;
  f.tick();
  EXPECT_EQ(f.st.stationDeparted[0], 1);
  EXPECT_EQ(f.plays(f.route(kDeparture)), 1);
  EXPECT_FALSE(f.shown().visible(f.st.sprites.cross2));
  // The pass station is skipped: the next stop is the last station, set at departure.
  EXPECT_EQ(f.st.nextStation, 2);
  EXPECT_EQ(f.st.stopTargetCm, 100000);
  EXPECT_EQ(f.st.text(kFromStationText), "東駅");
  EXPECT_EQ(f.st.text(kToStationText), "西駅");
  EXPECT_EQ(f.st.doorsOpen, 1);  // the departure sound plays with the doors open

  // After the departure time and once the departure sound's length has passed, the conductor
  // closes the doors.
  f.st.clockTicks = 3001;
  f.tick();
  EXPECT_EQ(f.st.doorsOpen, 1);  // the departure sound has not had its length yet
  f.st.clockTicks = departFrom + 30 * kArrivalSeconds + 1 + 30 * kDepartureSeconds + 1;
  f.tick();
  EXPECT_EQ(f.st.doorsOpen, 0);
  EXPECT_EQ(f.st.doorsNotClosed, 1);
  EXPECT_EQ(f.st.stationDoorsClosed[0], 1);
  EXPECT_EQ(f.plays(f.vehicle(kDoorClose)), 1);

  // Closing completes once the door-close sound has ended: the lamp lights, the departure sign
  // sounds, and it happens once.
  f.tick();
  EXPECT_EQ(f.st.doorsNotClosed, 1);
  f.soundsEnd();
  f.tick();
  f.tick();
  EXPECT_EQ(f.st.doorsNotClosed, 0);
  EXPECT_TRUE(f.shown().visible(f.st.sprites.lampDoor));
  EXPECT_EQ(f.plays(f.vehicle(kDepSign)), 1);
  EXPECT_EQ(f.st.stationsPassed, 1);
}

TEST(Stations, ConductorOpensOnArrivalAndTheRunEndsOnceAtTheLastStation) {
  Line f(threeStations());
  f.st.clockTicks = 5000;
  f.st.nextStation = 2;
  f.st.stopTargetCm = 100000;
  f.st.currentStation = 0;

  // Rolling through the window: the marker turns to the station, no doors yet.
  f.standAt(99900);
  f.st.speedKmh = 3;
  f.tick();
  EXPECT_EQ(f.marker(), 12);
  EXPECT_EQ(f.st.currentStation, 2);
  EXPECT_EQ(f.st.doorsOpen, 0);

  f.st.speedKmh = 0.05;  // rounds to 0 and counts as standing
  f.tick();
  EXPECT_EQ(f.st.doorsOpen, 1);
  EXPECT_EQ(f.st.doorsNotClosed, 1);
  EXPECT_EQ(f.st.stationStopped[2], 1);
  EXPECT_EQ(f.st.stoppedAtStation, 1);
  EXPECT_EQ(f.st.lastStationEventTicks, 5000);
  EXPECT_EQ(f.plays(f.vehicle(kDoorOpen)), 1);
  EXPECT_TRUE(f.playing(f.route(kArrival)));
  EXPECT_FALSE(f.shown().visible(f.st.sprites.lampDoor));  // dark while not closed
  EXPECT_EQ(f.st.fadeOutStep, 0);                          // the arrival sound still plays

  f.soundsEnd();
  f.tick();
  EXPECT_EQ(f.st.runEnded, 1);
  EXPECT_EQ(f.st.fadeOutStep, 1);
  EXPECT_EQ(f.plays(f.vehicle(kDoorOpen)), 1);  // the doors were not worked again

  // The fade ran its course; the end is not repeated.
  f.st.fadeOutStep = 0;
  f.tick();
  EXPECT_EQ(f.st.fadeOutStep, 0);
}

TEST(Stations, EndStationChosenForTheRunEndsItThere) {
  std::vector<StationData> rows = threeStations();
  rows[1].trntype = StationKind::StopOther;  // a stop without doors
  Line f(rows);
  f.st.endStationIndex = 1;
  f.st.clockTicks = 5000;
  f.standAt(50000);
  f.st.currentStation = 0;
  f.tick();
  EXPECT_EQ(f.st.stationStopped[1], 1);
  EXPECT_EQ(f.st.doorsOpen, 0);
  EXPECT_EQ(f.st.fadeOutStep, 0);  // arrival sound playing
  f.soundsEnd();
  f.tick();
  EXPECT_EQ(f.st.fadeOutStep, 1);
}

TEST(Stations, OneManDoorKeyOpensAndClosesWithTheStationsDraw) {
  struct Case {
    int doorprob;
    bool sounds;
  } cases[] = {{100, true}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doorprob);
    std::vector<StationData> rows = threeStations();
    rows[2].doorprob = c.doorprob;
    Line f(rows, 1);
    f.st.clockTicks = 5000;
    f.st.currentStation = 0;
    f.st.nextStation = 2;
    f.st.stopTargetCm = 100000;
    f.standAt(100000);
    f.tick();
    EXPECT_EQ(f.st.stationOneManEvent[2], 1);
    EXPECT_EQ(f.st.doorsOpen, 0);  // nobody opens them for the driver
    EXPECT_EQ(f.st.stationStopped[2], 0);

    f.run([&] { operateDoors(f.session); });  // the door key
    EXPECT_EQ(f.st.doorsOpen, 1);
    EXPECT_EQ(f.st.doorsNotClosed, 1);
    EXPECT_EQ(f.plays(f.vehicle(kDoorOpen)), c.sounds ? 1 : 0);

    // The arrival counts with the doors open; the boarding text follows the announcement.
    std::vector<int> steps;
    f.session.tickProbe = [&](int n) { steps.push_back(n); };
    f.tick();
    EXPECT_EQ(f.st.stationStopped[2], 1);
    EXPECT_TRUE(f.playing(f.route(kArrival)));
    EXPECT_EQ(f.st.text(kBoardingText), "");
    // No stop follows the last station: this tick ends at the station step, target unchanged.
    EXPECT_EQ(steps.back(), 22);
    EXPECT_EQ(f.st.stopTargetCm, 100000);
    EXPECT_EQ(f.st.nextStation, 2);
    steps.clear();
    f.soundsEnd();
    f.tick();
    // The next tick runs whole: its last step is the label update after the table.
    EXPECT_EQ(steps.back(), static_cast<int>(DrivingSession::tickSteps().size()) + 1);
    EXPECT_EQ(f.st.text(kBoardingText), "ご乗車ください");

    f.run([&] { operateDoors(f.session); });
    EXPECT_EQ(f.st.doorsOpen, 0);
    EXPECT_EQ(f.st.text(kBoardingText), "");
    EXPECT_EQ(f.plays(f.vehicle(kDoorClose)), c.sounds ? 1 : 0);
    // Silent doors complete in the next tick; otherwise once the closing sound has ended.
    f.tick();
    EXPECT_EQ(f.st.doorsNotClosed, c.sounds ? 1 : 0);
    f.soundsEnd();
    f.tick();
    EXPECT_EQ(f.st.doorsNotClosed, 0);
    EXPECT_EQ(f.st.stationsPassed, 1);
  }
}

TEST(Stations, OneManArrivalSetsTheNextStopRightAway) {
  Line f({station("東駅", 0, 0), station("南駅", 0, 50000, 9000), station("中駅", 1, 100000),
          station("西駅", 0, 150000)},
         1);
  f.st.clockTicks = 5000;
  f.st.stopTargetCm = 50000;
  f.standAt(50000);
  f.tick();
  f.run([&] { operateDoors(f.session); });
  EXPECT_EQ(f.st.nextStation, 0);  // set by the arrival, not by the door key
  f.tick();
  EXPECT_EQ(f.st.stationStopped[1], 1);
  EXPECT_EQ(f.st.nextStation, 3);  // the pass station is skipped
  EXPECT_EQ(f.st.stopTargetCm, 150000);
  EXPECT_EQ(f.st.text(kFromStationText), "南駅");
  EXPECT_EQ(f.st.text(kToStationText), "西駅");
  EXPECT_EQ(f.st.stationDeparted[1], 0);
}

TEST(Stations, NextStationTextFollowsTheKindOfStop) {
  struct Case {
    int trntype;
    const char* text;
  } cases[] = {
      {0, "次は 西駅停車"}, {1, "次は 西駅通過"}, {2, "次は 西駅停車(扉なし)"}, {3, "案内"}};
  for (const Case& c : cases) {
    std::vector<StationData> rows = {station("東駅", 0, 0), station("西駅", c.trntype, 100000)};
    Line f(rows);
    f.standAt(50000);
    f.tick();
    EXPECT_EQ(f.st.text(kStationText), c.text) << c.trntype;
  }
}

TEST(Stations, StopWindowEdges) {
  struct Case {
    int genkai;
    double positionCm;
    bool inWindow;
  } cases[] = {
      {200, 100200, true}, {200, 100201, false}, {200, 99800, true}, {200, 99799, false},
      {0, 100000, true},   {0, 100001, false},   {0, 99999, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "genkai " << c.genkai << " at " << c.positionCm);
    Line f({station("東駅", 0, 0), station("西駅", 0, 100000, 0, c.genkai),
            station("北駅", 0, 200000)});
    f.st.clockTicks = 5000;
    f.st.currentStation = 0;
    f.standAt(c.positionCm);
    f.tick();
    EXPECT_EQ(f.st.stationArrivedFlag[1], c.inWindow ? 1 : 0);
    EXPECT_EQ(f.st.doorsOpen, c.inWindow ? 1 : 0);
    EXPECT_EQ(f.st.currentStation, c.inWindow ? 1 : 0);
    if (c.inWindow) {
      EXPECT_EQ(f.st.text(kStationText), "ただいま 西駅");
    } else {
      EXPECT_EQ(f.st.text(kStationText), c.positionCm > 100000 ? "次は 北駅停車" : "次は 西駅停車");
    }
  }
}

TEST(Stations, PassStationHasNoWindow) {
  Line f(threeStations());
  f.st.clockTicks = 5000;
  f.standAt(50000);  // standing on the pass station's stop position
  f.tick();
  EXPECT_EQ(f.st.stationArrivedFlag[1], 0);
  EXPECT_EQ(f.st.currentStation, 0);
  EXPECT_EQ(f.st.doorsOpen, 0);
  f.standAt(50201);  // beyond it, the last station is next
  f.tick();
  EXPECT_EQ(f.st.text(kStationText), "次は 西駅停車");
}

TEST(Stations, StopBoardsBeforeTheTarget) {
  struct Case {
    double remainingCm;
    int pattern;
  } cases[] = {
      {30000, 0}, {29999, 5}, {27500, 5}, {27499, 0}, {20000, 0}, {17500, 4}, {15000, 0},
      {12500, 3}, {9999, 2},  {7500, 2},  {5000, 0},  {4999, 1},  {3000, 1},  {2999, 0},
  };
  Line f({station("東駅", 0, 0), station("西駅", 0, 100000)});
  f.st.stopTargetCm = 100000;
  for (const Case& c : cases) {
    f.standAt(100000 - c.remainingCm);
    f.st.speedKmh = 40;  // keeps the doors and the stop alarm out of it
    f.tick();
    EXPECT_EQ(f.marker(), c.pattern) << c.remainingCm;
  }
  EXPECT_EQ(f.shown().pattern(f.st.sprites.monitor), 1);  // between stations 0 and 1
}

TEST(Stations, OpenDoorsCloseWhenTheTrainMovesFasterThan5Kmh) {
  struct Case {
    double speedKmh;
    bool closed;
  } cases[] = {{5.0, false}, {5.01, true}, {-6, true}};
  for (const Case& c : cases) {
    Line f(threeStations());
    f.startAtFirstStation();
    f.st.clockTicks = 0;
    f.tick();
    f.st.speedKmh = c.speedKmh;
    f.tick();
    EXPECT_EQ(f.st.doorsOpen, c.closed ? 0 : 1) << c.speedKmh;
    EXPECT_EQ(f.plays(f.vehicle(kDoorClose)), c.closed ? 1 : 0) << c.speedKmh;
  }
}

TEST(Stations, DoorsDoNotOpenWhileMovingNorAwayFromAStop) {
  Line f(threeStations());
  f.standAt(100000);
  f.st.speedKmh = 0.2;
  f.st.display.stopBoard.pattern = 12;
  f.run([&] { operateDoors(f.session); });
  EXPECT_EQ(f.st.doorsNotClosed, 0);
  f.st.speedKmh = 0;
  f.st.display.stopBoard.pattern = 0;
  f.run([&] { operateDoors(f.session); });
  EXPECT_EQ(f.st.doorsNotClosed, 0);
  EXPECT_EQ(f.plays(f.vehicle(kDoorOpen)), 0);
}

TEST(Stations, ClosingCompletesOnceWithOrWithoutADoorLamp) {
  for (bool lamp : {true, false}) {
    SCOPED_TRACE(lamp ? "with lamp" : "without lamp");
    Line f(threeStations(), 1);  // one-man: no conductor opens them again
    if (!lamp) f.st.sprites.lampDoor = -1;
    f.startAtFirstStation();
    f.tick();
    f.run([&] { operateDoors(f.session); });
    f.soundsEnd();
    for (int i = 0; i < 5; ++i) f.tick();
    EXPECT_EQ(f.st.doorsNotClosed, 0);
    EXPECT_EQ(f.st.stationsPassed, 1);
    EXPECT_EQ(f.plays(f.vehicle(kDepSign)), 1);
  }
}

TEST(Stations, RouteWithoutAStopMarkerImageStillWorksItsDoors) {
  Line f(threeStations());
  f.st.sprites.stopBoard = -1;
  f.st.clockTicks = 5000;
  f.st.currentStation = 0;
  f.standAt(100000);
  f.tick();
  EXPECT_EQ(f.st.doorsOpen, 1);
}

TEST(Stations, DoorSideLampsFollowTheStation) {
  for (int door : {0, 1}) {
    std::vector<StationData> rows = threeStations();
    rows[0].door = door;
    Line f(rows);
    f.startAtFirstStation();
    f.tick();
    auto& scene = f.shown();
    EXPECT_EQ(scene.visible(f.st.sprites.other(0)), door != 1);
    EXPECT_EQ(scene.visible(f.st.sprites.other(1)), door == 1);
    f.st.speedKmh = 10;  // the doors close
    f.tick();
    f.tick();
    f.shown();
    EXPECT_FALSE(scene.visible(f.st.sprites.other(0)));
    EXPECT_FALSE(scene.visible(f.st.sprites.other(1)));
  }
}

TEST(Stations, PlatformSoundFadesWithDistanceAndStopsAwayFromStations) {
  std::vector<StationData> rows = threeStations();
  rows[2].bcksound = kPlatform;
  Line f(rows);
  struct Case {
    double positionCm;
    bool playing;
    int volume;
  } cases[] = {{100000, true, 0},
               {99000, true, -602},
               {101000, true, -602},
               {102000, true, -10000},
               {102001, false, -10000}};
  for (const Case& c : cases) {
    f.standAt(c.positionCm);
    f.st.speedKmh = 40;
    f.tick();
    const int ch = f.route(kPlatform);
    EXPECT_EQ(f.playing(ch), c.playing) << c.positionCm;
    EXPECT_EQ(f.mixer.channel(ch).volume, c.volume) << c.positionCm;
  }
  EXPECT_EQ(f.plays(f.route(kPlatform)), 1);  // looped once, not restarted
}

TEST(Stations, StopApproachAlarm) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Line f({station("東駅", 0, 0), station("西駅", 0, 1000000)});
    f.st.veh.stopSoundMode = mode;
    const int ch = f.vehicle(kStopAlarm);
    // 72 km/h: 72/5 * 72/3.6 = 288 m of braking; sounds from 413 m before the target.
    f.st.speedKmh = 72;
    f.st.remainingCm = 41400;
    f.run([&] { updateStopApproachAlarm(f.session); });
    EXPECT_FALSE(f.playing(ch));
    f.st.remainingCm = 41200;
    f.run([&] { updateStopApproachAlarm(f.session); });
    EXPECT_TRUE(f.playing(ch));
    f.soundsEnd();
    f.st.remainingCm = -500;  // past the target and still running
    f.run([&] { updateStopApproachAlarm(f.session); });
    EXPECT_EQ(f.plays(ch), mode == 1 ? 2 : 1);
    // Below 1 km/h it falls silent and the next approach sounds again.
    f.st.speedKmh = 0.5;
    f.run([&] { updateStopApproachAlarm(f.session); });
    EXPECT_FALSE(f.playing(ch));
    EXPECT_FALSE(f.shown().visible(f.st.sprites.lampStop));
    f.st.speedKmh = 72;
    f.st.remainingCm = 10000;
    f.run([&] { updateStopApproachAlarm(f.session); });
    EXPECT_TRUE(f.playing(ch));
    EXPECT_EQ(f.mixer.channel(ch).volume, 0);  // not left muted
  }
}

TEST(Stations, FlagsShorterThanTheStationListAreSizedBeforeUse) {
  Line f(threeStations());
  f.st.stationArrivedFlag.assign(1, 0);
  f.st.stationStopped.clear();
  f.st.clockTicks = 5000;
  f.standAt(100000);
  f.tick();
  ASSERT_EQ(f.st.stationStopped.size(), 3u);
  EXPECT_EQ(f.st.stationStopped[2], 1);
}

}  // namespace
}  // namespace rv
