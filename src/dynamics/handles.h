// The driver's controls as state: reverser, power and brake handles, hold position, holding
// brake and constant speed. Input handlers call these operations; every one of them ends with
// showHandlePositions. The dynamics step turns handle positions into effective notches through the
// per-handle delays.
#pragma once

#include "state/cab.h"

namespace rv {

struct DrivingState;
struct VehicleData;

// Maps an absolute handle position requested by a controller to a stored position: positive
// requests address rows of notch group `group` (0 when the group has no row), negative ones are
// limited to -brakeCount.
int clampHandlePosition(const VehicleData& v, int request, int brakeCount, int group);

void setReverser(Cab s, int position);
// One-handle controller.
void powerStep(Cab s);
void brakeStep(Cab s);
// Two-handle controller.
void powerUp(Cab s);
void powerDown(Cab s);
void brakeRelease(Cab s);
void brakeApply(Cab s);

void emergencyBrake(Cab s, bool resetPower);
void neutralAll(Cab s);
void setPowerPosition(Cab s, int n);
void setBrakePosition(Cab s, int n);
void suppressUp(Cab s);
void suppressDown(Cab s);
void requestConstSpeed(Cab s);

// Refreshes the handle texts, the reverser lamps and the notch pictures, and keeps the
// constant-speed bookkeeping; every handle operation ends with it.
void showHandlePositions(Cab s);

void markAllDelays(DrivingState& st);
void markBrakeDelays(DrivingState& st);

// The value the effective brake notches take: protection demands override the handle.
int brakeOverride(const DrivingState& st);

// The delays of the dynamics step, with the step's length in whole milliseconds.
void updatePowerDelay(DrivingState& st, int stepMs);
// Air, straight-air and electric-brake delays. Returns false when the rest of the dynamics step
// is skipped (the electric brake is asked for below the speed at which it works).
bool updateBrakeDelays(DrivingState& st, int stepMs);

// The diesel gear text in the mode slot.
void gearText(DrivingState& st);
// The mode slot: the gear text of a diesel car; for an electric car the notch group's label, or
// the holding-brake level when the car has a holding brake.
void updateModeText(DrivingState& st);

}  // namespace rv
