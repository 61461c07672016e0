// What the tick shows in the auxiliary windows: the value display and the simplified controls.
#pragma once

namespace rv {

struct DrivingState;
class UiPort;

void updateSimpleCabColours(const DrivingState& st, UiPort& ui);
void updateValueDisplay(const DrivingState& st, UiPort& ui);
void clearValueDisplayGrid(UiPort& ui);

}  // namespace rv
