/*
 * Tests saving the run to numbered slots and restoring it: the one-line text of a saved state, the
 * titles and menu captions drawn from the store, what a restore resets and derives, and the checks
 * that refuse a damaged or out-of-range line without touching the run. SaveFixture builds a
 * four-station line with one pass station and a single speed-profile row over 1200 frames, and
 * at() places the train. saveToSlot and restoreFromSlot go through the session and report to its
 * UI messages, while describeSaveSlots reads only the store.
 */
#include "run/saved_states.h"

#include <gtest/gtest.h>

#include "route/run_report.h"
#include "session_fixture.h"

namespace rv {
namespace {

// Builds a station from the four fields these tests vary: name, kind, starting frame and position
// in cm.
StationData station(const char* name, StationKind kind, int startFrame, int positionCm) {
  StationData s;
  s.Name = name;
  s.trntype = kind;
  s.Start = startFrame;
  s.position = positionCm;
  return s;
}

// A line of four stations (the third passed) over 1200 frames of film; an 8-step brake.
struct SaveFixture : test::SessionFixture {
  SaveFixture() {
    auto& r = st.route;
    r.lineName = "試験線";
    r.lineName2 = "試験線上り";
    st.routeFileName = "line_fixture.dat";
    r.stations.add(station("東", StationKind::Stop, 100, 10000));
    r.stations.add(station("中", StationKind::Stop, 400, 100000));
    r.stations.add(station("通過", StationKind::Pass, 700, 200000));
    r.stations.add(station("西", StationKind::Stop, 1100, 300000));
    SpeedUnit u;
    u.fromFrame = 0;
    u.toFrame = 1200;
    u.fromSpeed = 30;
    u.toSpeed = 90;
    u.endPosition = 360000;  // the end of the line
    r.speedUnits.add(u);
    st.veh.brakeNotchCount = 8;
  }
  // The train at a place of the line, running or standing.
  void at(double positionCm, int frame, double speed, int clock) {
    // Only the position, frame, speed and clock are set; the current station and the
    // preceding-train frame stay as each test leaves them.
    st.positionCm = positionCm;
    st.videoFrame = frame;
    st.speedKmh = speed;
    st.clockTicks = clock;
  }
  // Returns an empty string when nothing was shown, so tests can compare without indexing an empty
  // vector.
  std::string lastMessage() const { return ui.messages.empty() ? "" : ui.messages.back(); }
};

TEST(SavedState, LineAndTitleNameTheStretchOfLine) {
  SaveFixture f;
  f.st.currentStation = 1;
  f.st.precedingTrainFrame = 812;
  f.at(150000.5, 550, 45.5, 40000);
  // The line holds the route file, current station, speed rounded to whole km/h, video frame,
  // clock, position rounded to whole cm and preceding-train frame; with halves going to even, 45.5
  // becomes 46 and 150000.5 becomes 150000.
  EXPECT_EQ(savedStateLine(f.st), "line_fixture.dat,1,46,550,40000,150000,812");
  // The title is the second line name followed by the station behind the train and the next one;
  // at 150000 cm the train is past 中 (100000) and before 通過 (200000), and the pass station is
  // named like any other.
  EXPECT_EQ(savedStateTitle(f.st), "試験線上り（中～通過）");
  f.at(150001.5, 550, 44.5, 40000);  // halves to even
  EXPECT_EQ(savedStateLine(f.st), "line_fixture.dat,1,44,550,40000,150002,812");
  f.at(300000, 1100, 0, 40000);  // at the last station: no second name
  EXPECT_EQ(savedStateTitle(f.st), "試験線上り（西～）");
  // Before the first station (10000 cm) the title is empty, yet the line is still written; -3.5
  // rounds to -4.
  f.at(9999, 99, -3.5, 40000);  // before the first station; running backwards
  EXPECT_EQ(savedStateTitle(f.st), "");
  EXPECT_EQ(savedStateLine(f.st), "line_fixture.dat,1,-4,99,40000,9999,812");
}

TEST(SavedState, RestoringPutsTheTrainBackAndClearsTheRun) {
  SaveFixture f;
  f.st.currentStation = 1;
  f.at(150000, 550, 45.5, 40000);
  // Saved running at 45.5 km/h, which the restore brings back as 46.
  saveToSlot(f.session, 2);
  EXPECT_EQ(f.lastMessage(), "運転状態を保存しました");

  // Drive on: everything moves.
  f.at(250000, 900, 70, 43000);
  f.st.currentStation = 2;
  f.st.powerHandle = f.st.powerNotch = 3;
  f.st.stationArrivedFlag.assign(4, 1);
  f.st.doorsNotClosed = 1;
  f.mixer.load(3, "x.wav");
  f.mixer.loopPlay(3);
  f.run([&] { restoreFromSlot(f.session, 2); });
  EXPECT_EQ(f.st.positionCm, 150000);
  EXPECT_EQ(f.st.speedKmh, 46);
  EXPECT_EQ(f.st.videoFrame, 550);
  EXPECT_EQ(f.st.decodedFrame, 549);
  EXPECT_EQ(f.st.clockTicks, 40000);
  EXPECT_EQ(f.st.currentStation, 1);
  EXPECT_EQ(f.st.powerHandle, 0);
  EXPECT_EQ(f.st.brakeHandle, 0);  // running on: brakes released
  EXPECT_EQ(f.st.stationArrivedFlag, std::vector<flag>(4, 0));
  EXPECT_EQ(f.st.doorsNotClosed, 0);
  // The looping sound on channel 3 is stopped by the restore.
  EXPECT_EQ(f.mixer.status(3), 0);
  // The next stop passes over the pass station.
  EXPECT_EQ(f.st.nextStation, 3);
  EXPECT_EQ(f.st.stopTargetCm, 300000);
  // The remaining distance is the stop target less the position: 300000 - 150000.
  EXPECT_EQ(f.st.remainingCm, 150000);
  // The film speed of the frame's profile row: 30 + 60 / 1200 * 550 = 57.5 -> 58.
  EXPECT_EQ(f.st.filmSpeedKmh, 58);
  EXPECT_EQ(f.st.speedUnitIndex, 0);
  EXPECT_EQ(f.st.manualAnnounceIndex, 3);  // one stop before station 1
}

TEST(SavedState, RestoringAStandingTrainSetsTheLastServicePosition) {
  SaveFixture f;
  f.at(100000, 400, 0.3, 39000);  // stores speed 0
  saveToSlot(f.session, 1);
  f.at(120000, 450, 30, 39500);
  restoreFromSlot(f.session, 1);
  EXPECT_EQ(f.st.speedKmh, 0);
  // A train restored standing gets brake -7 on the handle, the notch and the sap notch.
  EXPECT_EQ(f.st.brakeHandle, -7);
  EXPECT_EQ(f.st.brakeNotch, -7);
  EXPECT_EQ(f.st.sapNotch, -7);
}

// The run report counts the stops the driver made: a train put back at a station is not a stop
// there, and an overrun at that station may be offered again.
TEST(SavedState, ATrainRestoredAtAStationHasNotStoppedThereInTheRunReport) {
  SaveFixture f;
  f.at(100000, 400, 0, 39000);
  saveToSlot(f.session, 1);
  // At 60 km/h the report sees the train running, so the restore below turns a running train into
  // one standing at 中.
  f.at(180000, 650, 60, 40000);
  updateRunReport(f.st);
  ASSERT_FALSE(f.st.report.standing);
  f.st.overrunStation = 1;
  f.st.overrunOffered = 1;
  restoreFromSlot(f.session, 1);
  updateRunReport(f.st);
  // The standing, restored train is not counted as a stop, and the offered overrun is withdrawn.
  EXPECT_TRUE(f.st.report.stops.empty());
  EXPECT_EQ(f.st.overrunStation, -1);
  EXPECT_EQ(f.st.overrunOffered, 0);
  // Driven off and back to the stop, it is one.
  f.at(100500, 402, 5, 39100);
  updateRunReport(f.st);
  f.at(100600, 402, 0, 39200);
  updateRunReport(f.st);
  ASSERT_EQ(f.st.report.stops.size(), 1u);
  EXPECT_EQ(f.st.report.stops[0].stopErrorCm, 600);
}

TEST(SavedState, MenuCaptionsFollowTheStoredSlots) {
  SaveFixture f;
  f.at(150000, 550, 0, 40000);
  saveToSlot(f.session, 2);
  // Slot n appears at index n - 1, so slot 2 fills index 1 and leaves indices 0 and 2 without
  // data.
  SlotMenu m = describeSaveSlots(f.store);
  EXPECT_EQ(m.loadCaption[0], "No Data");
  EXPECT_FALSE(m.loadEnabled[0]);
  EXPECT_EQ(m.loadCaption[1], "試験線上り（中～通過）");
  EXPECT_TRUE(m.loadEnabled[1]);
  EXPECT_EQ(m.saveCaption[0], "No Data");
  EXPECT_EQ(m.saveCaption[1], "試験線上り（中～通過）");
  EXPECT_FALSE(m.loadEnabled[2]);
}

TEST(SavedState, ASlotSavedBeforeTheFirstStationStaysRestorable) {
  SaveFixture f;
  f.at(5000, 50, 20, 35000);
  // Saved at 5000 cm, before the first station, the slot has no title, so its caption falls back
  // to the route file name while loading stays enabled.
  saveToSlot(f.session, 3);
  SlotMenu m = describeSaveSlots(f.store);
  EXPECT_TRUE(m.loadEnabled[2]);
  EXPECT_EQ(m.loadCaption[2], "line_fixture.dat");
  f.at(90000, 380, 0, 38000);
  restoreFromSlot(f.session, 3);
  EXPECT_EQ(f.st.positionCm, 5000);
  EXPECT_EQ(f.st.nextStation, 1);  // the first station after station 0
}

TEST(SavedState, AFailedWriteIsReportedAsAFailure) {
  SaveFixture f;
  f.store.failWrites = true;
  // With writes refused, exactly one message appears, and it is the failure text rather than the
  // success text.
  saveToSlot(f.session, 1);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_NE(f.lastMessage(), "運転状態を保存しました");
  EXPECT_EQ(f.lastMessage().rfind("運転状態を保存できませんでした", 0), 0u);
}

// Every refused restore leaves the run as it was.
TEST(SavedState, RefusedRestoresChangeNothing) {
  struct Case {
    const char* what;
    const char* line;  // nullptr: the slot is empty
    const char* message;
  };
  // A nullptr message only requires that one message is shown; a given message must match exactly.
  // The range message lists each value out of range in the order station, frame, speed, position,
  // clock. 2592000 ticks is one day at 30 ticks a second, and 77760000 is thirty days.
  const Case cases[] = {
      {"empty slot", nullptr, "運転状態が保存されていません"},
      {"other route", "line_other.dat,1,0,400,39000,100000,0",
       "運転状態を保存したダイヤではありません"},
      {"station outside the route", "line_fixture.dat,4,0,400,39000,100000,0", nullptr},
      {"negative station", "line_fixture.dat,-1,0,400,39000,100000,0", nullptr},
      {"frame beyond the line", "line_fixture.dat,1,0,1201,39000,100000,0", nullptr},
      {"negative frame", "line_fixture.dat,1,0,-5,39000,100000,0", nullptr},
      {"not a number", "line_fixture.dat,1,fast,400,39000,100000,0", nullptr},
      {"a number beyond 32 bits", "line_fixture.dat,1,0,400,99999999999,100000,0", nullptr},
      // Values a run cannot have saved, as a hand edit gives them.
      {"a speed of 2e9 km/h", "line_fixture.dat,1,2000000000,400,39000,100000,0",
       "保存された運転状態はこの路線の範囲外です（速度 2000000000 km/h）"},
      {"a speed of -2e9 km/h", "line_fixture.dat,1,-2000000000,400,39000,100000,0",
       "保存された運転状態はこの路線の範囲外です（速度 -2000000000 km/h）"},
      {"1001 km/h", "line_fixture.dat,1,1001,400,39000,100000,0", nullptr},
      {"a position of -2e9 cm", "line_fixture.dat,1,0,400,39000,-2000000000,0",
       "保存された運転状態はこの路線の範囲外です（位置 -2000000000 cm）"},
      {"10 m and 1 cm before the line", "line_fixture.dat,1,0,400,39000,-1001,0", nullptr},
      {"10 m and 1 cm beyond its end", "line_fixture.dat,1,0,400,39000,361001,0", nullptr},
      {"the clock at its maximum", "line_fixture.dat,1,0,400,2147483647,100000,0",
       "保存された運転状態はこの路線の範囲外です（時刻 2147483647）"},
      {"the clock a day and a tick before midnight", "line_fixture.dat,1,0,400,-2592001,100000,0",
       nullptr},
      {"the clock beyond 30 days", "line_fixture.dat,1,0,400,77760001,100000,0", nullptr},
      {"all of them", "line_fixture.dat,9,5000,-1,-2592001,-5000,0",
       "保存された運転状態はこの路線の範囲外です（駅 9、フレーム -1、速度 5000 km/h、位置 -5000 "
       "cm、時刻 -2592001）"},
  };
  // Each case uses a fresh fixture and writes slot 1 only when it has a line. The train stands at
  // 120000 cm, frame 450, 30 km/h with power 2, the values a refused restore must leave.
  for (const auto& c : cases) {
    SaveFixture f;
    if (c.line) f.store.set(kOptionsKey, "Save1", std::string(c.line));
    f.at(120000, 450, 30, 39500);
    f.st.powerHandle = 2;
    restoreFromSlot(f.session, 1);
    ASSERT_EQ(f.ui.messages.size(), 1u) << c.what;
    if (c.message) {
      EXPECT_EQ(f.lastMessage(), c.message) << c.what;
    }
    EXPECT_EQ(f.st.positionCm, 120000) << c.what;
    EXPECT_EQ(f.st.videoFrame, 450) << c.what;
    EXPECT_EQ(f.st.speedKmh, 30) << c.what;
    EXPECT_EQ(f.st.powerHandle, 2) << c.what;
  }
}

TEST(SavedState, ValuesAtTheEndsOfTheirRangesAreRestored) {
  struct Case {
    const char* line;
    double speed, position;
    int32_t clock;
  } cases[] = {
      {"line_fixture.dat,1,1000,400,39000,100000,0", 1000, 100000, 39000},
      {"line_fixture.dat,1,-1000,400,39000,100000,0", -1000, 100000, 39000},
      {"line_fixture.dat,1,0,400,39000,-1000,0", 0, -1000, 39000},
      {"line_fixture.dat,1,0,400,39000,361000,0", 0, 361000, 39000},
      {"line_fixture.dat,1,0,400,-2592000,100000,0", 0, 100000, -2592000},
      {"line_fixture.dat,1,0,400,77760000,100000,0", 0, 100000, 77760000},
  };
  // These are the accepted ends of each range: speed ±1000 km/h, position from 1000 cm before 0 to
  // 1000 cm past the 360000 cm end, and clock from -2592000 to 77760000. Each is one unit inside a
  // refused case above.
  for (const Case& c : cases) {
    SaveFixture f;
    f.store.set(kOptionsKey, "Save1", std::string(c.line));
    restoreFromSlot(f.session, 1);
    EXPECT_TRUE(f.ui.messages.empty()) << c.line << ": " << f.lastMessage();
    EXPECT_EQ(f.st.speedKmh, c.speed) << c.line;
    EXPECT_EQ(f.st.positionCm, c.position) << c.line;
    EXPECT_EQ(f.st.clockTicks, c.clock) << c.line;
  }
  // A vehicle faster than any film: its own maximum is the bound.
  SaveFixture f;
  // With a maxSpeed of 1200, the vehicle's maximum replaces 1000 as the speed bound.
  f.st.veh.maxSpeed = 1200;
  f.store.set(kOptionsKey, "Save1", std::string("line_fixture.dat,1,1200,400,39000,100000,0"));
  restoreFromSlot(f.session, 1);
  EXPECT_EQ(f.st.speedKmh, 1200);
}

TEST(SavedState, TheLastStationStaysTheTargetAtTheEndOfTheLine) {
  SaveFixture f;
  f.st.currentStation = 3;
  // At the last station (西, 300000 cm) there is no further station, so the restore keeps 西 as both
  // the next station and the stop target.
  f.at(300000, 1100, 0, 50000);
  saveToSlot(f.session, 1);
  restoreFromSlot(f.session, 1);
  EXPECT_EQ(f.st.nextStation, 3);
  EXPECT_EQ(f.st.stopTargetCm, 300000);
}

}  // namespace
}  // namespace rv
