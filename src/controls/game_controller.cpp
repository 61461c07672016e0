#include "controls/game_controller.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "dynamics/handles.h"
#include "platform/text_file.h"
#include "state/session_data.h"

namespace rv {
namespace {

constexpr int32_t kDeadZoneEdge = 1638;

bool pressed(const ControllerReading& r, int button) {
  return (r.buttons >> button) & 1u;
}

// Power position n and brake position n: the handle alone, without delays (the scan marks
// them when a handle changed).
void powerPosition(DrivingState& st, int n) {
  st.powerHandle = clampHandlePosition(st.veh, n, st.veh.brakeNotchCount, st.powerMode);
}
void brakePosition(DrivingState& st, int n) {
  st.brakeHandle = clampHandlePosition(st.veh, -n, st.veh.brakeNotchCount, 0);
}

void releaseHoldingBrake(SessionData& s) {
  if (s.st.suppressLevel > 0 && s.st.powerHandle > 0) {
    s.st.suppressLevel = 0;
    showHandlePositions(s.cab());
  }
}

// Kind 1: the lever bands are open at both ends, so a reading exactly on a limit leaves the
// handle where it is.
void kind1(SessionData& s, const ControllerInputs& in, const ControllerReading& raw) {
  auto& st = s.st;
  const int32_t y = in.stickY;
  if (y >= 0) {
    st.powerHandle = 0;
  } else {
    // Open bands (lower, upper) and the position each gives.
    struct Band {
      int32_t lower, upper;
      int position;
    };
    static constexpr std::array<Band, 5> kPower = {{
        {-5000, 0, 1},
        {-12000, -5000, 2},
        {-20000, -12000, 3},
        {-30000, -20000, 4},
        {INT32_MIN, -30000, 5},
    }};
    for (const Band& b : kPower) {
      if ((b.lower == INT32_MIN || y > b.lower) && y < b.upper) powerPosition(st, b.position);
    }
  }
  releaseHoldingBrake(s);
  const int32_t x = in.stickX;
  if (x <= 0) {
    brakePosition(st, 0);
  } else {
    // Position k lies strictly between limits k - 1 and k; position 9 above the last.
    static constexpr std::array<int32_t, 9> kLimits = {0,    1000,  4000,  6000, 8000,
                                                       9500, 11000, 12000, 13000};
    const int last = static_cast<int>(kLimits.size()) - 1;
    for (int i = 0; i <= last; ++i) {
      if (x > kLimits[i] && (i == last || x < kLimits[i + 1])) brakePosition(st, i + 1);
    }
  }
  if (pressed(raw, 0)) s.postChar('9');
  if (pressed(raw, 1)) s.postChar('1');
  if (pressed(raw, 2)) s.postChar('3');
  if (pressed(raw, 3)) s.postChar('7');
  if (pressed(raw, 4)) s.postKeyDown(Key::Enter);
  if (pressed(raw, 5)) s.postChar('s');
}

void kind2(SessionData& s, const ControllerInputs& in, const ControllerReading& raw) {
  auto& st = s.st;
  const auto& map = st.controllerMap;
  const int64_t powerCode = int64_t{in.buttonsA} + in.stickX + in.stickY;
  for (int i = 0; i < static_cast<int>(map.ctrlPowerCodes.size()); ++i) {
    if (map.ctrlPowerCodes[i] == powerCode) {
      powerPosition(st, i);
      break;
    }
  }
  releaseHoldingBrake(s);
  const int32_t brakeCode = in.buttonsB;
  bool matched = false;
  for (int i = 0; i < static_cast<int>(map.ctrlBrakeCodes.size()); ++i) {
    if (map.ctrlBrakeCodes[i] == brakeCode) {
      brakePosition(st, i);
      matched = true;
      break;
    }
  }
  if (!matched && map.ctrlEmergencyCode == brakeCode) brakePosition(st, 9);
  if (pressed(raw, 9)) s.postChar('1');
  if (pressed(raw, 1)) s.postChar('3');
  if (pressed(raw, 2)) s.postChar('7');
  if (pressed(raw, 3)) s.postChar('9');
  if (pressed(raw, 8)) s.postChar('r');
}

struct Pair {
  int32_t b, a;
  int position;
};
constexpr std::array<Pair, 6> kKind3Power = {{
    {4, 16, 0},
    {4, 48, 1},
    {12, 0, 2},
    {12, 32, 3},
    {12, 16, 4},
    {12, 48, 5},
}};
constexpr std::array<Pair, 10> kKind3Brake = {{
    {4, 16, 0},
    {4, 32, 1},
    {4, 0, 2},
    {8, 48, 3},
    {8, 16, 4},
    {8, 32, 5},
    {8, 0, 6},
    {0, 48, 7},
    {0, 16, 8},
    {0, 32, 9},
}};

void kind3(SessionData& s, const ControllerInputs& in, const ControllerReading& raw) {
  auto& st = s.st;
  for (const Pair& p : kKind3Power) {
    if (p.b == in.buttonsB && p.a == in.buttonsA) {
      powerPosition(st, p.position);
      break;
    }
  }
  if (st.powerHandle > 0) st.brakeHandle = 0;
  releaseHoldingBrake(s);
  for (const Pair& p : kKind3Brake) {
    if (p.b == in.buttonsB && p.a == in.buttonsA) {
      brakePosition(st, p.position);
      break;
    }
  }
  if (st.brakeHandle < 0) st.powerHandle = 0;
  st.hornButtonHeld = pressed(raw, 0) ? 1 : 0;
  if (pressed(raw, 1)) s.postChar('4');
  if (pressed(raw, 2)) s.postChar('7');
  s.postChar(in.stickY < 0 ? 'f' : in.stickY == 0 ? 'n' : 'b');
}

}  // namespace

int32_t applyDeadZone(int32_t raw) {
  // A backend that reports beyond the axis range reads as the end of the range.
  raw = std::clamp(raw, int32_t{-32768}, int32_t{32767});
  if (raw >= -kDeadZoneEdge && raw <= kDeadZoneEdge) return 0;
  const int64_t edge = raw > 0 ? kDeadZoneEdge : -kDeadZoneEdge;
  return static_cast<int32_t>((int64_t{raw} - edge) * 100 / 95);
}

ControllerInputs readControllerInputs(const ControllerReading& raw) {
  ControllerInputs in;
  in.stickX = applyDeadZone(raw.x);
  in.stickY = applyDeadZone(raw.y);
  for (int i = 0; i < 4; ++i) {
    if (pressed(raw, i)) in.buttonsA += 1 << i;
  }
  for (int i = 8; i < 16; ++i) {
    if (pressed(raw, i)) in.buttonsA += 16 << (i - 8);
  }
  for (int i = 4; i < 8; ++i) {
    if (pressed(raw, i)) in.buttonsB += 1 << (i - 4);
  }
  return in;
}

void scanGameController(SessionData& s) {
  auto& st = s.st;
  auto& scan = s.controllerScan;
  const ControllerReading raw = s.pollController();
  const ControllerInputs in = readControllerInputs(raw);
  const int32_t sum = in.inputSum();
  if (sum == scan.lastInputSum) return;
  // Driver activity for the vigilance device; unlike a key it leaves the ring and the lamp.
  st.ebDeviceTicks = 0;
  // What the mapping changes is compared with the handles as this scan found them: a handle
  // moved by the keyboard since the last scan (a run starts at emergency) still gets its delays
  // when the controller moves it back to where the last scan left it.
  const int32_t powerBefore = st.powerHandle;
  const int32_t brakeBefore = st.brakeHandle;
  switch (scan.controllerType) {
    case 1:
      kind1(s, in, raw);
      break;
    case 2:
      kind2(s, in, raw);
      break;
    case 3:
      kind3(s, in, raw);
      break;
    default:
      break;
  }
  if (scan.captionShowsController) {
    s.ui().setCaption("X:" + std::to_string(in.stickX) + " Y:" + std::to_string(in.stickY));
  }
  scan.lastInputSum = sum;
  if (st.powerHandle != powerBefore) {
    st.powerDelayPending = 1;
    showHandlePositions(s.cab());
  }
  if (st.brakeHandle != brakeBefore) {
    markBrakeDelays(st);
    showHandlePositions(s.cab());
  }
}

void chooseControllerType(SessionData& s, int type) {
  static constexpr std::array<MenuItem, 4> kItems = {
      MenuItem::NoController, MenuItem::ControllerKind1, MenuItem::ControllerKind2,
      MenuItem::ControllerKind3};
  if (type < 0 || type >= static_cast<int>(kItems.size())) return;
  s.controllerScan.controllerType = type;
  for (int i = 0; i < static_cast<int>(kItems.size()); ++i) {
    s.ui().setMenuChecked(kItems[i], i == type);
  }
}

void selectNoController(SessionData& s) {
  chooseControllerType(s, 0);
}
void selectControllerKind1(SessionData& s) {
  chooseControllerType(s, 1);
}
void selectControllerKind2(SessionData& s) {
  chooseControllerType(s, 2);
}
void selectControllerKind3(SessionData& s) {
  chooseControllerType(s, 3);
}

void toggleControllerCaption(SessionData& s) {
  auto& scan = s.controllerScan;
  if (scan.captionShowsController) {
    scan.captionShowsController = false;
    s.ui().setCaption(boundedText(s.st.route.lineName, 100));
  } else {
    scan.captionShowsController = true;
  }
  s.ui().setMenuChecked(MenuItem::ControllerCaption, scan.captionShowsController);
}

}  // namespace rv
