#include "data/route_data.h"
#include "data/route_reader.h"
#include "fuzz_common.h"
#include "platform/memory/memory_pictures.h"
#include "platform/random.h"
#include "run/driving_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = rv::fuzz::writeInput(data, size);
  rv::RouteData route;
  rv::SpriteScene scene;
  rv::MemoryPictureLoader pictures;
  rv::PanelSprites sprites;
  rv::DefaultRandom random(1);
  if (!rv::loadRoute(path, rv::RouteLoadTarget{route, scene, pictures, sprites, random, "/tmp/",
                                               "train.dat", 640, 360})) {
    rv::checkRoute(route, path);
    rv::deriveRoutePositions(route, 30);
    rv::speedProfileWarnings(route);
  }
  return 0;
}
