// The text files of the pack: settings, key map, help text, the three vehicle files, the five
// route files and the read-me document.
#pragma once

#include <string>
#include <vector>

#include "artwork.h"
#include "line_layout.h"
#include "routes.h"

namespace demo {

class Pack;

constexpr const char* kVideoFolder = "movie\\";
constexpr const char* kVideoName = "lumen";
constexpr const char* kStationMovieName = "lumen_hoshikawa";

struct VehicleFile {
  std::string folder;  // "" or "dc/"
  std::string file;    // "train_E233.dat"
  VehicleArt art;
};
// The three vehicles with their panel layouts.
std::vector<VehicleFile> vehicleFiles();

std::vector<std::string> settingsLines();
std::vector<std::string> masconLines();
std::vector<std::string> operationLines();
std::vector<std::string> vehicleLines(const VehicleFile& v);
// stationMovieFrames: frame count of the station side video (0: no side video).
std::vector<std::string> routeLines(const Line& line, const RouteInfo& route,
                                    int stationMovieFrames);
std::string readmeHtml(const Line& line, const std::vector<RouteInfo>& routes);

}  // namespace demo
