#include "run/aux_windows.h"

#include "run/session.h"

namespace rv {

// The auxiliary windows are empty shells so far; their contents come with their own windows.
void updateSimpleCabColours(DrivingSession&) {}
void updateValueDisplay(DrivingSession&) {}
void clearValueDisplayGrid(DrivingSession&) {}

}  // namespace rv
