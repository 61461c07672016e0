// The diesel engine and its gearbox.
#pragma once

#include "state/cab.h"

namespace rv {

struct DrivingState;

// Tractive effort of the engaged gear for the effective notch, in N (0 during a gear change).
double dieselTraction(const DrivingState& st);
// The engine speed value, once per dynamics step.
void updateEngineSpeed(DrivingState& st);
// True when the engaged gear drives the engine at exactly the speed the road imposes: the top
// (direct-drive) gear and a gear past the last defined row.
bool engineLockedToRoad(const DrivingState& st);

void updateGearbox(Cab s);     // automatic selection, engagement, completion
void engineStallCheck(Cab s);  // an engine asked to start the train in top gear
void engineStartStop(Cab s);   // the engine key sequence
// The engine selector of the train settings dialog. The caller waits 700 ms before the start
// takes effect; the session does not block.
void dialogEngineStart(Cab s);
void dialogEngineStop(Cab s);

}  // namespace rv
