// The scenario of a run as the title window hands it over.
#pragma once

#include <string>

namespace rv {

// The route files the title window offers, by its route buttons 1 ... 5.
inline constexpr const char* kTitleRouteFiles[5] = {"line_Lumen_up1.dat", "line_Lumen_up2.dat",
                                                    "line_Lumen_up3.dat", "line_lumen_down1.dat",
                                                    "line_lumen_down2.dat"};

// The end station of a run that ends at the route's last station.
inline constexpr int kNoEndStation = 999;

// Where a run's files are. The folders follow the data's own convention: programFolder ends
// with a separator; the vehicle file is vehicleFolder + vehicleFileName (vehicleFolder empty for
// the built-in trains, which are then looked up in the program folder).
struct ScenarioChoice {
  std::string programFolder;
  std::string vehicleFileName;
  std::string vehicleFolder;
  std::string routeFileName;
  int startStationIndex = 0;
  int endStationIndex = kNoEndStation;
};

}  // namespace rv
