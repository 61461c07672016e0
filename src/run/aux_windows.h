// What the tick shows in the auxiliary windows: the value display and the simplified controls.
#pragma once

namespace rv {

class DrivingSession;

void updateSimpleCabColours(DrivingSession& s);
void updateValueDisplay(DrivingSession& s);
void clearValueDisplayGrid(DrivingSession& s);

}  // namespace rv
