// Draws the view from the cab of a train on the demo line: sky, fields, ballast, sleepers, rails,
// catenary, platforms with name boards, signals, signs, the tunnel and the level crossing, in a
// simple perspective projection. The camera geometry matches the route file's [Perspective].
#pragma once

#include <QImage>

#include <map>
#include <string>
#include <vector>

#include "line_layout.h"

namespace demo {

// Camera: horizon line, focal length and eye height for the 640 × 360 view. Ground seen at the
// bottom edge lies kPerspectiveDepth metres ahead; the horizon lies kPerspectiveRise pixels above
// the bottom edge.
constexpr double kHorizonY = 150.0;
constexpr double kFocal = 420.0;
constexpr double kEyeHeight = 2.7;
constexpr double kPerspectiveRise = kVideoHeight - kHorizonY;
constexpr double kPerspectiveDepth = kFocal * kEyeHeight / kPerspectiveRise;

struct SceneExtras {
  bool passengers = false;    // people walking to the train (the station side video)
  double passengerPhase = 0;  // 0 … 1 through the side video
};

class Scenery {
 public:
  // width × height: the size of the pictures (the route video is kVideoWidth × kVideoHeight; title
  // pictures are larger and use the same proportions of the projection).
  Scenery(const Line& line, int width, int height);

  // Draws the view at camera position m (metres along the line). frame animates the crossing
  // lamps; metresPerFrame blurs the sleepers as a camera would.
  void render(QImage& img, double m, int frame, double metresPerFrame,
              const SceneExtras& extras = {}) const;

 private:
  struct Building {
    double s, x, width, height;
    unsigned color;
    bool tree;
  };
  void buildBackground();

  const Line& line_;
  int w_, h_;
  double scale_;
  QImage background_;
  std::vector<Building> buildings_;
  std::vector<QImage> nameBoards_;
  std::map<std::string, QImage> signBoards_;
};

}  // namespace demo
