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
// The engine selector of the train settings dialog. 始動 turns the starter (its sound when the
// engine stands); the engine runs after the starter's 700 ms, during which the run stands still:
// the caller holds the run for that long, then calls dialogEngineStarted.
constexpr int kDialogStarterMs = 700;
void dialogEngineStart(Cab s);
void dialogEngineStarted(DrivingState& st);
void dialogEngineStop(Cab s);

}  // namespace rv
