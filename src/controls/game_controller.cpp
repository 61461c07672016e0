#include "controls/game_controller.h"

#include "state/session_data.h"

namespace rv {

// Controller mappings are not written yet.
void USBScan(SessionData&) {}

}  // namespace rv
