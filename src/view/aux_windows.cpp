#include "view/aux_windows.h"

#include "platform/ui_port.h"
#include "state/driving_state.h"

namespace rv {

// Not built yet: the auxiliary windows are empty shells, and the tick's step table marks these
// steps so.
void updateSimpleCabColours(const DrivingState&, UiPort&) {}
void updateValueDisplay(const DrivingState&, UiPort&) {}
void clearValueDisplayGrid(UiPort&) {}

}  // namespace rv
