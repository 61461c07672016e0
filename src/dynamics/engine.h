// The diesel engine and its gearbox.
#pragma once

namespace rv {

class DrivingSession;

void updateGearbox(DrivingSession& s);     // automatic selection, engagement, completion
void engineStallCheck(DrivingSession& s);  // an engine asked to start the train in top gear
void engineStartStop(DrivingSession& s);   // the engine key sequence

}  // namespace rv
