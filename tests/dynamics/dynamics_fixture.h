// A driving session with a small electric train set up in memory, for the dynamics tests.
#pragma once

#include "dynamics/handles.h"
#include "dynamics/motion.h"
#include "run/idle_step.h"
#include "session_fixture.h"

namespace rv::test {

// Sets up an electric car with four identical notch rows and eight brake positions, together with
// the session flags a run needs. Tests then change single fields of st and either call dynamics
// functions directly or use pass and passes.
struct DynamicsFixture : SessionFixture {
  DynamicsFixture() {
    auto& v = st.veh;
    v.engineType = EngineType::ElectricCar;
    v.powerType = PowerType::NotchTable;
    v.brakeType = BrakeType::ElectroPneumatic;
    v.brakeNotchCount = 8;
    v.powerNotchCount = 4;
    for (int i = 0; i < 4; ++i) v.notches.add(NotchRow{3.0, 2.5, 30, 60, 1.5, 0});
    v.tonsBase = 300.0;
    v.mtBase = 150.0;
    v.ttBase = 150.0;
    v.carCount = 10;
    v.maxSpeed = 120;
    v.brakeRateMax = 4.2;
    v.shoeRefSpeed = 30.0;
    v.ebPressBase = 440;
    v.servicePressBase = 380;
    v.sapPressBase = 400;
    v.compressorStop = 880;
    v.brakeUpRate = 300;
    v.brakeDownRate = 200;
    st.route.railFriction = 0.25;
    st.settings.textHold2 = "hold";
    st.settings.textBrakeOff = "N";
    st.settings.textEmergency = "EB";
    st.reverser = 1;
    st.movieReady = 1;
    // Called after the masses and pressures are set, because it derives loadedMass and ebPressMax
    // from tonsBase and ebPressBase.
    applyLoadCompensation(st);
  }
  // One dynamics pass of `ms` milliseconds.
  void pass(double ms = 20) { runDynamicsPass(session.st, ms); }
  // Runs n passes of ms each; 50 passes at the default length make one simulated second.
  void passes(int n, double ms = 20) {
    for (int i = 0; i < n; ++i) pass(ms);
  }
};

}  // namespace rv::test
