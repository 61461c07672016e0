#include <gtest/gtest.h>

#include <cmath>

#include "dynamics_fixture.h"

namespace rv::test {
namespace {

TEST(Resistance, TenPerMilleRise) {
  // -9.8 x M x 1000 x 10 / sqrt(100 + 10^6) = -97.9951 x M newtons.
  EXPECT_NEAR(gradientForce(10, 1), -97.9951, 1e-4);
  EXPECT_NEAR(gradientForce(10, 300), -29398.53, 0.01);
  EXPECT_NEAR(gradientForce(-10, 300), 29398.53, 0.01);
}

TEST(Resistance, NoRunningResistanceBelowOneTenthKmh) {
  DynamicsFixture f;
  f.st.brakeNotch = f.st.brakeHandle = 0;
  f.st.speedKmh = 0.05;
  f.pass();
  EXPECT_EQ(f.st.resistanceForce.raw(), 0);
  f.st.speedKmh = 0.2;
  f.pass();
  EXPECT_LT(f.st.resistanceForce, 0);
}

TEST(Motion, BrakedTrainAtRestStaysOnAGradient) {
  DynamicsFixture f;
  f.st.brakeHandle = f.st.brakeNotch = -8;
  f.st.bcTrailer = 440.0;
  f.st.bcMotor = 440.0;
  f.st.gradientPermil = 25.0;
  f.passes(50);
  EXPECT_EQ(f.st.speedKmh, 0.0);
  EXPECT_EQ(f.st.positionCm, 0.0);
}

TEST(Motion, BrakingStopsExactlyAtZero) {
  DynamicsFixture f;
  f.st.brakeHandle = f.st.brakeNotch = f.st.sapNotch = -7;
  f.st.bcTrailer = 380.0;
  f.st.bcMotor = 380.0;
  f.st.mrPressure = 800.0;
  f.st.speedKmh = 0.3;
  f.passes(100);
  EXPECT_EQ(f.st.speedKmh, 0.0);  // neither reversing nor creeping
}

TEST(Traction, GuardsOfTheTractiveEffort) {
  struct Case {
    int doorLock;
    flag doorsNotClosed;
    double speed;
    bool traction;
  } cases[] = {
      {0, 1, 10, true},     // doors ignored
      {1, 1, 10, false},    // doors not closed
      {1, 0, 10, true},     //
      {2, 0, 10, false},    // never
      {0, 0, 120, false},   // at maxSpeed
      {0, 0, 119.9, true},  //
  };
  for (const Case& c : cases) {
    DynamicsFixture f;
    f.st.veh.doorLock = static_cast<DoorLock>(c.doorLock);
    f.st.doorsNotClosed = c.doorsNotClosed;
    f.st.speedKmh = c.speed;
    f.st.brakeHandle = f.st.brakeNotch = 0;
    f.st.powerHandle = f.st.powerNotch = 4;
    f.pass();
    EXPECT_EQ(f.st.tractionForceCopy > 0, c.traction)
        << "doorLock " << c.doorLock << ", " << c.speed << " km/h";
  }
}

TEST(Traction, RunningBackwardsIsNotLimitedAndStaysFinite) {
  // Above speed2 the characteristic range divides by the rounded speed: running backwards it
  // gives the same magnitude as forwards.
  // The rows: accel1 2.5 km/h/s at speed1 30, constant power to speed2 60, exponent 1.5 beyond:
  // 300 t x 1000 x 2.5 x 30 / 60 x (60 / v)^1.5 / 3.6 newtons.
  struct Case {
    double speed, force;
  } cases[] = {{70, 82662.5089}, {-70, 82662.5089}, {-130, 32661.8375}};
  for (const Case& c : cases) {
    DynamicsFixture f;
    f.st.brakeHandle = 0;
    f.st.powerNotch = 4;
    f.st.speedKmh = c.speed;
    EXPECT_NEAR(notchTableForce(f.st), c.force, 1e-3) << c.speed;
  }
  DynamicsFixture f;
  f.st.powerNotch = 1;
  f.st.speedKmh = 0.4;
  f.st.veh.notches[0].speed1 = 0;  // a zero-length first range: the characteristic range
  f.st.veh.notches[0].speed2 = 0;
  EXPECT_EQ(notchTableForce(f.st), 0.0);  // rounds to 0 km/h: no force, no NaN
}

TEST(Motion, MissingMassesAndPressuresLeaveTheStateFinite) {
  DynamicsFixture f;
  auto& v = f.st.veh;
  v.tonsBase = 0.0;
  v.mtBase = 0.0;
  v.ttBase = 0.0;
  v.ebPressBase = 0;
  v.notches[0] = NotchRow{3.0, 2.5, 0, 0, 1.5, 0};
  f.st.brakeHandle = f.st.brakeNotch = 0;
  f.st.powerHandle = f.st.powerNotch = 1;
  f.st.speedKmh = -40;
  f.st.bcTrailer = 100.0;
  f.passes(20);
  for (double x : {f.st.speedKmh, f.st.positionCm, f.st.predictedSpeed.toReal(), f.st.tractionAccel,
                   f.st.netAccel, f.st.bodyPitch, f.st.pitchAccelPrev}) {
    EXPECT_TRUE(std::isfinite(x));
  }
  EXPECT_EQ(f.st.brakeForce.raw(), 0);
}

TEST(IdlePass, LongFrameCountsAsTwentyMilliseconds) {
  DynamicsFixture f;
  f.pass(1500);
  EXPECT_EQ(f.st.frameMs, 20.0);
  EXPECT_EQ(f.st.stepsPerSecond, 50);
  f.pass(0);
  EXPECT_EQ(f.st.frameMs, 1.0);
}

TEST(SpeedProfile, ResynchronisesOnRowBoundaries) {
  struct Case {
    int fromRow, frame;
    double expectedCm;
  } cases[] = {
      {0, 150, 10000},  // forwards into row 1: its start
      {1, 50, 10000},   // backwards into row 0: its end, not 0
      {2, 150, 20000},  // backwards into row 1: its end
  };
  for (const Case& c : cases) {
    DynamicsFixture f;
    f.st.route.speedUnits.add({0, 100, 36, 36, 10000});
    f.st.route.speedUnits.add({100, 200, 36, 36, 20000});
    f.st.route.speedUnits.add({200, 300, 36, 36, 30000});
    f.st.speedUnitIndex = c.fromRow;
    f.st.videoFrame = c.frame;
    f.st.positionCm = 12345;
    f.pass();
    EXPECT_NEAR(f.st.positionCm, c.expectedCm, 1e-9) << "from row " << c.fromRow;
  }
}

TEST(LoadCompensation, UsesTheRowBeforeTheNextStop) {
  DynamicsFixture f;
  f.st.veh.tonsPerLoad = 1.2;
  f.st.veh.ebPressPerLoad = 0.6;
  StationData a, b;
  a.percent = 50;
  b.percent = 150;
  f.st.route.stations.add(a);
  f.st.route.stations.add(b);
  f.st.nextStation = 1;
  applyLoadCompensation(f.st);
  EXPECT_EQ(f.st.loadedMass.toReal(), 360.0);  // Round(50 x 1.2 + 300)
  EXPECT_EQ(f.st.ebPressMax, 470);
  f.st.nextStation = 0;
  applyLoadCompensation(f.st);
  EXPECT_EQ(f.st.loadedMass.toReal(), 300.0);
  EXPECT_EQ(f.st.ebPressMax, 440);
}

}  // namespace
}  // namespace rv::test

namespace rv::test {
namespace {

TEST(LineEnds, TheEndOfTheLineIsABufferStop) {
  DynamicsFixture f;
  f.st.route.speedUnits.add({0, 300, 36.0, 36.0, 5000});
  f.st.route.speedUnits.add({300, 900, 36.0, 36.0, 25000});
  f.st.speedKmh = 112;
  f.st.powerHandle = f.st.powerNotch = 4;
  f.st.videoFrame = 880;
  f.pass();
  EXPECT_GT(f.st.speedKmh, 100);  // short of the end: runs on
  f.st.videoFrame = 903;          // the picture ran past the last frame
  f.pass();
  EXPECT_EQ(f.st.speedKmh, 0);
  EXPECT_EQ(f.st.videoFrame, 900);
  EXPECT_EQ(f.st.positionCm, 25000);
  EXPECT_EQ(f.st.lineEndReached, 1);
  // The tick applies the emergency brake and tells the driver, once.
  f.session.runTick();
  f.session.runTick();
  EXPECT_EQ(f.st.brakeHandle, -f.st.veh.brakeNotchCount);
  EXPECT_EQ(f.st.powerHandle, 0);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0], "線路の終端に達しました。非常ブレーキをかけました。");
  f.passes(50);
  EXPECT_EQ(f.st.speedKmh, 0);
  EXPECT_EQ(f.st.videoFrame, 900);
}

TEST(LineEnds, RollingBackStopsWhereTheVideoBegins) {
  DynamicsFixture f;
  f.st.route.speedUnits.add({100, 300, 36.0, 36.0, 5000});
  f.st.speedKmh = -3;
  f.st.videoFrame = 99;
  f.pass();
  EXPECT_EQ(f.st.speedKmh, 0);
  EXPECT_EQ(f.st.videoFrame, 100);
  EXPECT_EQ(f.st.lineEndReached, 0);  // no emergency, no message
  f.session.runTick();
  EXPECT_TRUE(f.ui.messages.empty());
}

}  // namespace
}  // namespace rv::test
