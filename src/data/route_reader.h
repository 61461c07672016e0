// The route file reader and the positions derived from the route's frames.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/load_error.h"
#include "state/scenario_choice.h"

namespace rv {

struct RouteData;
struct RoutePictureSection;
class RandomSource;

struct RouteLoadTarget {
  RouteData& route;
  RandomSource& random;         // the delays of the preceding trains
  std::string vehicleFileName;  // matched against "[Monitor]" sections
};

// Reads the route file at `path`. Errors carry "路線ファイルに誤りがあります。" + the label of the
// part being read + ":" + the line, then the error's own text; or the message of an image line.
// The pictures the file names are recorded in `pictureSections`, not loaded; on an error the
// route holds what was read before it.
std::optional<LoadError> loadRoute(const std::string& path, RouteLoadTarget target);

// The error for picture `index` of a picture section that cannot be loaded, worded as the faults
// of the line that named it: a line of "[SignImageList]" or "[SignalImageList]" has its own
// message; any other picture has the route file message of its part and line followed by
// "<file>が見つかりません".
LoadError routePictureError(const RoutePictureSection& section, int index, const std::string& path);

// Reads the route file's "[SpeedUnit]" section again into `speedUnits` (its derived end positions
// are left at 0). A file that cannot be read, a route without the section or a row that is not
// a number leaves the route as it was and returns the error, as loadRoute would report it.
std::optional<LoadError> reloadSpeedProfile(const std::string& path, RouteData& route);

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

// The end station, when one is chosen (kNoEndStation: the route's last), must be a station of the
// route after the start station at which the train stops: the run ends when it stands there.
std::optional<LoadError> checkEndStation(const RouteData& route, int start, int end,
                                         const std::string& path);

// Turns the frames of stations, signals and other objects into positions in cm along the line
// and builds the sorted protection targets.
void deriveRoutePositions(RouteData& route, int videoFps);

// Position in cm of frame f within speed-profile row j, whose start is `startCm`.
int64_t framePosition(const RouteData& route, int j, int64_t startCm, int f, int videoFps);

// The frame of the route video at a position in cm along the line: the last frame of the first
// speed-profile row whose stretch holds the position that lies at or before it; -1 when no row
// holds it (before the line's start, beyond its end, or a route without a speed profile).
int frameAtPosition(const RouteData& route, double cm, int videoFps);
// The position in cm of a frame: in the first speed-profile row that holds it; nothing when no
// row does.
std::optional<int64_t> positionAtFrame(const RouteData& route, int frame, int videoFps);

// Rows of the speed profile that a user should know about: rows of zero length.
std::vector<std::string> speedProfileWarnings(const RouteData& route);

}  // namespace rv
