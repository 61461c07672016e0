// The scenario of a run as the title window hands it over.
#pragma once

#include <string>

namespace rv {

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

}  // namespace rv
