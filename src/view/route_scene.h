// The pictures the route file names over the video (signs, stop lines, signals, the animation and
// traffic signal lists, the monitor): loaded, and their sprites created, from what the route
// reader recorded.
#pragma once

#include <optional>
#include <string>

#include "data/load_error.h"

namespace rv {

struct RouteData;
struct PanelSprites;
class PictureLoader;
class SpriteScene;

struct RouteSceneTarget {
  RouteData& route;       // its picture sections; the monitor's sprite is filled
  PanelSprites& sprites;  // the route's sprites are filled
  SpriteScene& scene;
  PictureLoader& pictures;
  std::string programFolder;  // prefix of every picture the file names
  std::string routeFile;      // the file, named in messages
  int videoWidth = 0;         // the view the signs are placed on
  int videoHeight = 0;
};

// Builds the picture sections in file order, each as it was read:
// - "[SignImageList]": the stop target board, the three stop lines (the whole picture stretched
//   to the view's width, `size` high or the picture's height for 0, alpha 64), the gradient and
//   speed limit signs, the remaining distance scale (black transparent), two level crossing
//   lamps and the other sign, all at Z 100 but the stop lines;
// - "[SignalImageList]": the signal head (Z 100) and the sub-signals S (Z 101), L and R (Z 100);
// - "[AnimImageList]" and "[TrafficSignalImageList]": their 100 x 75 pictures; the first list
//   that has pictures creates the hidden animation sprite (Z 99), or the hidden traffic light
//   (Z 102) and its repeater (Z 103);
// - "[Monitor]": its picture at its place, Z 51 (a reading without a file: no monitor).
// A picture that cannot be loaded ends the building with the route reader's message for it.
std::optional<LoadError> buildRouteScene(RouteSceneTarget target);

}  // namespace rv
