/*
 * Tests the diesel railcar's engine, gearbox, traction and engine speed. DieselFixture replaces
 * the electric notch table with three engine-curve rows and rates, loads three drive sounds into
 * the mock mixer, and starts with lever 1, row 0 and the engine running. Tests call
 * engineStallCheck, engineStartStop, updateGearbox, dieselTraction and updateEngineSpeed directly,
 * one call or a counted loop at a time. Sounds are checked through the mixer's log, where "play 2"
 * is the fixture's engineStopSound.
 */
#include <gtest/gtest.h>

#include "dynamics/engine.h"
#include "dynamics_fixture.h"

namespace rv::test {
namespace {

// A diesel railcar with three gear rows: neutral, a torque-converter row and direct drive.
struct DieselFixture : DynamicsFixture {
  DieselFixture() {
    auto& v = st.veh;
    v.engineType = EngineType::DieselRailcar;
    v.notches.clear();
    v.gearType = GearType::Automatic;
    v.powerJerk = 5;
    v.engineCurves.add({0, 0, 0, 0, 0, 0});
    v.engineCurves.add({0, 20, 30, 4000, 3000, 2000});
    // Row 1's third value (30) is the speed above which the automatic lever rises, and row 2's
    // first value (25) is the speed below which it falls back, as BoundariesAreStrict shows.
    v.engineCurves.add({25, 60, 95, 2200, 1800, 900});
    v.engineRates.set(0, {30, 0});
    v.engineRates.set(1, {30, 3.0});
    // In direct drive the engine speed is road speed x the second rate plus the first: 50 x 1.0 +
    // 30 = 80.
    v.engineRates.set(2, {30, 1.0});
    v.engineStartSound = 1;
    v.engineStopSound = 2;
    for (int i = 0; i < 3; ++i) {
      v.driveSoundFiles.add("s.wav");
      mixer.load(i, "s.wav");
    }
    st.gearLever = 1;
    st.engineRow = 0;
    st.engineState = EngineState::Running;
    st.frameMs = 20;
  }
};

TEST(Engine, StallsWhenStartingInTopGear) {
  DieselFixture f;
  f.st.veh.gearType = GearType::Manual;
  f.st.gearLever = f.st.engineRow = 2;
  f.st.powerNotch = 2;
  // Starting in top gear with power on stalls the engine and also cuts the power notch to 0.
  f.run([&] { engineStallCheck(f.session); });
  EXPECT_EQ(f.st.engineState, EngineState::Stopped);
  EXPECT_EQ(f.st.powerNotch, 0);
  ASSERT_FALSE(f.mixer.log.empty());
  EXPECT_EQ(f.mixer.log.back(), "play 2");
}

TEST(Engine, StartKeyReleasedEarly) {
  DieselFixture f;
  f.st.engineState = EngineState::Stopped;
  f.st.engineSwitch = 1;
  // Thirty calls with the start key held are short of the 50 needed, so the engine is still
  // starting.
  for (int i = 0; i < 30; ++i) engineStartStop(f.session);
  EXPECT_EQ(f.st.engineState, EngineState::Starting);
  f.st.engineSwitch = 0;
  f.run([&] { engineStartStop(f.session); });
  EXPECT_EQ(f.st.engineState, EngineState::Stopped);
  ASSERT_FALSE(f.mixer.log.empty());
  EXPECT_EQ(f.mixer.log.back(), "play 2");
  // Held long enough it runs after 50 ticks.
  f.st.engineSwitch = 1;
  for (int i = 0; i < 51; ++i) engineStartStop(f.session);
  EXPECT_EQ(f.st.engineState, EngineState::Running);
}

TEST(Engine, StopKeyNeedsPowerOff) {
  DieselFixture f;
  f.st.powerHandle = 1;
  f.st.engineSwitch = 2;
  // The stop key is pressed while power is on and is ignored; holding it after power goes off does
  // nothing.
  for (int i = 0; i < 3; ++i) engineStartStop(f.session);
  f.st.powerHandle = 0;
  for (int i = 0; i < 60; ++i) engineStartStop(f.session);
  EXPECT_EQ(f.st.engineState, EngineState::Running);  // the key must be pressed again
}

TEST(Gearbox, AutomaticLeverClimbsSeveralRowsInOneTick) {
  DieselFixture f;
  f.st.gearLever = 0;
  f.st.speedKmh = 40;  // above gearSpeed2 of rows 0 and 1
  updateGearbox(f.session);
  EXPECT_EQ(f.st.gearLever, 2);
}

TEST(Gearbox, BoundariesAreStrict) {
  struct Case {
    int lever;
    double speed;
    int expected;
  } cases[] = {{1, 30, 1}, {1, 30.1, 2}, {2, 25, 2}, {2, 24.9, 1}};
  // The lever rises only when speed is strictly above 30 and falls only when strictly below 25, so
  // exactly 30 and 25 keep the lever where it is.
  for (const Case& c : cases) {
    DieselFixture f;
    f.st.gearLever = c.lever;
    f.st.speedKmh = c.speed;
    updateGearbox(f.session);
    EXPECT_EQ(f.st.gearLever, c.expected) << c.speed;
  }
}

TEST(Gearbox, BelowTenKmhDropsToTheFirstGearWithoutClutch) {
  DieselFixture f;
  // A fourth row is added so that engine row 3 exists; below 10 km/h the engaged row drops
  // straight to 1.
  f.st.veh.engineCurves.add({90, 100, 120, 500, 400, 300});
  f.st.engineRow = 3;
  f.st.gearLever = 1;
  f.st.powerNotch = 1;  // power stays on: no return to neutral
  f.st.speedKmh = 9.9;
  updateGearbox(f.session);
  EXPECT_EQ(f.st.engineRow, 1);
}

TEST(Gearbox, PowerEngagesTheLeverAndPowerOffReturnsToNeutral) {
  DieselFixture f;
  f.st.powerNotch = 1;
  updateGearbox(f.session);
  EXPECT_EQ(f.st.engineRow, 1);
  // Engaging on power leaves the clutch in, not out.
  EXPECT_EQ(f.st.clutchOut, 0);
  f.st.powerNotch = 0;
  updateGearbox(f.session);
  EXPECT_EQ(f.st.engineRow, 0);
}

TEST(DieselTraction, StandstillForcePerNotchAndJerkLimit) {
  DieselFixture f;
  f.st.engineRow = 1;
  // ((3000 - 4000) / 20 x 0 + 4000) x 9.8 / 4 = 9800 N per notch; two notches below powerJerk.
  f.st.powerNotch = 4;
  EXPECT_NEAR(dieselTraction(f.st), 2 * 9800, 1e-6);
  f.st.speedKmh = 10;  // above powerJerk: all four notches, (-50 x 10 + 4000) x 9.8 / 4
  EXPECT_NEAR(dieselTraction(f.st), 4 * 8575, 1e-6);
  f.st.veh.powerNotchCount = 0;  // no divisor: no force
  EXPECT_EQ(dieselTraction(f.st), 0.0);
}

TEST(EngineSpeed, ManualNeutralRevsFreelyToNinetyFive) {
  DieselFixture f;
  f.st.veh.gearType = GearType::Manual;
  f.st.gearLever = 0;
  f.st.powerNotch = 1;
  f.st.engineRpmShown = 30;
  // In manual neutral each call adds 0.5; from 30.5 it needs 129 more calls to reach 95, so 200
  // calls end clamped there.
  updateEngineSpeed(f.st);
  EXPECT_DOUBLE_EQ(f.st.engineRpmShown, 30.5);
  for (int i = 0; i < 200; ++i) updateEngineSpeed(f.st);
  EXPECT_DOUBLE_EQ(f.st.engineRpmShown, 95);
}

TEST(EngineSpeed, GearPastTheLastRowReadsNoTable) {
  DieselFixture f;
  f.st.speedKmh = 100;
  f.st.engineRow = 1;
  f.st.gearLever = 2;  // the last row: the lever rises past it while row 1 is engaged
  updateGearbox(f.session);
  EXPECT_EQ(f.st.gearLever, 3);
  f.st.engineRow = 3;
  f.st.powerNotch = 2;
  EXPECT_EQ(dieselTraction(f.st), 0.0);
  f.st.engineRpmShown = 60;
  updateEngineSpeed(f.st);
  EXPECT_EQ(f.st.engineRpmTarget, 0.0);
  EXPECT_EQ(f.st.engineRpmShown, 3.0);  // locked to the target, then held above 0 while running
}

TEST(EngineSpeed, TopGearIsLockedToTheRoad) {
  DieselFixture f;
  f.st.engineRow = 2;
  f.st.powerNotch = 1;
  f.st.speedKmh = 50;
  f.st.engineRpmShown = 40;
  updateEngineSpeed(f.st);
  EXPECT_DOUBLE_EQ(f.st.engineRpmShown, 80);  // 50 x 1.0 + 30
}

}  // namespace
}  // namespace rv::test
