// The driver's controls as state: reverser, power and brake handles, hold position, holding
// brake and constant speed. Input handlers call these operations; every one of them ends with
// masconupdate. The dynamics step turns handle positions into effective notches through the
// per-handle delays.
#pragma once

namespace rv {

class DrivingSession;
struct DrivingState;
struct VehicleData;

// Maps an absolute handle position requested by a controller to a stored position: positive
// requests address rows of notch group `group` (0 when the group has no row), negative ones are
// limited to -brakeCount.
int clampHandlePosition(const VehicleData& v, int request, int brakeCount, int group);

void setReverser(DrivingSession& s, int position);
// One-handle controller.
void powerStep(DrivingSession& s);
void brakeStep(DrivingSession& s);
// Two-handle controller.
void powerUp(DrivingSession& s);
void powerDown(DrivingSession& s);
void brakeRelease(DrivingSession& s);
void brakeApply(DrivingSession& s);

void emergencyBrake(DrivingSession& s, bool resetPower);
void neutralAll(DrivingSession& s);
void setPowerPosition(DrivingSession& s, int n);
void setBrakePosition(DrivingSession& s, int n);
void suppressUp(DrivingSession& s);
void suppressDown(DrivingSession& s);
void requestConstSpeed(DrivingSession& s);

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
