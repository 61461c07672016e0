// The key map "mascon.dat".
#include "data/settings.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rv::KeyMap keys;
  rv::loadKeyMap(rv::fuzz::writeInput(data, size), keys);
  // The table keeps its capacity whatever the file holds.
  if (keys.count < 0 || keys.count > rv::KeyMap{}.masconCodes.kSize) __builtin_trap();
  return 0;
}
