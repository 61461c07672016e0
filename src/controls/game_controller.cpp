#include "controls/game_controller.h"

#include "run/session.h"

namespace rv {

// Controller mappings are not written yet.
void USBScan(DrivingSession&) {}

}  // namespace rv
