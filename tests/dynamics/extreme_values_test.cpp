// Values at the ends of the 32-bit range, as a damaged or hostile vehicle or route file gives
// them, reach the dynamics without overflowing (each case was found by the whole-run fuzz target).
#include <gtest/gtest.h>

#include <climits>

#include "dynamics/engine.h"
#include "dynamics_fixture.h"

namespace rv::test {
namespace {

// A "[SpeedUnit]" row from frame -2147483648 to 1000: the film speed is interpolated over the
// whole row, in real numbers.
TEST(ExtremeValues, SpeedProfileRowSpanningTheWholeRange) {
  DynamicsFixture f;
  f.st.route.speedUnits.add(SpeedUnit{INT32_MIN, 1000, 0.0, 100.0, 0});
  f.st.videoFrame = 0;
  f.pass();
  // 100 x 2147483648 / 2147484648
  EXPECT_NEAR(f.st.filmSpeedKmh, 99.9999534, 1e-6);
  EXPECT_EQ(f.st.speedUnitIndex, 0);
}

// An "[Engine]" row whose first speed is -2147483648: the first segment's slope is taken over
// the whole span, not over a wrapped-round one.
TEST(ExtremeValues, EngineCurveFromTheBottomOfTheRange) {
  DynamicsFixture f;
  auto& v = f.st.veh;
  v.engineType = EngineType::DieselRailcar;
  v.engineCurves.add({0, 0, 0, 0, 0, 0});
  v.engineCurves.add({INT32_MIN, 20, 30, 4000, 3000, 2000});
  f.st.engineRow = 1;
  f.st.powerNotch = 1;
  f.st.speedKmh = 10;
  // (-1000 / 2147483668 x 2147483658 + 4000) x 9.8 / 4 notches
  EXPECT_NEAR(dieselTraction(f.st), 7350.0, 1e-3);
}

// The running clock stops at its largest value.
TEST(ExtremeValues, ClockStopsAtItsLargestValue) {
  DynamicsFixture f;
  f.st.clockTicks = INT32_MAX - 1;
  f.passes(5, 100);
  EXPECT_EQ(f.st.clockTicks, INT32_MAX);
}

}  // namespace
}  // namespace rv::test
