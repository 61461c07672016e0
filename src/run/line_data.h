// A route read on its own, without a train or a run: for the line chart, which shows the maker of
// a pack the speed profile, the limits, the gradients, the signals and the stations along the
// line.
#pragma once

#include <optional>
#include <string>

#include "data/load_error.h"
#include "state/route_data.h"

namespace rv {

// Reads the settings file of `programFolder` (for the video's frames a second) and the route
// file there, checks the route as a run would, and puts its objects at their positions along the
// line. `vehicleFileName` picks the route's "[Monitor]" section, as a run with that train would.
std::optional<LoadError> loadLineAlone(const std::string& programFolder,
                                       const std::string& routeFileName,
                                       const std::string& vehicleFileName, RouteData& route,
                                       int& videoFps);

}  // namespace rv
