#include "dynamics/engine.h"

#include "run/session.h"

// The engine and gearbox rules are not written yet; the tick already calls them in place.
namespace rv {

void updateGearbox(DrivingSession&) {}
void engineStallCheck(DrivingSession&) {}
void engineStartStop(DrivingSession&) {}

}  // namespace rv
