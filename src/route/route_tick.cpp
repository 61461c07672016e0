#include "route/route_tick.h"

// Route operation that is not written yet: each entry point keeps its place in the tick.
namespace rv {

void updateSignals(Cab) {}
void updateTrafficSignals(Cab) {}
void updateTrainProtection(Cab) {}
void updateSpeedChecks(Cab) {}
void updateVigilanceDevice(Cab) {}
void updateRollBackProtection(Cab) {}
bool atsConfirm(Cab) {
  return true;
}
void atsReset(Cab) {}

}  // namespace rv
