// Loading a run: the per-user options, the key map, the settings file, the vehicle file and the
// route file, in this order, as the driving window does while it is created.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "data/load_error.h"

namespace rv {

class DrivingSession;

// Where a run's files are. The folders follow the data's own convention: programFolder ends
// with a separator; the vehicle file is vehicleFolder + vehicleFileName (vehicleFolder empty for
// the built-in trains, which are then looked up in the program folder).
struct ScenarioChoice {
  std::string programFolder;
  std::string vehicleFileName;
  std::string vehicleFolder;
  std::string routeFileName;
  int startStationIndex = 0;
  int endStationIndex = 999;
};

// Resets the driving state and loads every file of the run. `stageText` receives the progress
// texts. Returns the first error; nothing of a partial load is used by the caller.
std::optional<LoadError> loadRunData(DrivingSession& s, const ScenarioChoice& choice);

}  // namespace rv
