/*
 * Tests the brake model by setting fields of a fresh DynamicsFixture's state directly and then
 * making one call or a fixed run of calls to the brake update functions. The resulting cylinder
 * pressures, shoe factor, current or commanded deceleration are checked against hand-worked
 * values. One step is 1/50 s throughout, because stepsPerSecond is 50.
 */
#include <gtest/gtest.h>

#include "dynamics/brakes.h"
#include "dynamics_fixture.h"

namespace rv::test {
namespace {

TEST(BrakeModel, ACylinderEmptiesFastAtHighPressureAndSlowlyNearZero) {
  // An electro-pneumatic brake released: 200 kPa/s in 50 steps a second, 4 kPa a step divided by
  // the release divisor 10 x 1.5^(-BC/10) + 1, which is 1.0002 at 300 kPa, 1.17 at 100, 10.8 near
  // 0.
  struct Case {
    // bc is the starting cylinder pressure in kPa and after is the trailer pressure after one
    // release step. At 0.5 kPa the divisor is 10 x 1.5^(-0.05) + 1 = 10.799, so the result is 0.5
    // - 4 / 10.799 = 0.1296.
    double bc, after;
  } cases[] = {{300, 296.0002}, {100, 96.5911}, {0.5, 0.1296}};
  for (const Case& c : cases) {
    DynamicsFixture f;
    f.st.veh.brakeType = BrakeType::ElectroPneumatic;
    f.st.stepsPerSecond = 50;
    f.st.brakeNotch = f.st.brakeHandle = 0;
    f.st.bcTrailer = c.bc;
    f.st.bcMotor = c.bc;
    f.st.bpPressure = 490;
    f.st.erPressure = 490.0;
    // A main reservoir at 800 kPa keeps clear of the low-pressure emergency that starts below 340
    // kPa, which would otherwise fill the cylinders instead of releasing them.
    f.st.mrPressure = 800.0;
    updateCommandBrake(f.st);
    EXPECT_NEAR(f.st.bcTrailer, c.after, 1e-3) << c.bc;
  }
}

TEST(AutomaticBrake, SeventyKpaReductionGivesHalfServicePressure) {
  DynamicsFixture f;
  auto& v = f.st.veh;
  v.brakeType = BrakeType::AutomaticAir;
  v.brakeNotchCount = 4;
  f.st.mrPressure = 800.0;
  f.st.brakeHandle = f.st.brakeNotch = -3;  // service until the pipe is 70 kPa down
  f.st.bpPressure = 490;
  f.st.erPressure = 490.0;
  f.st.stepsPerSecond = 50;
  while (f.st.bpPressure > 420) updateAutomaticBrake(f.st);
  f.st.brakeNotch = -2;  // lap
  // 500 steps at 50 a second give the cylinders 10 s to settle at lap.
  for (int i = 0; i < 500; ++i) updateAutomaticBrake(f.st);
  const double half = 380 / 2.0;
  const double reduction = 490 - f.st.bpPressure;
  EXPECT_NEAR(reduction, 70, 1.3);
  EXPECT_NEAR(f.st.bcTrailer, half * reduction / 70, 6.0);  // within one step of the stop
  // The cylinder rises in proportion to the reduction and reaches full service (380) at a 140 kPa
  // drop, so a 70 kPa drop gives about 190.
  EXPECT_LE(f.st.bcTrailer, reduction * 380 / 140 + 6.0);
  EXPECT_GT(f.st.bcTrailer, half - 10);
}

// 339 kPa is one below the threshold and 340 is at it; only the first applies emergency.
TEST(CommandBrake, LowMainReservoirAppliesEmergency) {
  DynamicsFixture f;
  f.st.mrPressure = 339.0;
  f.st.brakeHandle = f.st.brakeNotch = 0;
  f.st.stepsPerSecond = 50;
  updateCommandBrake(f.st);
  // One step at the fixture's brakeUpRate of 300 kPa/s, times 1.3, out of 50 steps: 7.8 kPa.
  EXPECT_NEAR(f.st.bcTrailer, 1.3 * 300 / 50, 1e-4);
  EXPECT_NEAR(f.st.bcMotor, 1.3 * 300 / 50, 1e-4);
  f.st.mrPressure = 340.0;
  // Cleared so that any pressure read after the second call comes from that call alone.
  f.st.bcTrailer = 0.0;
  updateCommandBrake(f.st);
  EXPECT_EQ(f.st.bcTrailer.raw(), 0);
}

TEST(CommandBrake, BlendingKeepsTheMotorCarsAtElbrWhileTheElectricBrakeWorks) {
  DynamicsFixture f;
  f.st.veh.brakeType2 = BrakeBlend::Blending;
  f.st.veh.elbrPressure = 100;
  f.st.mrPressure = 800.0;
  f.st.bpPressure = 490;
  f.st.brakeNotch = -7;
  f.st.elecBrakeCurrent = 300;
  f.st.stepsPerSecond = 50;
  // While elecBrakeCurrent is non-zero, blending holds the motor cars at elbrPressure (100) and
  // lets the trailers fill to the notch target.
  for (int i = 0; i < 500; ++i) updateCommandBrake(f.st);
  EXPECT_NEAR(f.st.bcMotor, 100, 6.0);
  EXPECT_NEAR(f.st.bcTrailer, 380, 10.5);  // the notch's target, 380 / 7 x 7
}

TEST(BrakeForce, ShoeFactor) {
  struct Case {
    double speed, factor;
  } cases[] = {{0, 4.2}, {30, 4.2}, {31, 1.0}};
  // At or below the fixture's shoeRefSpeed of 30 km/h the factor equals brakeRateMax (4.2); at 31
  // km/h it is 1.0.
  for (const Case& c : cases) {
    DynamicsFixture f;
    f.st.speedKmh = c.speed;
    computeBrakeForce(f.st);
    EXPECT_DOUBLE_EQ(f.st.shoeFactor.toReal(), c.factor) << c.speed;
  }
  DynamicsFixture f;
  f.st.speedKmh = 15;
  f.st.veh.shoeCoeff = 0.02;
  computeBrakeForce(f.st);
  // mu(15) / mu(30) = (1.15 / 1.3) / (1.3 / 1.6) = 1.0888
  EXPECT_NEAR(f.st.shoeFactor, 1.0888, 1e-4);
}

TEST(ElecBrake, CurrentStaysWithinItsLimitsAndDecays) {
  DynamicsFixture f;
  auto& v = f.st.veh;
  v.elecBrakeType = ElecBrakeType::NotchRate;
  v.brakeType2 = BrakeBlend::Blending;
  v.elecBrakeMaxCurrent = 500;
  v.elecBrakeUpRate = 300;
  v.elecBrakeDownRate = 300;
  v.ammeterScale = 100;
  v.notchDecel.set(3, 3.0);  // B3: 300 A by the scale
  f.st.stepsPerSecond = 50;
  f.st.speedKmh = 60;
  f.st.elecBrakeNotch = -3;
  double highest = 0;
  for (int i = 0; i < 200; ++i) {
    updateElecBrakeCurrent(f.st);
    highest = std::max(highest, f.st.elecBrakeCurrent);
  }
  // The peak may overshoot the 300 A target by at most one step of the up rate: 300 / 50 = 6 A.
  EXPECT_LE(highest, 300 + 300.0 / 50);
  EXPECT_GT(highest, 290);
  f.st.elecBrakeNotch = 0;
  // One second at a down rate of 300 A/s is enough to bring about 300 A to exactly 0, with no
  // undershoot.
  for (int i = 0; i < 50; ++i) updateElecBrakeCurrent(f.st);
  EXPECT_EQ(f.st.elecBrakeCurrent, 0.0);
}

TEST(ElecBrake, EmergencyPositionBeyondTheTableReadsZero) {
  DynamicsFixture f;
  f.st.veh.brakeNotchCount = 10;  // EB is index 10: past the 10 entries
  f.st.veh.notchDecel.set(9, 4.0);
  f.st.elecBrakeNotch = -10;
  f.st.mrPressure = 800.0;
  f.st.stepsPerSecond = 50;
  updateCommandBrake(f.st);
  EXPECT_EQ(f.st.commandedDecel, 0.0);
}

}  // namespace
}  // namespace rv::test
