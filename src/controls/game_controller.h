// Game controllers: the Controller menu's four kinds, and the scan that turns the first
// controller's axes and buttons into handle positions, reverser positions and key presses. The
// tick calls scanGameController once per tick while a kind other than 0 is chosen.
#pragma once

#include <cstdint>

#include "platform/controller_port.h"

namespace rv {

class SessionData;

// The input layer's dead zone: 0 within 5 % of the range around the centre (-1638 ... 1638),
// the rest rescaled to the full range ((value - edge) * 100 / 95, truncated). Readings beyond
// -32768 ... 32767 count as the ends of the range.
int32_t applyDeadZone(int32_t raw);

// The values one scan reads.
struct ControllerInputs {
  int32_t stickX = 0, stickY = 0;
  int32_t buttonsA = 0;  // buttons 0 ... 3 weigh 1 ... 8, buttons 8 ... 15 weigh 16 ... 2048
  int32_t buttonsB = 0;  // buttons 4 ... 7 weigh 1 ... 8
  int32_t inputSum() const { return stickX + stickY + buttonsA + buttonsB; }
};
ControllerInputs readControllerInputs(const ControllerReading& raw);

// One scan: acts only when the sum of the inputs changed since the last scan.
void scanGameController(SessionData& s);

// The Controller menu: the four exclusive kinds and the debug caption item.
void selectNoController(SessionData& s);
void selectControllerKind1(SessionData& s);
void selectControllerKind2(SessionData& s);
void selectControllerKind3(SessionData& s);
void toggleControllerCaption(SessionData& s);
// Chooses kind 0 ... 3 as its menu item does (other values choose nothing).
void chooseControllerType(SessionData& s, int type);

}  // namespace rv
