// The brake system: brake force, the pressure model, the electric-brake current, the compressor
// and the brake-command gauge.
#pragma once

#include "state/cab.h"

namespace rv {

struct DrivingState;

// A service brake step is in effect: the effective brake notch is below release and above
// emergency.
bool serviceBrakeApplied(const DrivingState& st);

// Friction plus electric brake force of this step, into brakeForce.
void computeBrakeForce(DrivingState& st);
// The pressure model of the automatic air brake; runs before the accelerations are taken.
void updateAutomaticBrake(DrivingState& st);
// The pressure model of the electro-pneumatic and electric-command brakes (after the
// accelerations), then the reservoir leakage of every brake type.
void updateCommandBrake(DrivingState& st);
// The electric-brake current of this step, and the ammeter target it overrides.
void updateElecBrakeCurrent(DrivingState& st);

// Once per tick: compressor start and stop with their sounds, then the pressure rise.
void updateCompressor(Cab s);
// Once per tick: the brake-command gauge moves half of the remaining difference to its target.
void updateBrakeCommandGauge(DrivingState& st);

}  // namespace rv
