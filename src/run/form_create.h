// Creating a run as the driving window does: every loading stage in its order, then the
// environment at the start station. The caller starts the run (togglePause) when this succeeds.
#pragma once

#include <optional>

#include "data/load_error.h"
#include "run/startup.h"

namespace rv {

class DrivingSession;

// Loads the options, key map, settings, vehicle and route files, builds the cab panel, opens the
// route video (its failures are shown and the run goes on without video), loads the sounds and
// sets up the environment. Returns the first error; the run must then not start.
std::optional<LoadError> startRun(DrivingSession& s, const ScenarioChoice& choice);

}  // namespace rv
