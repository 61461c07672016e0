/*
 * Loads vehicle and route files from the fixtures pack with loadRunData and setUpEnvironment, then
 * drives the session with SimulatedClock so that passes and ticks interleave as in a run. Loaded
 * keeps the environment error in setUp, and tests assert it is empty before relying on the state.
 * The end-to-end tests move the handles through setPowerPosition and setBrakePosition and read
 * speeds, positions and pressures between clock runs. BrakePositionCountCheck writes its own
 * vehicle file to a temporary folder to see whether setup refuses it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dynamics_fixture.h"
#include "run/environment.h"
#include "run/simulated_clock.h"
#include "run/startup.h"
#include "test_util.h"

namespace rv::test {
namespace {

// The trailing slash is needed because file names are appended directly.
const std::string kPack = std::string(RV_FIXTURES_DIR) + "/dynamics/";

struct Loaded : SessionFixture {
  explicit Loaded(const std::string& train) {
    ScenarioChoice c;
    c.programFolder = kPack;
    c.vehicleFileName = train;
    c.vehicleFolder = kPack;
    c.routeFileName = "line_long.dat";
    // A load failure is reported with its first message but does not stop the constructor, so
    // setUp still runs.
    auto err = loadRunData(session, c);
    EXPECT_FALSE(err) << (err ? err->messages[0] : "");
    setUp = setUpEnvironment(session);
    st.movieReady = 1;
    session.tickTimerRunning = true;
  }
  // Runs on the runner's simulated clock: 20 ms passes and the 100 ms tick.
  void runFor(double seconds) { clock.runFor(seconds); }
  std::optional<LoadError> setUp;
  // Declared after setUp and built on the base class's session with 20 ms passes.
  SimulatedClock clock{session, 20};
};

TEST(Environment, RunStandsAtItsStartStation) {
  Loaded f("train_electric.dat");
  ASSERT_FALSE(f.setUp);
  EXPECT_EQ(f.st.doorsOpen, 1);  // the first station is a stop
  EXPECT_EQ(f.st.positionCm, f.st.stopTargetCm);
  EXPECT_EQ(f.st.brakeHandle, -8);
  EXPECT_EQ(f.st.brakeNotch, -8);
  EXPECT_EQ(f.st.reverser, 1);
  // The run starts at EB (-8), so the cylinders start at the fixture pack's emergency pressure.
  EXPECT_EQ(f.st.bcTrailer.toReal(), 440.0);  // the emergency pressure, not 0
  EXPECT_EQ(f.st.mrPressure.toReal(), 880.0);
  EXPECT_EQ(f.st.sectionMaxSpeed, 120);
  EXPECT_EQ(f.st.patternSpeed, 130);
  EXPECT_EQ(f.st.speedUnitIndex, -1);
}

TEST(Environment, BrakePositionCountCheck) {
  TempDir dir;
  for (const char* name : {"railvane.dat", "mascon.dat", "line_long.dat"}) {
    std::filesystem::copy_file(kPack + name, dir.file(name));
  }
  std::filesystem::copy(kPack + "image", dir.file("image"));
  struct Case {
    int brakeType;
    bool refused;
  } cases[] = {{1, true}, {0, false}};
  // With [Brake] 2, brake type 1 is refused with the message below, while type 0 is accepted and
  // then reads 4 positions.
  for (const Case& c : cases) {
    writeSjisLines(dir.file("t.dat"),
                   {"[Engine_Type]", "1", "[BrakeType]", std::to_string(c.brakeType), "[Brake]",
                    "2", "[Tons]", "300", "0", "[Cars]", "10"});
    SessionFixture f;
    ScenarioChoice choice{dir.path() + "/", "t.dat", dir.path() + "/", "line_long.dat", 0, 999};
    ASSERT_FALSE(loadRunData(f.session, choice));
    auto err = setUpEnvironment(f.session);
    EXPECT_EQ(static_cast<bool>(err), c.refused) << "brakeType " << c.brakeType;
    if (err) {
      EXPECT_EQ(err->messages[0], "ブレーキの段数を3段以上に設定してください");
    } else {
      EXPECT_EQ(f.st.veh.brakeNotchCount, 4);
    }
  }
}

TEST(Environment, ProtectionSwitchedOffByTheOption) {
  Loaded f("train_electric.dat");
  f.st.options.optAts = 1;
  setUpEnvironment(f.session);
  EXPECT_EQ(f.st.atsOn, 0);
}

TEST(EndToEnd, ElectricTrainToEightyAndBackToAStop) {
  Loaded f("train_electric.dat");
  f.runFor(1);
  setPowerPosition(f.session, 4);
  // Accelerate until 80 km/h, noting the acceleration between 10 and 20 km/h.
  double t10 = 0, t20 = 0, t = 0;
  while (f.st.speedKmh < 80 && t < 120) {
    f.runFor(0.1);
    t += 0.1;
    // The first times past 10 and 20 km/h are recorded, so the acceleration is measured at a mid
    // speed of 15 km/h: 3.0 - 0.35 - 0.07 = 2.58 km/h/s.
    if (t10 == 0 && f.st.speedKmh >= 10) t10 = t;
    if (t20 == 0 && f.st.speedKmh >= 20) t20 = t;
  }
  ASSERT_GE(f.st.speedKmh, 80);
  // Notch 4 below 30 km/h: 3.0 - 1.4 / 60 x v km/h/s less the running resistance (about 0.07).
  const double accel = 10 / (t20 - t10);
  EXPECT_NEAR(accel, 3.0 - 1.4 / 60 * 15 - 0.07, 0.1);

  setBrakePosition(f.session, 7);
  const double startCm = f.st.positionCm;
  const double startSpeed = f.st.speedKmh;
  // The half second before the loop counts towards the stopping time below.
  f.runFor(0.5);
  const double trailerEarly = f.st.bcTrailer;
  double stopTime = 0;
  while (f.st.speedKmh > 0 && stopTime < 120) {
    f.runFor(0.1);
    stopTime += 0.1;
  }
  ASSERT_EQ(f.st.speedKmh, 0.0);            // exactly, not a creep
  EXPECT_GT(f.st.bcTrailer, trailerEarly);  // the cylinders rose while braking
  // Distance consistent with the mean deceleration: v^2 / (2 a) with a = v / t.
  const double meanDecel = startSpeed / (stopTime + 0.5);  // km/h/s
  // Distance under uniform deceleration is half of v x t. From 80 km/h over 10 s that is 22.2 m/s
  // x 10 / 2 = 111 m, or 11111 cm, with 15% allowed.
  const double expectedCm = startSpeed / 3.6 * (stopTime + 0.5) / 2 * 100;
  EXPECT_NEAR(f.st.positionCm - startCm, expectedCm, 0.15 * expectedCm) << meanDecel;
  const double stoppedAt = f.st.positionCm;
  f.runFor(10);
  EXPECT_EQ(f.st.speedKmh, 0.0);
  // Ten seconds at rest must not move the train, not even by creep on a gradient.
  EXPECT_EQ(f.st.positionCm, stoppedAt);
  // Releasing lets the cylinders fall.
  setPowerPosition(f.session, 0);
  const double before = f.st.bcTrailer;
  f.runFor(5);
  EXPECT_LT(f.st.bcTrailer, before);
}

TEST(EndToEnd, DieselClimbsItsGears) {
  Loaded f("train_diesel.dat");
  ASSERT_FALSE(f.setUp);
  EXPECT_EQ(f.st.gearLever, 1);
  EXPECT_EQ(f.st.engineRow, 0);
  EXPECT_EQ(f.st.engineState, EngineState::Running);
  setPowerPosition(f.session, 4);
  int highestRow = 0;
  // Gives up after 90 simulated seconds if row 2 is never reached.
  for (int i = 0; i < 900 && highestRow < 2; ++i) {
    f.runFor(0.1);
    highestRow = std::max(highestRow, f.st.engineRow);
  }
  EXPECT_EQ(highestRow, 2);
  EXPECT_GT(f.st.speedKmh, 30);
  EXPECT_GT(f.st.engineRpmShown, 30);
}

}  // namespace
}  // namespace rv::test
