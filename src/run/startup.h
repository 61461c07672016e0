// Loading a run: the per-user options, the key map, the settings file, the vehicle file and the
// route file (each followed by the pictures it names) and the cab panel, in this order, as the
// driving window does while it is created.
#pragma once

#include <optional>

#include "data/load_error.h"
#include "state/scenario_choice.h"

namespace rv {

class DrivingSession;

// Resets the driving state and loads every file of the run; the progress texts go to the
// session's status line. Returns the first error; nothing of a partial load is used by the caller.
std::optional<LoadError> loadRunData(DrivingSession& s, const ScenarioChoice& choice);

}  // namespace rv
