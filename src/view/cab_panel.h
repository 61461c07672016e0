// Building the cab panel: one sprite per panel element of the vehicle file, the "[Others]"
// lamps and the analog clock.
#pragma once

#include <optional>

#include "data/load_error.h"

namespace rv {

struct DrivingState;
class PictureLoader;
class SpriteScene;

// The analog clock's picture: 50 x 50 pixels with the hands drawn from its centre. "[Clock]"
// gives the clock's centre (its first two values) and the hand length, so the picture's top left
// is the centre less half its size. It lies just above the panel picture.
constexpr int kClockFaceSize = 50;
constexpr int kClockFaceZ = 1;

// Creates the panel sprites in their fixed order. Lamps start dark, except the door pilot lamp
// (the doors are closed until the run opens them). A picture that cannot be loaded ends the
// building with "<file>の生成エラー".
std::optional<LoadError> buildCabPanel(DrivingState& st, SpriteScene& scene,
                                       PictureLoader& pictures);

// Every vehicle panel sprite gets Y := its layout Top + dy.
void shiftPanel(const DrivingState& st, SpriteScene& scene, int dy);

}  // namespace rv
