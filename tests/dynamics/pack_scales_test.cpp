// Values that packs write in a scaled form, read from files as a pack made on Windows holds them,
// and the value the simulation then works with.
#include <gtest/gtest.h>

#include "data/route_reader.h"
#include "data/vehicle_reader.h"
#include "dynamics/brakes.h"
#include "dynamics_fixture.h"
#include "test_util.h"

namespace rv::test {
namespace {

TEST(PackScales, BrakeShoeCoefficientIsWrittenTimesTenThousand) {
  TempDir dir;
  writeSjisLines(dir.file("train.dat"),
                 {"[Engine_Type]", "1", "[Brake]", "8", "[BrakeRate]", "4.2", "30", "1", "2", "3",
                  "4", "5", "6", "7", "8", "[BrakeRate2]", "150"});
  DynamicsFixture f;
  ASSERT_FALSE(loadVehicle(dir.file("train.dat"), VehicleLoadTarget{f.st.veh}));
  EXPECT_DOUBLE_EQ(f.st.veh.shoeCoeff, 0.015);

  // Just above standstill the shoe grips about a tenth harder than above the reference speed:
  // mu(1) / mu(30) = (1.01 / 1.015) / (1.3 / 1.45).
  struct Case {
    double speed, factor;
  } cases[] = {{1, 1.10989}, {15, 1.04710}, {29, 1.00268}, {45, 1.0}};
  for (const Case& c : cases) {
    f.st.speedKmh = c.speed;
    computeBrakeForce(f.st);
    EXPECT_NEAR(f.st.shoeFactor, c.factor, 1e-4) << c.speed << " km/h";
  }
}

TEST(PackScales, TunnelResistanceIsWrittenTimesTenThousand) {
  TempDir dir;
  writeSjisLines(dir.file("line.dat"), {"[TunnelR]", "2"});
  DynamicsFixture f;
  ASSERT_FALSE(loadRoute(dir.file("line.dat"), RouteLoadTarget{f.st.route, f.random, "train.dat"}));
  EXPECT_EQ(f.st.route.tunnelResistance, 2);

  // Coasting at 72 km/h: the tunnel adds 0.0002 x 72^2 x 300 t x 9.8 N = 3048.19 N of drag.
  double resistance[2];
  for (int inTunnel : {0, 1}) {
    f.st.speedKmh = 72;
    f.st.inTunnel = static_cast<flag>(inTunnel);
    f.pass();
    resistance[inTunnel] = f.st.resistanceForce;
  }
  EXPECT_NEAR(resistance[0] - resistance[1], 3048.19, 0.01);
}

}  // namespace
}  // namespace rv::test
