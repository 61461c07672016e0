// The vehicle file reader.
#pragma once

#include <optional>
#include <string>

#include "data/load_error.h"

namespace rv {

struct VehicleData;
struct PanelSprites;
class SpriteScene;
class PictureLoader;

struct VehicleLoadTarget {
  VehicleData& veh;
  SpriteScene& scene;
  PictureLoader& pictures;
  PanelSprites& sprites;
  std::string vehicleFolder;  // prefix of every image the file names
};

// Reads the vehicle file at `path`. Errors carry "車両ファイルに誤りがあります" followed by the
// label of the part being read, or the message of a consistency check.
std::optional<LoadError> loadVehicle(const std::string& path, VehicleLoadTarget target);

}  // namespace rv
