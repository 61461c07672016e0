#include "run/session.h"

namespace rv {

// The dynamics step is not written yet.
void DrivingSession::keisan() {}

}  // namespace rv
