#include "run/session.h"

namespace rv {

// The handle display is not written yet.
void DrivingSession::masconupdate() {}

}  // namespace rv
