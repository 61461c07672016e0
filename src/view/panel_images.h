// The vehicle file's multi-pattern images (cab signal, notch and gear displays, digital speed):
// their pictures loaded and their sprites created from what the vehicle reader recorded.
#pragma once

#include <optional>
#include <string>

#include "data/load_error.h"

namespace rv {

struct VehicleData;
class PictureLoader;
class SpriteScene;

struct PanelImagesTarget {
  VehicleData& veh;  // its image section readings; each image block's sprite is filled
  SpriteScene& scene;
  PictureLoader& pictures;
  std::string vehicleFolder;  // prefix of every picture the file names
  std::string vehicleFile;    // the file, named in messages
};

// Creates one sprite per reading with a file name, in file order, at the reading's place with the
// size of one pattern; a reading without a file name leaves its section without a sprite. A
// picture that cannot be loaded ends the building with the vehicle reader's message for that
// section and line.
std::optional<LoadError> buildPanelImages(PanelImagesTarget target);

}  // namespace rv
