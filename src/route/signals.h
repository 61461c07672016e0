// Lineside signals: the aspect of every signal from the preceding train, the holds and the
// route's overrides; the picture a signal head shows; road traffic signals. The tick's entry
// points are in route/route_tick.h; these are the pieces the tests pin one by one.
#pragma once

#include "state/driving_state.h"

namespace rv {

// Aspects of every signal row, recomputed from scratch.
void computeSignalAspects(DrivingState& st);

// The speed a passed signal allows from what its picture means; `unchanged` when the picture
// sets none. 999 is no restriction.
int passedSignalSpeed(const DrivingState& st, const SignalMeaning& meaning, int unchanged);

}  // namespace rv
