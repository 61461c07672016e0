// A session with an electric train of 5 power notches and 9 brake positions (the last is
// emergency), standing, with an in-memory game controller.
#pragma once

#include "controls/game_controller.h"
#include "platform/memory/memory_controller.h"
#include "session_fixture.h"

namespace rv::test {

struct ControllerFixture : SessionFixture {
  explicit ControllerFixture(int kind = 1, int brakeCount = 9) {
    auto& v = st.veh;
    v.engineType = EngineType::ElectricCar;
    v.handleType = HandleType::OneHandle;
    v.brakeType = BrakeType::ElectroPneumatic;
    v.brakeNotchCount = brakeCount;
    v.powerNotchCount = 5;
    for (int i = 0; i < 5; ++i) v.notches.add(NotchRow{3.0, 2.5, 40, 70, 1.5, 0});
    st.route.lineName = "ルーメン線";
    session.setGameController(&pad);
    chooseControllerType(session, kind);
  }
  // Sets the raw state of the controller and scans it once.
  void scan(int32_t x, int32_t y, uint32_t buttons = 0) {
    pad.set(x, y, buttons);
    scanGameController(session);
  }
  // The characters posted so far (a key-down of Enter shows as '\n'), and forgets them.
  std::string takePosted() {
    std::string out;
    for (const auto& in : session.posted) out += in.key == Key::Enter ? '\n' : in.c;
    session.posted.clear();
    return out;
  }

  MemoryController pad;
};

}  // namespace rv::test
