// Lineside signals: the aspect of every signal from the preceding train, the holds and the
// route's overrides; the picture a signal head shows; road traffic signals. The tick's entry
// points are in route/route_tick.h; these are the pieces the tests pin one by one.
#pragma once

#include "state/driving_state.h"

namespace rv {

// Aspects of every signal row, recomputed from scratch.
void computeSignalAspects(DrivingState& st);

// The picture of a signal head of this kind showing this aspect while it is in view (`outside`
// is the picture it shows otherwise: 0 at stop, 12 at any other aspect). `maxSpeed` is the
// vehicle's "[MaxSpeed]": heads of kind 7 and 8 show their high-speed clear picture from 161 km/h.
int signalHeadImage(int headKind, int aspect, int maxSpeed);

// The speed a passed signal allows from the picture it showed; `unchanged` when the picture
// sets none. 999 is no restriction.
int passedSignalSpeed(const DrivingState& st, int image, int unchanged);

// True for the pictures of a head at stop.
bool isStopImage(int image);

}  // namespace rv
