#include "data/route_reader.h"
#include "fuzz_common.h"
#include "platform/random.h"
#include "state/route_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = rv::fuzz::writeInput(data, size);
  rv::RouteData route;
  rv::DefaultRandom random(1);
  const auto error = rv::loadRoute(path, rv::RouteLoadTarget{route, random, "train.dat"});
  // Every picture the file named can be reported missing, also in a file read up to a fault.
  for (const auto& section : route.pictureSections) {
    for (size_t i = 0; i < section.pictures.size(); ++i) {
      rv::routePictureError(section, static_cast<int>(i), path);
    }
  }
  if (!error) {
    rv::checkRoute(route, path);
    rv::deriveRoutePositions(route, 30);
    rv::speedProfileWarnings(route);
  }
  return 0;
}
