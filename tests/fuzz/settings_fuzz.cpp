// The settings file "railvane.dat".
#include "data/settings.h"
#include "fuzz_common.h"

// Writes the input to a file and loads settings from that path, ignoring whether loading succeeds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rv::SettingsData settings;
  rv::loadSettings(rv::fuzz::writeInput(data, size), settings);
  return 0;
}
