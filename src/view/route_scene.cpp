#include "view/route_scene.h"

#include <algorithm>

#include "data/route_reader.h"
#include "platform/sprite_scene.h"
#include "state/driving_state.h"
#include "state/route_data.h"

namespace rv {
namespace {

// A stop line marks the track in the video: it lies beneath the cab panel (Z 0) and everything
// else, so that the panel hides it where it covers the track just ahead of the train.
constexpr int kStopLineZ = -1;

constexpr const char* kSignImages[kSignImageLines] = {
    "img_unten_teimoku",  "img_unten_teimokuS", "img_unten_teimokuM",
    "img_unten_teimokuE", "img_unten_slope",    "img_unten_limit",
    "img_unten_remain",   "img_unten_cross",    "img_unten_other",
};

class RouteScene {
 public:
  explicit RouteScene(RouteSceneTarget& t) : t_(t), scene_(t.scene), sp_(t.sprites) {}

  std::optional<LoadError> build(const RoutePictureSection& section) {
    section_ = &section;
    switch (section.list) {
      case RoutePictureList::Signs:
        return signs();
      case RoutePictureList::Signals:
        return signals();
      case RoutePictureList::Animation:
        return animation();
      case RoutePictureList::TrafficSignals:
        return trafficSignals();
      case RoutePictureList::Monitor:
        return monitor();
    }
    return std::nullopt;
  }

 private:
  int count(int fixedLines) const {
    return std::min(static_cast<int>(section_->pictures.size()), fixedLines);
  }
  const RoutePicture& picture(int i) const { return section_->pictures[i]; }
  int load(int i, const std::string& name, int pw, int ph, bool transparent,
           std::optional<Argb> key = std::nullopt) {
    return scene_.addImage(t_.pictures, name, t_.programFolder + picture(i).file, pw, ph,
                           transparent, key);
  }
  LoadError fault(int i) const { return routePictureError(*section_, i, t_.routeFile); }

  std::optional<LoadError> signs() {
    const int W = t_.videoWidth, H = t_.videoHeight;
    for (int i = 0; i < count(kSignImageLines); ++i) {
      const int size = picture(i).size;
      const bool stopLine = i >= 1 && i <= 3;
      const int img = stopLine ? load(i, kSignImages[i], 0, 0, false)
                      : i == 6 ? load(i, kSignImages[i], size, 900, true, Argb{0xFF000000u})
                               : load(i, kSignImages[i], size, size, true);
      if (img < 0) return fault(i);
      const ImageItem* it = scene_.image(img);
      auto square = [&](double x, double y) {
        return scene_.addSprite(img, x, y, 100, it->cellWidth(), it->cellHeight());
      };
      auto line = [&]() {
        const int id = scene_.addSprite(img, 0, 0, kStopLineZ, W, size > 0 ? size : it->height);
        scene_.setAlpha(id, 64);
        return id;
      };
      switch (i) {
        case 0:
          sp_.stopBoard = square(static_cast<double>(W) - size, 0);
          break;
        case 1:
          sp_.stopLineS = line();
          break;
        case 2:
          sp_.stopLineM = line();
          break;
        case 3:
          sp_.stopLineE = line();
          break;
        case 4:
          sp_.slope = square(Round(W * 0.825), Round(H * 0.55));
          break;
        case 5:
          sp_.limit = square(Round(W * 0.825), Round(H * 0.35));
          break;
        case 6:
          sp_.remain = square(static_cast<double>(W) - size, 0);
          break;
        case 7:
          sp_.cross1 = square(0, Round(H * 0.4));
          sp_.cross2 = square(0, Round(H * 0.4));
          break;
        case 8:
          sp_.otherSign = square(0, Round(H * 0.45));
          break;
      }
    }
    return std::nullopt;
  }

  std::optional<LoadError> signals() {
    struct Line {
      const char* name;
      int z;
      int* sprite;
    };
    const Line lines[kSignalImageLines] = {
        {"img_unten_signal", 100, &sp_.signal},
        {"img_unten_signal_S", 101, &sp_.signalS},
        {"img_unten_signal_L", 100, &sp_.signalL},
        {"img_unten_signal_R", 100, &sp_.signalR},
    };
    for (int i = 0; i < count(kSignalImageLines); ++i) {
      const RoutePicture& p = picture(i);
      const int img = load(i, lines[i].name, p.patternWidth, p.patternHeight, true);
      if (img < 0) return fault(i);
      const ImageItem* it = scene_.image(img);
      *lines[i].sprite = scene_.addSprite(img, 0, 0, lines[i].z, it->cellWidth(), it->cellHeight());
    }
    return std::nullopt;
  }

  // Loads the pictures of a list as "<prefix>0", "<prefix>1" ...
  std::optional<LoadError> pictureList(const std::string& prefix) {
    for (int k = 0; k < static_cast<int>(section_->pictures.size()); ++k) {
      if (load(k, prefix + std::to_string(k), 100, 75, true) < 0) return fault(k);
    }
    return std::nullopt;
  }

  // The animation sprite shows one picture of the animation list at a time: 100 x 75 at the
  // upper left of the view (5 % in from the left, 8 % down), over the video and under the signs
  // and signals. Hidden until an "[Anim]" stretch shows a picture.
  std::optional<LoadError> animation() {
    if (auto e = pictureList(kAnimImagePrefix)) return e;
    if (sp_.animation >= 0 || section_->pictures.empty()) return std::nullopt;
    const int img = scene_.findImage(std::string(kAnimImagePrefix) + "0");
    const ImageItem* it = scene_.image(img);
    if (!it) return std::nullopt;
    sp_.animation = scene_.addSprite(img, Round(t_.videoWidth * 0.05), Round(t_.videoHeight * 0.08),
                                     kAnimationZ, it->cellWidth(), it->cellHeight());
    scene_.setVisible(sp_.animation, false);
    return std::nullopt;
  }

  // The road traffic signal and its repeater show one picture of the list each (the traffic
  // signal rule swaps the picture). They lie over the video with the lineside signals: the light
  // at Z 102 and the repeater at Z 103, both above the signal heads (Z 100 and 101); the light
  // in the upper middle of the view, the repeater under it. Both are hidden until a traffic
  // signal comes into view.
  std::optional<LoadError> trafficSignals() {
    if (auto e = pictureList("img_traffic")) return e;
    const int first = scene_.findImage("img_traffic0");
    if (first < 0 || sp_.trafficLight >= 0) return std::nullopt;
    const double x = Round(t_.videoWidth * 0.55), y = Round(t_.videoHeight * 0.08);
    sp_.trafficLight = scene_.addSprite(first, x, y, 102, 100, 75);
    sp_.trafficRepeater = scene_.addSprite(first, x, y + 80, 103, 100, 75);
    scene_.setVisible(sp_.trafficLight, false);
    scene_.setVisible(sp_.trafficRepeater, false);
    return std::nullopt;
  }

  std::optional<LoadError> monitor() {
    ImageBlock& b = t_.route.monitorImage;
    b.sprite = -1;
    if (section_->pictures.empty()) return std::nullopt;
    const RoutePicture& p = picture(0);
    const int img = load(0, "img_mon", p.patternWidth, p.patternHeight, true);
    if (img < 0) return fault(0);
    const ImageItem* it = scene_.image(img);
    b.sprite = scene_.addSprite(img, p.x, p.y, 51, it->cellWidth(), it->cellHeight());
    scene_.setVisible(b.sprite, true);
    sp_.monitor = b.sprite;
    return std::nullopt;
  }

  RouteSceneTarget& t_;
  SpriteScene& scene_;
  PanelSprites& sp_;
  const RoutePictureSection* section_ = nullptr;
};

}  // namespace

std::optional<LoadError> buildRouteScene(RouteSceneTarget target) {
  RouteScene scene(target);
  for (const RoutePictureSection& section : target.route.pictureSections) {
    if (auto e = scene.build(section)) return e;
  }
  return std::nullopt;
}

}  // namespace rv
