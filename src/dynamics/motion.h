// The dynamics step: traction, resistance, adhesion, integration of speed and position, the
// clock, the ammeter and the cab pitch.
#pragma once

#include "state/modes.h"

namespace rv {

struct DrivingState;

// One dynamics step with the elapsed time in st.frameMs: forces, speed, the brake pressures, the
// handle delays, the position along the line and the clock.
void dynamicsStep(DrivingState& st);

// Doors allow traction: doorLock 0, or doorLock 1 with the doors closed.
bool doorsAllowTraction(const DrivingState& st);

// The masses and maximum brake pressures for the passenger load of the section the train runs
// in (the load of the station row before nextStation); the empty values without a load.
void applyLoadCompensation(DrivingState& st);

// Tractive effort of the notch table for the effective notch at the current speed, in N.
double notchTableForce(const DrivingState& st);

// Gradient resistance in N for a gradient in per mille and a mass in tonnes.
double gradientForce(double permil, double massTonnes);

// What the traction does this pass, for the lamps and the ammeter: the electric brake works, power
// is applied, or neither.
DriveState driveStateOf(const DrivingState& st);

}  // namespace rv
