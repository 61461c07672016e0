/*
 * Writes arbitrary bytes to a file, loads them as a vehicle, then builds the error for each image
 * block reading the load recorded.
 */
#include "data/vehicle_reader.h"
#include "fuzz_common.h"
#include "state/vehicle_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = rv::fuzz::writeInput(data, size);
  rv::VehicleData veh;
  rv::loadVehicle(path, rv::VehicleLoadTarget{veh});
  for (const auto& reading : veh.imageBlockReadings) rv::imageBlockError(reading, path);
  return 0;
}
