/*
 * Reads one route with only the settings file behind it, with no train or session. It then applies
 * the route checks and the position derivation a run uses, so the chart sees the route as a run
 * would.
 */
#include "run/line_data.h"

#include "data/route_reader.h"
#include "data/settings.h"
#include "platform/random.h"
#include "state/settings_data.h"

namespace rv {

std::optional<LoadError> loadLineAlone(const std::string& programFolder,
                                       const std::string& routeFileName,
                                       const std::string& vehicleFileName, RouteData& route,
                                       int& videoFps) {
  SettingsData settings;
  // Settings errors end the load before the route file is read.
  if (auto e = loadSettings(programFolder + "railvane.dat", settings)) return e;
  const std::string path = programFolder + routeFileName;
  // The preceding trains' delays are drawn at random; the chart does not show them.
  DefaultRandom random;
  if (auto e = loadRoute(path, RouteLoadTarget{route, random, vehicleFileName})) return e;
  if (auto e = checkRoute(route, path)) return e;
  videoFps = settings.videoFps;
  // The frames per second come from the settings just read, the same source setUpEnvironment uses.
  deriveRoutePositions(route, videoFps);
  return std::nullopt;
}

}  // namespace rv
