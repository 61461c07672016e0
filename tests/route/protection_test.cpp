#include "route/protection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "route/route_tick.h"
#include "session_fixture.h"

namespace rv {
namespace {

using test::SessionFixture;

enum Sound { kBell = 1, kChime, kConfirm, kAtc, kEbRing, kSounds };

// A train with every protection sound and lamp, in a section with a 100 km/h maximum. Brake:
// electro-pneumatic with 8 positions (8 = emergency) unless a test says otherwise.
struct Train : SessionFixture {
  explicit Train(AtsType type = AtsType::WarningBell) {
    auto& v = st.veh;
    v.atsType = type;
    v.atsTime = 5;
    v.brakeType = BrakeType::ElectroPneumatic;
    v.brakeNotchCount = 8;
    v.soundAts1 = kBell;
    v.soundAts2 = kChime;
    v.soundAts3 = kConfirm;
    v.soundAtc = kAtc;
    v.soundEBring = kEbRing;
    for (int i = 0; i < kSounds; ++i) v.driveSoundFiles.add("v.wav");
    for (int c = 0; c < kSounds; ++c) {
      mixer.load(c, "w.wav");
      mixer.channel(c).lengthMs = 1000;
    }
    session.presentSounds();  // the sound desk reads the loaded channels
    for (int k : {0, 25, 45, 65, 120}) st.route.speedSignalTable.add(k);
    auto& sp = st.sprites;
    for (int* id : {&sp.lampAts1, &sp.lampAts2, &sp.lampAts3, &sp.lampAtsp1, &sp.lampAtsp2,
                    &sp.lampEB, &sp.lampYG, &sp.lampY, &sp.lampYY}) {
      *id = session.scene.addSprite(0, 0, 0, 0, 1, 1);
      session.scene.setVisible(*id, false);
    }
    displayFromScene();
    st.atsOn = 1;
    st.reverser = 1;
    st.sectionMaxSpeed = 100;
    clearPattern(st);
    st.brakeHandle = 0;
  }
  Cab cab() { return session.cab(); }
  bool playing(int channel) { return mixer.status(channel) != 0; }
  bool lit(int sprite) { return shown().visible(sprite); }
  // The rules run as the session runs them: see SessionFixture::run.
  void protection() {
    run([&] { updateTrainProtection(cab()); });
  }
  void vigilance() {
    run([&] { updateVigilanceDevice(cab()); });
  }
  bool confirm() {
    bool accepted = false;
    run([&] { accepted = atsConfirm(cab()); });
    return accepted;
  }
  // A stop signal at 100 000 cm as the only pattern target.
  void stopSignalAhead(double distanceCm) {
    SignalRow r;
    r.headKind = 4;
    r.aspect = 0;
    st.route.signals.add(r);
    st.route.patternTargets.push_back({100000, 10, 0, 0, 2});
    st.positionCm = 100000 - distanceCm;
  }
};

TEST(PatternScan, AStopSignalSetsItsPatternOnlyInsideABeaconWindow) {
  struct Case {
    double distanceCm;
    bool set;
  };
  const Case cases[] = {{2000, false}, {2100, true},  {2200, false},  {5100, true},
                        {5200, false}, {59999, true}, {60000, false}, {30000, false}};
  for (const Case& c : cases) {
    Train f(AtsType::Pattern);
    f.stopSignalAhead(c.distanceCm);
    f.st.speedKmh = 5;
    f.protection();
    EXPECT_EQ(f.st.patternSpeed, c.set ? 10 : 110) << c.distanceCm << " cm";
    EXPECT_EQ(f.st.patternSignal, c.set ? 0 : 999) << c.distanceCm << " cm";
    EXPECT_EQ(f.st.patternPosCm, c.set ? 100000 : 0) << c.distanceCm << " cm";
  }
}

TEST(PatternScan, NoScanRunningBackwardsOrWithProtectionOff) {
  for (int reverser : {0, -1}) {
    Train f(AtsType::Pattern);
    f.stopSignalAhead(2100);
    f.st.reverser = reverser;
    f.protection();
    EXPECT_EQ(f.st.patternSignal, 999);
  }
  Train f(AtsType::Pattern);
  f.stopSignalAhead(2100);
  f.st.atsOn = 0;
  f.protection();
  EXPECT_EQ(f.st.patternSignal, 999);
}

TEST(PatternScan, StationPatternUntilTheDoorsHaveClosedAndAStationOutsideTheTableIsNone) {
  Train f(AtsType::Pattern);
  f.st.route.stations.add(StationData{});
  f.st.stationDoorsClosed = {0};
  f.st.route.patternTargets.push_back({100000, 0, 0, 55, 3});  // no station 55: skipped
  f.st.route.patternTargets.push_back({100000, 0, 0, 0, 3});
  f.st.positionCm = 100000 - 5100;
  f.st.speedKmh = 30;
  f.protection();
  EXPECT_EQ(f.st.patternSpeed, 0);
  EXPECT_EQ(f.st.patternPosCm, 100000);
  EXPECT_EQ(f.st.patternQ, 5);  // the approach curve from 1 m: sqrt(25.2)
  f.st.stationDoorsClosed[0] = 1;
  f.protection();
  EXPECT_EQ(f.st.patternSpeed, 110);
  EXPECT_EQ(f.st.patternPosCm, 0);
  const auto& log = f.st.protectionLog;
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const auto& l) { return l.text == "停車駅パターン消去"; }),
            log.end());
}

// A station or a speed check clears only the pattern it set: a stop signal's pattern set at an
// earlier beacon survives a station whose doors have closed and a speed check just ahead, and
// nothing is logged tick after tick.
TEST(PatternScan, ClearingAtAStationOrASpeedCheckKeepsAnotherTargetsPattern) {
  struct Case {
    int kind;
    double distanceCm;  // from the train to the station or speed-check target
  };
  for (const Case& c : {Case{3, 3000}, Case{1, 300}}) {
    Train f(AtsType::Pattern);
    f.st.route.stations.add(StationData{});
    f.st.stationDoorsClosed = {1};
    f.st.route.patternTargets.push_back({100000, 40, 0, 0, c.kind});
    f.st.positionCm = 100000 - c.distanceCm;
    f.st.patternSpeed = 10;  // a stop signal 200 m further on
    f.st.patternPosCm = 100000 + 20000;
    f.st.patternSignal = 4;
    f.st.speedKmh = 8;
    for (int i = 0; i < 5; ++i) f.protection();
    EXPECT_EQ(f.st.patternSpeed, 10) << "kind " << c.kind;
    EXPECT_EQ(f.st.patternPosCm, 120000) << "kind " << c.kind;
    EXPECT_TRUE(f.st.protectionLog.empty()) << "kind " << c.kind;
  }
}

// D-P releases the pattern of a signal that clears at once; the line is logged when it
// releases, not on every later tick that finds nothing to release.
TEST(PatternScan, DpReleaseIsLoggedOnce) {
  Train f(AtsType::Pattern);
  f.st.veh.atsAlert = 2;
  f.stopSignalAhead(5100);
  f.st.speedKmh = 5;
  f.protection();
  ASSERT_EQ(f.st.patternSpeed, 10);
  f.st.route.signals[0].aspect = 2;
  for (int i = 0; i < 5; ++i) {
    f.st.positionCm += 10;
    f.protection();
  }
  EXPECT_EQ(f.st.patternSpeed, 110);
  const auto& log = f.st.protectionLog;
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const auto& l) { return l.text.starts_with("パターン消去"); }),
            1);
}

TEST(PatternCurve, WorkedFigures) {
  struct Case {
    int kind, target;
    double distanceCm;
    int p, q;
  };
  const Case cases[] = {
      {2, 10, 1000, 10, 0},  // within 1000 cm of a stop signal: the target speed
      {2, 10, 500, 10, 0},      {2, 10, 2000, 19, 0},  // sqrt(10 m x 25.2 + 100)
      {2, 10, 7000, 40, 19},                           // P from 60 m, Q from 10 m
      {2, 10, 60000, 110, 110},                        // limited to the section maximum + 10
      {3, 0, 5000, 35, -10},                           // station: Q = -10 at D <= 5000
      {3, 0, 100, 5, -10},      {3, 0, 5001, 36, 1},   // Q from 1 cm: 0.50 rounds away to 1
      {1, 45, 1000, 45, 45},
  };
  for (const Case& c : cases) {
    Train f(AtsType::Pattern);
    f.st.patternSpeed = c.target;
    f.st.patternPosCm = 200000;
    f.st.positionCm = 200000 - c.distanceCm;
    const PatternSpeeds s = patternCurve(f.st, c.kind, 120);
    EXPECT_EQ(s.p, c.p) << "kind " << c.kind << " at " << c.distanceCm;
    EXPECT_EQ(s.q, c.q) << "kind " << c.kind << " at " << c.distanceCm;
  }
  // No pattern, or one at the section maximum: no curve.
  Train f(AtsType::Pattern);
  EXPECT_EQ(patternCurve(f.st, 2, 120).p, 110);
  f.st.patternSpeed = 100;
  f.st.patternPosCm = 200000;
  EXPECT_EQ(patternCurve(f.st, 2, 120).p, 120);
}

TEST(PatternStates, TheDriverWhoIgnoresAStopPatternIsBrakedAndOnlyResetReleasesIt) {
  Train f(AtsType::Pattern);
  f.stopSignalAhead(2100);
  f.st.speedKmh = 60;
  f.protection();
  // 21 m before the signal at 60 km/h: over P = 19 with a 10 km/h target: the stop brake.
  EXPECT_EQ(f.st.patternState, PatternState::StopBrake);
  EXPECT_EQ(f.st.atsServiceMax, 1);
  EXPECT_TRUE(f.lit(f.st.sprites.lampAtsp2));
  EXPECT_EQ(f.st.brakeDelayPending, 1);
  // Standing: the brake stays until Reset with the brake applied.
  f.st.speedKmh = 0;
  f.st.positionCm = 99500;
  f.protection();
  EXPECT_EQ(f.st.atsServiceMax, 1);
  atsReset(f.cab());  // the brake handle is released: refused
  EXPECT_EQ(f.st.atsServiceMax, 1);
  f.st.brakeHandle = -7;
  atsReset(f.cab());
  EXPECT_EQ(f.st.atsServiceMax, 0);
  EXPECT_EQ(f.st.patternState, PatternState::None);
  // The pattern still guards the signal: creeping at 10 km/h is allowed, 12 is not.
  f.st.brakeHandle = 0;
  f.st.speedKmh = 9;
  f.protection();
  EXPECT_EQ(f.st.atsServiceMax, 0);
  f.st.speedKmh = 12;
  f.protection();
  EXPECT_EQ(f.st.atsServiceMax, 1);
}

TEST(PatternStates, ApproachLampAndReleaseForTheVariants) {
  // P variant: approaching the curve lights the approach lamp and sounds once.
  Train f(AtsType::Pattern);
  f.stopSignalAhead(28100);  // P = curve(271 m) = 83, Q = curve(221 m) = 75
  f.st.speedKmh = 76;
  f.protection();
  EXPECT_EQ(f.st.patternP, 83);
  EXPECT_EQ(f.st.patternQ, 75);
  EXPECT_EQ(f.st.patternState, PatternState::Approach);
  EXPECT_TRUE(f.lit(f.st.sprites.lampAtsp1));
  EXPECT_FALSE(f.lit(f.st.sprites.lampAtsp2));
  EXPECT_EQ(f.mixer.channel(kAtc).plays, 1);

  // PT variant: the emergency brake.
  Train pt(AtsType::Pattern);
  pt.st.veh.atsAlert = 1;
  pt.stopSignalAhead(2100);
  pt.st.speedKmh = 40;
  pt.protection();
  EXPECT_EQ(pt.st.atsEmergency, 1);

  // D-P: the service brake above 25 km/h, released when the speed falls 8 below P.
  Train dp(AtsType::Pattern);
  dp.st.veh.atsAlert = 2;
  dp.stopSignalAhead(8600);  // P = curve(76 m) = 45
  dp.st.speedKmh = 50;
  dp.protection();
  EXPECT_EQ(dp.st.patternState, PatternState::Brake);
  EXPECT_EQ(dp.st.atsServiceMax, 1);
  EXPECT_EQ(dp.st.atsEmergency, 0);
  dp.st.speedKmh = 36;
  dp.protection();
  EXPECT_EQ(dp.st.patternState, PatternState::None);
  EXPECT_EQ(dp.st.atsServiceMax, 0);
}

TEST(PatternStates, PassingAStopSignalBrakesAtOnce) {
  for (AtsType type : {AtsType::WarningBell, AtsType::Pattern}) {
    Train f(type);
    f.st.signalSpeed = 0;
    f.st.speedKmh = 30;
    f.protection();
    EXPECT_EQ(f.st.atsEmergency, 1);
    if (type == AtsType::Pattern) {
      EXPECT_EQ(f.st.patternState, PatternState::StopBrake);
    }
  }
}

// The pattern states work for every protection system: with the bell or cab signalling, P and Q
// stay at the clear aspect's speed (120) and no pattern is active (110 in a 100 km/h section).
TEST(PatternStates, BellAndCabSignalTrainsAboveBothPAndThePatternSpeedAreBraked) {
  for (AtsType type : {AtsType::WarningBell, AtsType::CabSignal}) {
    Train f(type);
    const char* name = type == AtsType::WarningBell ? "bell" : "cab signalling";
    f.st.speedKmh = 114;  // below P - 5
    f.protection();
    EXPECT_EQ(f.st.patternState, PatternState::None) << name;
    f.st.speedKmh = 116;  // within 5 of P: approach
    f.protection();
    EXPECT_EQ(f.st.patternState, PatternState::Approach) << name;
    EXPECT_EQ(f.st.patternP, 120) << name;
    EXPECT_TRUE(f.lit(f.st.sprites.lampAtsp1)) << name;
    f.st.speedKmh = 121;  // above P and the no-pattern speed
    f.protection();
    EXPECT_EQ(f.st.patternState, PatternState::Brake) << name;
    EXPECT_EQ(f.st.atsServiceMax, 1) << name;
    EXPECT_EQ(f.st.brakeDelayPending, 1) << name;
    f.st.speedKmh = 99;  // 10 below the pattern speed: released
    f.protection();
    EXPECT_EQ(f.st.patternState, PatternState::None) << name;
    EXPECT_EQ(f.st.atsServiceMax, 0) << name;
  }
}

// A speed table without a clear aspect (fewer than five entries) starts P and Q at no pattern:
// a standing bell train is not "approaching" anything.
TEST(PatternStates, AShortSpeedTableStartsAtNoPattern) {
  Train f;
  f.st.route.speedSignalTable = {};
  for (int k : {0, 45, 90}) f.st.route.speedSignalTable.add(k);
  f.protection();
  EXPECT_EQ(f.st.patternP, 110);
  EXPECT_EQ(f.st.patternState, PatternState::None);
  EXPECT_TRUE(f.st.protectionLog.empty());
}

TEST(PatternCurve, PAndQStartFromTheClearSpeedEveryTickAlsoWithProtectionOff) {
  Train f(AtsType::Pattern);
  f.stopSignalAhead(28100);
  f.protection();
  EXPECT_EQ(f.st.patternP, 83);
  setProtectionOn(f.cab(), false);
  f.protection();
  EXPECT_EQ(f.st.patternP, 120);
  EXPECT_EQ(f.st.patternQ, 120);
}

TEST(Bell, RingsAtTheAlarmPointAndBrakesAfterAtsTime) {
  Train f;
  f.st.signalSpeed = 998;
  f.st.speedKmh = 40;
  f.protection();
  EXPECT_EQ(f.st.atsAlarm, 1);
  EXPECT_TRUE(f.playing(kBell));
  EXPECT_TRUE(f.lit(f.st.sprites.lampAts2));
  for (int i = 1; i < 49; ++i) f.protection();
  EXPECT_EQ(f.st.atsEmergency, 0);  // 49 ticks
  f.protection();
  EXPECT_EQ(f.st.atsEmergency, 1);  // 50 ticks = 5 s
  EXPECT_EQ(f.st.powerNotch, 0);
}

TEST(Bell, AtsTimeZeroBrakesInTheSameTick) {
  Train f;
  f.st.veh.atsTime = 0;
  f.st.signalSpeed = 998;
  f.st.speedKmh = 40;
  f.protection();
  EXPECT_EQ(f.st.atsAlarm, 1);
  EXPECT_EQ(f.st.atsEmergency, 1);
}

TEST(Confirm, RefusedAtB1WithTheAutomaticBrakeAcceptedAtB2) {
  struct Case {
    BrakeType brakeType;
    int brakeHandle;
    bool accepted;
  };
  const Case cases[] = {{BrakeType::AutomaticAir, -1, false},
                        {BrakeType::AutomaticAir, -2, true},
                        {BrakeType::ElectroPneumatic, -1, true},
                        {BrakeType::AutomaticAir, 0, true}};  // nothing to confirm yet
  for (const Case& c : cases) {
    Train f;
    f.st.veh.brakeType = c.brakeType;
    f.st.veh.brakeNotchCount = 4;
    f.st.signalSpeed = 998;
    f.st.speedKmh = 30;
    f.protection();  // the bell rings
    ASSERT_EQ(f.st.atsAlarm, 1);
    f.st.brakeHandle = c.brakeHandle;
    EXPECT_EQ(f.confirm(), c.accepted) << c.brakeHandle;
    const bool confirmed = c.accepted && c.brakeHandle < 0;
    EXPECT_EQ(f.st.atsAlarm, confirmed ? 0 : 1) << c.brakeHandle;
    EXPECT_EQ(f.st.signalSpeed, confirmed ? 999 : 998) << c.brakeHandle;
    if (!confirmed) continue;
    // The chime follows in the next tick; confirming again silences it with the confirm sound.
    f.protection();
    EXPECT_FALSE(f.playing(kBell));
    EXPECT_TRUE(f.playing(kChime));
    EXPECT_TRUE(f.lit(f.st.sprites.lampAts3));
    f.st.signalSpeed = 999;
    f.confirm();
    EXPECT_FALSE(f.playing(kChime));
    EXPECT_TRUE(f.playing(kConfirm));
    // No emergency brake after the bell time.
    for (int i = 0; i < 60; ++i) f.protection();
    EXPECT_EQ(f.st.atsEmergency, 0);
  }
}

TEST(Reset, RefusedWhileMovingOrWithoutTheBrake) {
  struct Case {
    double speedKmh;
    int brakeHandle;
    bool emergency;
    bool released;
  };
  const Case cases[] = {
      {0.1, -8, true, false}, {-0.1, -8, true, false},
      {0.09, -8, true, true}, {0, -7, true, false},  // emergency needs the handle at EB
      {0, -1, false, true},                          // service brake: any brake position
      {0, 0, false, false},
  };
  for (const Case& c : cases) {
    Train f;
    f.st.speedKmh = c.speedKmh;
    f.st.brakeHandle = c.brakeHandle;
    (c.emergency ? f.st.atsEmergency : f.st.atsServiceMax) = 1;
    atsReset(f.cab());
    EXPECT_EQ(f.st.atsEmergency + f.st.atsServiceMax, c.released ? 0 : 1)
        << c.speedKmh << " km/h, brake " << c.brakeHandle;
    if (c.released) {
      EXPECT_EQ(f.st.signalSpeed, 999);
      EXPECT_EQ(f.st.atsChime, 1);
    }
  }
}

TEST(CabSignalling, BrakesAboveTheIndicationAndReleasesTheServiceBrakeBelowIt) {
  Train f(AtsType::CabSignal);
  f.st.veh.cabSignalCount = 3;
  f.st.veh.cabSignalTable.set(0, 0);
  f.st.veh.cabSignalTable.set(1, 45);
  f.st.veh.cabSignalTable.set(2, 75);
  f.st.signalShown.set(36);  // indication 1: 45 km/h
  f.st.speedKmh = 44.7;      // over 45 - 0.4
  f.protection();
  EXPECT_EQ(f.st.atsServiceMax, 1);
  EXPECT_EQ(f.st.atcBraking, 1);
  f.st.speedKmh = 44.5;
  f.protection();
  EXPECT_EQ(f.st.atsServiceMax, 0);
  EXPECT_EQ(f.st.atcBraking, 0);
  f.st.signalShown.set(35);  // stop indication: the emergency brake stays
  f.protection();
  EXPECT_EQ(f.st.atsEmergency, 1);
  f.st.speedKmh = 0;
  f.st.signalShown.set(37);
  f.protection();
  EXPECT_EQ(f.st.atsEmergency, 1);
}

TEST(SpeedChecks, PointCheckRingsWithTheTimerRunOutAndActsOnce) {
  Train f;
  f.st.route.speedChecks1.add({40, 45, 0, 0, 50000, false});
  f.st.positionCm = 49999;
  f.st.speedKmh = 60;
  updateSpeedChecks(f.cab());
  EXPECT_EQ(f.st.atsAlarm, 0);
  f.st.positionCm = 50000;
  updateSpeedChecks(f.cab());
  EXPECT_EQ(f.st.atsAlarm, 1);
  EXPECT_EQ(f.st.atsAlarmTicks, 50);
  f.protection();  // the next tick's bell timeout
  EXPECT_EQ(f.st.atsEmergency, 1);
  EXPECT_TRUE(f.st.route.speedChecks1[0].done);
}

TEST(SpeedChecks, PointCheckGuardedByASignalOnlyActsAtStopAndItsRowIsChecked) {
  Train f;
  SignalRow sig;
  sig.aspect = 3;
  f.st.route.signals.add(sig);
  f.st.route.signals.add(sig);
  f.st.route.speedChecks1.add({40, 45, 0, 1, 100, false});
  f.st.route.speedChecks1.add({40, 45, 0, 9999, 100, false});  // no such signal: none
  f.st.positionCm = 200;
  f.st.speedKmh = 60;
  updateSpeedChecks(f.cab());
  EXPECT_FALSE(f.st.route.speedChecks1[0].done);
  EXPECT_TRUE(f.st.route.speedChecks1[1].done);
  EXPECT_EQ(f.st.atsAlarm, 1);
}

TEST(SpeedChecks, SectionShowsItsLimitAndHidesAnIndicationTheTableLacks) {
  Train f;
  auto& v = f.st.veh;
  v.cabSignalImage.sprite = f.session.scene.addSprite(0, 0, 0, 0, 1, 1);
  v.cabSignalCount = 3;
  v.cabSignalTable.set(0, 0);
  v.cabSignalTable.set(1, 45);
  v.cabSignalTable.set(2, 75);
  f.st.route.speedChecks2.add({45, 0, 100, 200, 0});
  f.st.route.speedChecks2.add({55, 0, 300, 400, 0});  // 55 km/h is not in the table
  const int sprite = v.cabSignalImage.sprite;
  f.st.videoFrame = 150;
  f.st.speedKmh = 40;
  updateSpeedChecks(f.cab());
  EXPECT_TRUE(f.shown().visible(sprite));
  EXPECT_EQ(f.shown().pattern(sprite), 1);
  EXPECT_EQ(f.st.cabIndicatorShown, 2);
  EXPECT_EQ(f.st.atsAlarm, 0);
  f.st.speedKmh = 46;  // over the section's limit: the bell with the timer run out
  updateSpeedChecks(f.cab());
  EXPECT_EQ(f.st.atsAlarm, 1);
  f.st.videoFrame = 350;
  updateSpeedChecks(f.cab());
  EXPECT_FALSE(f.shown().visible(sprite));
  EXPECT_EQ(f.st.cabIndicatorShown, 0);
}

TEST(SpeedChecks, LimitSectionAndMaximumSpeedCheck) {
  Train f;
  f.st.route.speedChecks3.add({45, 0, 100, 200, 0});
  f.st.videoFrame = 150;
  f.st.speedKmh = 46;
  updateSpeedChecks(f.cab());
  EXPECT_EQ(f.st.atsServiceMax, 1);
  f.st.speedKmh = 44;
  updateSpeedChecks(f.cab());
  EXPECT_EQ(f.st.atsServiceMax, 0);
  f.st.videoFrame = 500;
  f.st.route.maxSpeedCheck = 2;
  f.st.speedKmh = 101;
  updateSpeedChecks(f.cab());
  EXPECT_EQ(f.st.atsEmergency, 1);
}

TEST(Vigilance, RingsFrom601TicksAndBrakesAt651) {
  Train f;
  f.st.veh.ebValue = 1;
  f.st.speedKmh = 50;
  for (int i = 0; i < 600; ++i) f.vigilance();
  EXPECT_FALSE(f.playing(kEbRing));
  f.vigilance();  // 601
  EXPECT_TRUE(f.playing(kEbRing));
  EXPECT_TRUE(f.lit(f.st.sprites.lampEB));
  for (int i = 601; i < 650; ++i) f.vigilance();
  EXPECT_EQ(f.st.ebDeviceEmergency, 0);
  f.vigilance();  // 651
  EXPECT_EQ(f.st.ebDeviceEmergency, 1);
  EXPECT_EQ(f.st.ebDeviceTicks, 0);
  EXPECT_EQ(f.st.powerDelayPending, 1);
  // The brake handle at EB releases it.
  f.st.brakeHandle = -8;
  f.vigilance();
  EXPECT_EQ(f.st.ebDeviceEmergency, 0);
  EXPECT_FALSE(f.playing(kEbRing));
}

TEST(Vigilance, StandingDoesNotCountAndAutomaticRunningSwitchesItOff) {
  Train f;
  f.st.veh.ebValue = 1;
  f.st.speedKmh = 1;
  for (int i = 0; i < 700; ++i) f.vigilance();
  EXPECT_EQ(f.st.ebDeviceTicks, 0);
  f.st.speedKmh = 50;
  f.st.autoRun = 1;
  for (int i = 0; i < 700; ++i) f.vigilance();
  EXPECT_EQ(f.st.ebDeviceEmergency, 0);
  EXPECT_EQ(f.st.veh.ebValue, 0);
}

TEST(RollBack, BrakesBelowMinus7KmhInTheDirectionOfTheReverser) {
  struct Case {
    int reverser;
    double speedKmh;
    bool brakes;
  };
  const Case cases[] = {{1, -7, false}, {1, -7.1, true}, {-1, 7.1, true}, {-1, -20, false}};
  for (const Case& c : cases) {
    Train f;
    f.st.veh.backValue = 1;
    f.st.reverser = c.reverser;
    f.st.speedKmh = c.speedKmh;
    updateRollBackProtection(f.cab());
    EXPECT_EQ(f.st.atsEmergency, c.brakes ? 1 : 0) << c.reverser << " " << c.speedKmh;
  }
  Train f;  // not fitted
  f.st.speedKmh = -20;
  updateRollBackProtection(f.cab());
  EXPECT_EQ(f.st.atsEmergency, 0);
}

TEST(ProtectionLog, KeepsItsLast1000Lines) {
  Train f;
  for (int i = 0; i < 2500; ++i) logProtection(f.st, "line " + std::to_string(i));
  EXPECT_EQ(f.st.protectionLog.size(), 1000u);
  EXPECT_EQ(f.st.protectionLog.front().text, "line 1500");
  EXPECT_EQ(f.st.protectionLog.back().text, "line 2499");
  EXPECT_EQ(f.st.protectionLogTotal, 2500);
}

TEST(ProtectionLog, StopSignalLineNamesTargetAndDistance) {
  Train f(AtsType::Pattern);
  f.stopSignalAhead(13150);
  f.protection();
  ASSERT_FALSE(f.st.protectionLog.empty());
  EXPECT_EQ(f.st.protectionLog.front().text, "停止信号0まで132m");  // 131.5 m, halves to even
}

// Every protection brake lights ATS動 ([Lamp_Ats2]) while it is in force, also on a pattern
// train whose bell never rings; the lamp goes dark again with the brake.
TEST(ProtectionBrakeLamp, LitWhileAnyProtectionBrakeIsInForce) {
  Train f(AtsType::Pattern);
  f.st.veh.backValue = 1;
  const int lamp = f.st.sprites.lampAts2;
  auto lampTick = [&] {
    f.protection();
    updateSpeedChecks(f.cab());
    updateRollBackProtection(f.cab());
    updateProtectionBrakeLamp(f.cab());
  };
  // A point speed check run through too fast: the emergency brake without a bell.
  SpeedCheck1 check;
  check.triggerSpeed = 70;
  check.checkCm = 1000;
  f.st.route.speedChecks1.add(check);
  f.st.positionCm = 1500;
  f.st.speedKmh = 80;
  lampTick();
  lampTick();
  ASSERT_EQ(f.st.atsEmergency, 1);
  EXPECT_TRUE(f.lit(lamp));
  f.st.speedKmh = 0;
  f.st.brakeHandle = -8;
  atsReset(f.cab());
  lampTick();
  EXPECT_FALSE(f.lit(lamp));
  // Rolling back against the reverser.
  f.st.brakeHandle = 0;
  f.st.speedKmh = -8;
  lampTick();
  ASSERT_EQ(f.st.atsEmergency, 1);
  EXPECT_TRUE(f.lit(lamp));
  // A service brake released without Reset takes the lamp with it.
  f.st.atsEmergency = 0;
  f.st.speedKmh = 0;
  f.st.atsServiceMax = 1;
  updateProtectionBrakeLamp(f.cab());
  EXPECT_TRUE(f.lit(lamp));
  f.st.atsServiceMax = 0;
  updateProtectionBrakeLamp(f.cab());
  EXPECT_FALSE(f.lit(lamp));
}

// With the bell the lamp belongs to the bell: a brake that ends while the bell still rings
// leaves it lit.
TEST(ProtectionBrakeLamp, TheRingingBellKeepsItsLamp) {
  Train f;
  const int lamp = f.st.sprites.lampAts2;
  f.st.atsServiceMax = 1;
  updateProtectionBrakeLamp(f.cab());
  EXPECT_TRUE(f.lit(lamp));
  f.st.atsServiceMax = 0;
  f.st.atsAlarm = 1;
  updateProtectionBrakeLamp(f.cab());
  EXPECT_TRUE(f.lit(lamp));
}

TEST(Switching, ProtectionOffSilencesEverything) {
  Train f;
  setProtectionOn(f.cab(), false);
  EXPECT_FALSE(f.lit(f.st.sprites.lampAts1));
  f.st.signalSpeed = 0;
  f.st.speedKmh = 40;
  f.protection();
  EXPECT_EQ(f.st.atsEmergency, 0);
  EXPECT_EQ(f.st.atsAlarm, 0);
  f.st.options.optAts = 1;
  setProtectionOn(f.cab(), true);
  EXPECT_EQ(f.st.atsOn, 1);
  EXPECT_EQ(f.st.options.optAts, 0);
  EXPECT_TRUE(f.lit(f.st.sprites.lampAts1));
}

}  // namespace
}  // namespace rv
