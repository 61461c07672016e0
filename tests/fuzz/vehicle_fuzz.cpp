#include "data/vehicle_data.h"
#include "data/vehicle_reader.h"
#include "fuzz_common.h"
#include "platform/memory/memory_pictures.h"
#include "run/driving_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = rv::fuzz::writeInput(data, size);
  rv::VehicleData veh;
  rv::SpriteScene scene;
  rv::MemoryPictureLoader pictures;
  rv::PanelSprites sprites;
  rv::loadVehicle(path, rv::VehicleLoadTarget{veh, scene, pictures, sprites, "/tmp/"});
  return 0;
}
