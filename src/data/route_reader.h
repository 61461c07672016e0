// The route file reader and the positions derived from the route's frames.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/load_error.h"

namespace rv {

struct RouteData;
struct PanelSprites;
class SpriteScene;
class PictureLoader;
class RandomSource;

struct RouteLoadTarget {
  RouteData& route;
  SpriteScene& scene;
  PictureLoader& pictures;
  PanelSprites& sprites;
  RandomSource& random;
  std::string programFolder;    // prefix of every image the file names
  std::string vehicleFileName;  // matched against "[Monitor]" sections
  int videoWidth = 0;
  int videoHeight = 0;
};

// Reads the route file at `path`. Errors carry "路線ファイルに誤りがあります。" + the label of the
// part being read + ":" + the line, then the error's own text; or the message of an image line.
std::optional<LoadError> loadRoute(const std::string& path, RouteLoadTarget target);

// What a run from the start of the line shows first: the route video's name ("[DataName]") and
// the start position's frame ("[StartPos]"), read without the rest of the file, so that the
// frame can be decoded while the run is still being chosen. Empty when the file cannot be read,
// names no video or its start is no number (reading the whole route then says why).
struct RouteVideoStart {
  std::string videoName;
  int startFrame = 0;
};
std::optional<RouteVideoStart> readRouteVideoStart(const std::string& path);

// The checks made right after the route file is read: the signal count check.
std::optional<LoadError> checkRoute(const RouteData& route, const std::string& path);

// The start station must be one of the route's stations (0 is always allowed: the route's own
// start position).
std::optional<LoadError> checkStartStation(const RouteData& route, int start,
                                           const std::string& path);

// Turns the frames of stations, signals and other objects into positions in cm along the line
// and builds the sorted protection targets.
void deriveRoutePositions(RouteData& route, int videoFps);

// Position in cm of frame f within speed-profile row j, whose start is `startCm`.
int64_t framePosition(const RouteData& route, int j, int64_t startCm, int f, int videoFps);

// Rows of the speed profile that a user should know about: rows of zero length.
std::vector<std::string> speedProfileWarnings(const RouteData& route);

}  // namespace rv
