#include "route/route_tick.h"

// Route operation that is not written yet: each entry point keeps its place in the tick.
namespace rv {

void updateGradientAverage(Cab) {}
void updateSlopeUnderHead(Cab) {}
void updateSignals(Cab) {}
void updateTrafficSignals(Cab) {}
void updateTrainProtection(Cab) {}
void updateUpcomingLimits(Cab) {}
void updateSpeedChecks(Cab) {}
void updateVigilanceDevice(Cab) {}
void updateLinesideObjects(Cab) {}
void updateGuidanceTexts(Cab) {}
void updateRollBackProtection(Cab) {}
void updateTunnel(Cab) {}
std::string composeAdvice(Cab) {
  return {};
}
bool atsConfirm(Cab) {
  return true;
}
void atsReset(Cab) {}

}  // namespace rv
