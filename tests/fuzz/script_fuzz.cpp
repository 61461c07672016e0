// The headless runner's input script: parsed, and when it parses, delivered to a run of the
// fixture scenario for a few simulated seconds through the same paths as a person's input.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  double number = 0;
  if (rv::parsePlainDecimal(text, number) && !(number >= 0)) __builtin_trap();
  std::vector<rv::ScriptEvent> script;
  std::string error;
  if (!rv::parseScript(text, script, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (script.empty()) return 0;
  rv::fuzz::FuzzRun run;
  const std::string& pack = rv::fuzz::fixturePack();
  if (!run.create(pack, "train_fixture.dat", "line_fixture.dat")) __builtin_trap();
  run.drive(script, 3);
  return 0;
}
