/*
 * Tests the move menu and moveToStation, which puts the train down standing at a chosen station
 * and resets the run around it. MoveFixture builds five stations, the third a pass station and the
 * fourth a StopOther, each with a departure time and a tail ten frames past its start, and sizes
 * every per-station flag vector to five. ResetCase pairs a function that dirties one part of the
 * state with one that tests its reset, and every case also checks where the train then stands. The
 * later tests cover what a move leaves alone, the gradient, the clock, the preceding train,
 * one-man running and crossings.
 */
#include "run/station_move.h"

#include <gtest/gtest.h>

#include <functional>

#include "session_fixture.h"

namespace rv {
namespace {

StationData station(const char* name, StationKind kind, int startFrame, int positionCm,
                    int deptime) {
  StationData s;
  s.Name = name;
  s.trntype = kind;
  s.Start = startFrame;
  s.position = positionCm;
  s.deptime = deptime;
  // The tail is ten frames after the start frame, so 南's tail, which the preceding-train test
  // expects, is 910.
  s.tail = startFrame + 10;
  return s;
}

// A line of five stations, the third passed; an 8-step brake (emergency at -8).
struct MoveFixture : test::SessionFixture {
  MoveFixture() {
    auto& r = st.route;
    r.lineName = "試験線";
    r.stations.add(station("東", StationKind::Stop, 0, 0, 36000));
    r.stations.add(station("中", StationKind::Stop, 300, 100000, 39000));
    r.stations.add(station("通過", StationKind::Pass, 600, 200000, 0));
    r.stations.add(station("南", StationKind::StopOther, 900, 300000, 45000));
    r.stations.add(station("西", StationKind::Stop, 1200, 400000, 48000));
    st.veh.brakeNotchCount = 8;
    // Sized to five entries so the reset checks can compare whole vectors.
    for (auto* flags : {&st.stationDeparted, &st.stationDoorsClosed, &st.stationStopped,
                        &st.stationOneManEvent, &st.stationArrivedFlag, &st.signalStopAnnounced}) {
      flags->assign(5, 0);
    }
  }
};

TEST(MoveMenu, ListsStopsWithinTheChosenRangeButNeverPassStationsOrTheLastStation) {
  MoveFixture f;
  // A sixth station makes 西 no longer the last; marking 西 Special shows that this kind is not
  // listed either.
  f.st.route.stations.add(station("終点", StationKind::Stop, 1500, 500000, 51000));
  f.st.route.stations[4].trntype = StationKind::Special;  // kind 3: not offered
  auto stations = [&] {
    std::vector<int> out;
    for (const auto& item : moveMenuStations(f.st)) out.push_back(item.station);
    return out;
  };
  // The list is 0, 1 and 3: the pass station 2, the Special station 4 and the last station 5 are
  // left out, and StopOther station 3 is listed under its name.
  EXPECT_EQ(stations(), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(moveMenuStations(f.st)[2].caption, "南");
  // The start and end indices narrow the list; with 1 and 3 only station 1 remains, so station 3
  // at the end of the range is not offered.
  f.st.startStationIndex = 1;
  f.st.endStationIndex = 3;
  EXPECT_EQ(stations(), (std::vector<int>{1}));
  f.st.startStationIndex = 0;
  // An end index beyond the route lets the list run up to, but not including, the last station.
  f.st.endStationIndex = 999;
  f.st.route.stations[4].trntype = StationKind::Stop;
  EXPECT_EQ(stations(), (std::vector<int>{0, 1, 3, 4}));  // 5 is the last station
}

// Each row dirties one part of the run's state; a move to station 1 must leave it reset.
struct ResetCase {
  const char* what;
  std::function<void(MoveFixture&)> dirty;
  std::function<bool(MoveFixture&)> reset;
};

TEST(moveToStation, ResetsEveryFlagSetOfTheRouteOperation) {
  const std::vector<ResetCase> cases = {
      {"speed", [](MoveFixture& f) { f.st.speedKmh = 72; },
       [](MoveFixture& f) { return f.st.speedKmh == 0; }},
      // A part of a frame run before the move would advance the video at the first creep.
      {"part of a frame",
       [](MoveFixture& f) {
         f.st.frameAccum = 59.5;
         f.st.frameAccumRest = 0.5;
       },
       [](MoveFixture& f) { return f.st.frameAccum == 0 && f.st.frameAccumRest == 0; }},
      {"station departed flags", [](MoveFixture& f) { f.st.stationDeparted.assign(5, 1); },
       [](MoveFixture& f) { return f.st.stationDeparted == std::vector<flag>(5, 0); }},
      {"doors closed flags", [](MoveFixture& f) { f.st.stationDoorsClosed.assign(5, 1); },
       [](MoveFixture& f) { return f.st.stationDoorsClosed == std::vector<flag>(5, 0); }},
      {"one-man event flags", [](MoveFixture& f) { f.st.stationOneManEvent.assign(5, 1); },
       [](MoveFixture& f) { return f.st.stationOneManEvent == std::vector<flag>(5, 0); }},
      {"arrival flags", [](MoveFixture& f) { f.st.stationArrivedFlag.assign(5, 1); },
       [](MoveFixture& f) { return f.st.stationArrivedFlag == std::vector<flag>(5, 0); }},
      {"signal stop announced", [](MoveFixture& f) { f.st.signalStopAnnounced.assign(5, 1); },
       [](MoveFixture& f) { return f.st.signalStopAnnounced == std::vector<flag>(5, 0); }},
      {"stopped flags: only the target counts as stopped",
       [](MoveFixture& f) { f.st.stationStopped.assign(5, 1); },
       [](MoveFixture& f) {
         // Only the target station 1 is marked stopped.
         return f.st.stationStopped == (std::vector<flag>{0, 1, 0, 0, 0});
       }},
      {"call-out queue",
       [](MoveFixture& f) {
         // Both the filled queue slot and the started head must be cleared.
         f.st.calloutQueue[0] = CalloutClip{CalloutClip::Fixed, 19, -1};
         f.st.calloutHeadStarted = 1;
       },
       [](MoveFixture& f) { return !f.st.calloutQueue[0].filled() && !f.st.calloutHeadStarted; }},
      {"overrun offered",
       [](MoveFixture& f) {
         f.st.overrunStation = 1;
         f.st.overrunOffered = 1;
       },
       [](MoveFixture& f) { return f.st.overrunStation == -1 && f.st.overrunOffered == 0; }},
      {"video switches",
       [](MoveFixture& f) {
         MovieSwitchData m;
         m.done = true;
         f.st.route.movieSwitches.add(m);
       },
       [](MoveFixture& f) { return !f.st.route.movieSwitches[0].done; }},
      {"point sounds",
       [](MoveFixture& f) {
         SwitchRow w;
         w.played = true;
         f.st.route.switches.add(w);
       },
       [](MoveFixture& f) { return !f.st.route.switches[0].played; }},
      {"environment sounds",
       [](MoveFixture& f) {
         EnvironmentSound e;
         e.started = true;
         f.st.route.environmentSounds.add(e);
       },
       [](MoveFixture& f) { return !f.st.route.environmentSounds[0].started; }},
      {"announcements",
       [](MoveFixture& f) {
         AnnounceRow a;
         a.played = a.calloutQueued = true;
         a.station = 3;
         f.st.route.announcements.add(a);
       },
       [](MoveFixture& f) {
         const auto& a = f.st.route.announcements[0];
         return !a.played && !a.calloutQueued && f.st.manualAnnounceIndex == 1;
       }},
      {"doors",
       [](MoveFixture& f) {
         f.st.doorsOpen = 1;
         f.st.doorsNotClosed = 1;
       },
       [](MoveFixture& f) { return f.st.doorsOpen == 0 && f.st.doorsNotClosed == 0; }},
      {"sounds of the moment",
       [](MoveFixture& f) {
         for (int ch : {0, 1, 7, 319}) {
           f.mixer.load(ch, "x.wav");
           f.mixer.loopPlay(ch);
         }
       },
       [](MoveFixture& f) {
         // Channel 0 keeps sounding, while channels 1, 7 and 319 are stopped.
         return f.mixer.status(0) != 0 && f.mixer.status(1) == 0 && f.mixer.status(7) == 0 &&
                f.mixer.status(319) == 0;
       }},
      {"display trackers",
       [](MoveFixture& f) {
         f.st.headGradient = 25.0;
         f.st.gradientPermil = 25.0;
         f.st.signImageShown = 3;
         f.st.limitSignBlink = 1;
       },
       [](MoveFixture& f) {
         return double(f.st.headGradient) == 0 && double(f.st.gradientPermil) == 0 &&
                f.st.signImageShown == 999 && f.st.limitSignBlink == 0;
       }},
      {"handles",
       [](MoveFixture& f) {
         f.st.powerHandle = f.st.powerNotch = 4;
         // Power on and brakes released; after the move the standing train has power 0 and brake
         // -7 on the handle, the notch and the sap notch.
         f.st.brakeHandle = f.st.brakeNotch = f.st.sapNotch = 0;
       },
       [](MoveFixture& f) {
         return f.st.powerHandle == 0 && f.st.powerNotch == 0 && f.st.brakeHandle == -7 &&
                f.st.brakeNotch == -7 && f.st.sapNotch == -7;
       }},
      {"run ended and the end of the line",
       [](MoveFixture& f) {
         f.st.runEnded = 1;
         f.st.lineEndReached = f.st.lineEndReported = 1;
       },
       [](MoveFixture& f) {
         return f.st.runEnded == 0 && f.st.lineEndReached == 0 && f.st.lineEndReported == 0;
       }},
      {"traffic signal texts",
       [](MoveFixture& f) {
         f.st.text(kTrafficSignalText) = "信号";
         f.st.text(kTrafficWaitText) = "待ち";
       },
       [](MoveFixture& f) {
         return f.st.text(kTrafficSignalText).empty() && f.st.text(kTrafficWaitText).empty();
       }},
      {"speed checks: behind the train passed, ahead not",
       [](MoveFixture& f) {
         // The check at 50000 cm lies behind station 1 (100000 cm) and is marked done; the one at
         // 150000 cm lies ahead and is cleared.
         SpeedCheck1 behind, ahead;
         behind.checkCm = 50000;
         ahead.checkCm = 150000;
         ahead.done = true;
         f.st.route.speedChecks1.add(behind);
         f.st.route.speedChecks1.add(ahead);
       },
       [](MoveFixture& f) {
         return f.st.route.speedChecks1[0].done && !f.st.route.speedChecks1[1].done;
       }},
      {"step distance and the speed profile row",
       [](MoveFixture& f) {
         f.st.stepDistanceCm = 30;
         f.st.speedUnitIndex = 2;
       },
       [](MoveFixture& f) { return f.st.stepDistanceCm == 0 && f.st.speedUnitIndex == -1; }},
      {"crossings: the queue holds those around the frame",
       [](MoveFixture& f) {
         f.st.crossingQueue.fill(7);
         f.st.crossingShown = 3;
         // Station 1 stands at frame 300. The crossing over frames 250 to 400 is around it and
         // queued as route index 1, with -1 after it, while the one from frame 500 is not queued.
         Crossing far, around;
         far.enterFrame = 500;
         far.leaveFrame = 700;
         around.enterFrame = 250;
         around.leaveFrame = 400;
         f.st.route.crossings.add(far);
         f.st.route.crossings.add(around);
       },
       [](MoveFixture& f) {
         return f.st.crossingQueue[0] == 1 && f.st.crossingQueue[1] == -1 &&
                f.st.crossingShown == -1;
       }},
      {"side video modes",
       [](MoveFixture& f) {
         f.st.movieMode = MovieMode::SideRunning;
         f.st.movieDirection = 1;
         f.st.signTicks = 40;
         f.st.subMovieFrame = 90;
       },
       [](MoveFixture& f) {
         // The decoded frame is expected one below the station's frame 300, and the Move menu item
         // enabled.
         return f.st.movieMode == MovieMode::RouteVideo && f.st.movieDirection == 0 &&
                f.st.signTicks == 0 && f.st.subMovieFrame == 0 && f.st.movieReady == 1 &&
                f.st.decodedFrame == 299 && f.ui.menuEnabled[MenuItem::Move];
       }},
      {"signals with none in view",
       [](MoveFixture& f) {
         // signalShown is a bit set; after the move no signal is shown and every signal field
         // reads 999.
         f.st.signalShown.set(2);
         f.st.signalCalloutNow = f.st.signalInView = 2;
         f.st.signalSpeed = 45;
       },
       [](MoveFixture& f) {
         return f.st.signalShown.none() && f.st.signalImagePrev == 999 &&
                f.st.signalCalloutNow == 999 && f.st.signalInView == 999 && f.st.signalSpeed == 999;
       }},
  };
  for (const auto& c : cases) {
    MoveFixture f;
    c.dirty(f);
    // Each case runs on a fresh fixture, so one dirtied field cannot hide another field's reset.
    f.run([&] { moveToStation(f.session, 1); });
    EXPECT_TRUE(c.reset(f)) << c.what;
    // Where the train now stands, whatever was dirtied.
    EXPECT_EQ(f.st.videoFrame, 300) << c.what;
    EXPECT_EQ(f.st.positionCm, 100000) << c.what;
    EXPECT_EQ(f.st.stopTargetCm, 100000) << c.what;
    EXPECT_EQ(f.st.remainingCm, 0) << c.what;
    EXPECT_EQ(f.st.nextStation, 1) << c.what;
    // One station, station 0, lies behind the train.
    EXPECT_EQ(f.st.stationsPassed, 1) << c.what;
    EXPECT_EQ(f.st.text(kStationText), "ただいま 中") << c.what;
  }
}

TEST(moveToStation, LeavesTheReverserTheCurrentStationPressuresAndProtectionAlone) {
  MoveFixture f;
  // The reverser, current station, bcTrailer, ATS emergency and pattern state survive the move,
  // and the window caption becomes the line name.
  f.st.reverser = -1;
  f.st.currentStation = 3;
  f.st.bcTrailer = 320.0;
  f.st.atsEmergency = 1;
  f.st.patternState = PatternState::Brake;
  moveToStation(f.session, 1);
  EXPECT_EQ(f.st.reverser, -1);
  EXPECT_EQ(f.st.currentStation, 3);
  EXPECT_EQ(double(f.st.bcTrailer), 320.0);
  EXPECT_EQ(f.st.atsEmergency, 1);
  EXPECT_EQ(f.st.patternState, PatternState::Brake);
  EXPECT_EQ(f.ui.windowCaption, "試験線");
}

// Moved onto a rising line, the train feels the whole train's gradient at once, not the history
// of where it ran before (360 km/h of film: 1000 cm per 3 frames; +5 per mille on frames
// 200 ... 400, where station 1 stands with its ten 20 m cars).
TEST(moveToStation, TheGradientIsThatUnderTheWholeTrainAtOnce) {
  MoveFixture f;
  f.st.settings.videoFps = 30;
  // One profile row at 360 km/h over the whole film: 10000 cm a second at 30 frames a second gives
  // 1000 cm per 3 frames.
  f.st.route.speedUnits.add({0, 1200, 360.0, 360.0, 400000});
  Slope up;
  up.fromFrame = 200;
  up.toFrame = 400;
  up.gradient = 5.0;
  f.st.route.slopes.add(up);
  // Ten cars of 20 m make 20000 cm, or 60 frames of film, so a train whose head is at frame 300
  // spans frames 240 to 300, all inside the slope over frames 200 to 400.
  f.st.veh.carCount = 10;
  f.st.veh.trainLength = 20;
  // The history is filled with -3; after the move its entry 9 and the gradient both read 5, with
  // none of the old values averaged in.
  f.st.gradientHistory.fill(-3);
  f.st.gradientPermil = -3.0;
  moveToStation(f.session, 1);
  EXPECT_DOUBLE_EQ(double(f.st.gradientPermil), 5.0);
  EXPECT_EQ(f.st.gradientHistory[9], 5);
}

TEST(moveToStation, AStationOutsideTheRouteDoesNothing) {
  MoveFixture f;
  f.st.speedKmh = 50;
  // 5 is one past the last of stations 0 to 4 and -1 is below the first, and neither move changes
  // the speed.
  moveToStation(f.session, 5);
  moveToStation(f.session, -1);
  EXPECT_EQ(f.st.speedKmh, 50);
}

TEST(moveToStation, ClockIsTheDepartureLessTheStationsAnnouncements) {
  MoveFixture f;
  f.st.route.stations[1].arrsound = 0;
  f.st.route.stations[1].depsound = 1;
  // The station's two sounds select 12 and 20 seconds from routeSoundSeconds, and both are taken
  // off the departure time at 30 ticks a second: 39000 - 600 - 360 = 38040.
  f.st.routeSoundSeconds = {12, 20};
  moveToStation(f.session, 1);
  EXPECT_EQ(f.st.clockTicks, 39000 - 30 * 20 - 30 * 12);
}

TEST(moveToStation, ClockIsInterpolatedBetweenTwoTimedStations) {
  MoveFixture f;
  f.st.route.stations[1].deptime = 0;  // between 東 (36000 at 0 m) and 南 (45000 at 3000 m)
  f.st.route.stations[1].position = 100000;
  moveToStation(f.session, 1);
  // At 100000 cm, station 1 is a third of the way from 東 (0 cm, 36000) to 南 (300000 cm, 45000):
  // 36000 + 9000 / 3 = 39000.
  EXPECT_EQ(f.st.clockTicks, 39000);
  // The preceding train's delay at this record is added.
  MoveFixture g;
  g.st.route.stations[1].deptime = 0;
  g.st.route.precedingTrains.add(PrecedingTrain{});
  PrecedingTrain delayed;
  delayed.ptDelay = 450;
  g.st.route.precedingTrains.add(delayed);
  moveToStation(g.session, 1);
  // The second record's delay of 450 is added: 39000 + 450.
  EXPECT_EQ(g.st.clockTicks, 39450);
}

TEST(moveToStation, WithNothingToInterpolateTheClockKeepsItsValue) {
  // Neighbours with a time at one position, and a route with no time at all.
  MoveFixture f;
  f.st.route.stations[1].deptime = 0;
  // With 南 moved to 0 cm, both neighbours stand at one position, so there is no span to divide and
  // the clock keeps 12345.
  f.st.route.stations[3].position = 0;
  f.st.clockTicks = 12345;
  moveToStation(f.session, 1);
  EXPECT_EQ(f.st.clockTicks, 12345);
  MoveFixture g;
  // With no station timed, even a move to the pass station 2 leaves the clock at 777.
  for (auto& s : g.st.route.stations) s.deptime = 0;
  g.st.clockTicks = 777;
  moveToStation(g.session, 2);
  EXPECT_EQ(g.st.clockTicks, 777);
}

TEST(moveToStation, TheFirstStationWithoutATimeInterpolatesFromZero) {
  MoveFixture f;
  f.st.route.stations[0].deptime = 0;
  f.st.route.stations[0].position = 0;
  f.st.route.stations[1].deptime = 0;
  // p = 0 (deptime 0 at 0 cm), n = 南 (45000 at 300000 cm): 100000 cm -> 15000.
  moveToStation(f.session, 1);
  EXPECT_EQ(f.st.clockTicks, 15000);
}

TEST(moveToStation, ThePrecedingTrainStandsWhereItsTimetableHasItAtTheNewClock) {
  MoveFixture f;
  auto pt = [](int station, int departure) {
    PrecedingTrain p;
    p.ptStation = station;
    p.ptDeparture = departure;
    return p;
  };
  // The departures at stations 0, 1 and 3 are 30000, 38000 and 41000; 南 starts at frame 900, so
  // its tail is 910.
  f.st.route.precedingTrains.add(pt(0, 30000));
  f.st.route.precedingTrains.add(pt(1, 38000));
  f.st.route.precedingTrains.add(pt(3, 41000));
  moveToStation(f.session, 1);               // clock 39000: between records 1 and 2
  EXPECT_EQ(f.st.precedingTrainFrame, 910);  // tail of 南
}

TEST(moveToStation, ALooseOneManTrainDoesNotCountAsStopped) {
  MoveFixture f;
  f.st.route.oneMan = 1;
  f.st.text(kBoardingText) = "4両";
  // With oneMan set, station 1 is not marked stopped after the move, and the boarding text is
  // cleared.
  moveToStation(f.session, 1);
  EXPECT_EQ(f.st.stationStopped[1], 0);
  EXPECT_TRUE(f.st.text(kBoardingText).empty());
}

TEST(moveToStation, AtMostElevenCrossingsQueue) {
  MoveFixture f;
  // Fourteen crossings all span frame 300, more than the queue takes; entry 10, the eleventh,
  // holds route index 10.
  for (int i = 0; i < 14; ++i) {
    Crossing c;
    c.enterFrame = 0;
    c.leaveFrame = 1000;
    f.st.route.crossings.add(c);
  }
  moveToStation(f.session, 1);
  EXPECT_EQ(f.st.crossingQueue[10], 10);
}

}  // namespace
}  // namespace rv
