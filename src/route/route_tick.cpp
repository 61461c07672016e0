#include "route/route_tick.h"

// Route operation that is not written yet: each entry point keeps its place in the tick.
namespace rv {

void updateGradientAverage(Cab) {}
void updateSlopeUnderHead(Cab) {}
void updateUpcomingLimits(Cab) {}
void updateLinesideObjects(Cab) {}
void updateGuidanceTexts(Cab) {}
void updateTunnel(Cab) {}
std::string composeAdvice(Cab) {
  return {};
}

}  // namespace rv
