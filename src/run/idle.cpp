#include "run/session.h"

namespace rv {

// The frame composition is not written yet.
void DrivingSession::AppIdle(double) {}

}  // namespace rv
