// What the tick shows in the auxiliary windows: the value display and the simplified controls.
#pragma once

#include "state/aux_display.h"

namespace rv {

struct DrivingState;

SimpleCabColours simpleCabColours(const DrivingState& st);
// The value labels and bars.
ValueDisplay composeValueDisplay(const DrivingState& st);
// The grids: the first hundred mixer channels (as the sound desk knows them) and the route's
// signals.
ValueDisplay composeValueGrids(const DrivingState& st);

}  // namespace rv
