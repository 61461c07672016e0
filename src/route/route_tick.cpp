#include "route/route_tick.h"

#include "run/session.h"

// Route operation that is not written yet: each entry point keeps its place in the tick.
namespace rv {

void updateGradientAverage(DrivingSession&) {}
void updateSlopeUnderHead(DrivingSession&) {}
void updateSignals(DrivingSession&) {}
void updateTrafficSignals(DrivingSession&) {}
void updateTrainProtection(DrivingSession&) {}
void updateUpcomingLimits(DrivingSession&) {}
void updateSpeedChecks(DrivingSession&) {}
void updateVigilanceDevice(DrivingSession&) {}
void updateLinesideObjects(DrivingSession&) {}
void updateGuidanceTexts(DrivingSession&) {}
void updateRollBackProtection(DrivingSession&) {}
void updateTunnel(DrivingSession&) {}
std::string composeAdvice(DrivingSession&) { return {}; }
bool atsConfirm(DrivingSession&) { return true; }
void atsReset(DrivingSession&) {}

}  // namespace rv
