// A saved driving state restored from the Save menu: the input is what the per-user store holds
// in slot 1 (a line edited by hand, damaged, or saved on another version of the route). A run of
// the fixture scenario restores it and is driven on for a few simulated seconds, saving and
// restoring once more, so that whatever a restore accepts reaches the dynamics, the tick and the
// video frames.
//
// The input's first line is the slot's state line, the rest (when there is a line end) its title.
// A state line names its route first: "line_fixture.dat" is the route of this run.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "fuzz_run.h"
#include "platform/store.h"

namespace {

// Restore at once, then power, the keys that move the clock and the video, brakes, and a save
// and restore of what the run came to.
constexpr const char* kDrive =
    "50 load 1\n"
    "100 neutral\n"
    "200 notch 4 0\n"
    "300 key z\n"
    "350 keyup z\n"
    "1000 key Shift+F6\n"
    "1050 keyup F6\n"
    "2500 save 2\n"
    "2600 load 2\n"
    "3000 notch 0 3\n"
    "3500 key a\n"
    "3550 keyup a\n"
    "3800 eb\n";
constexpr double kSeconds = 4;

const std::vector<rv::ScriptEvent>& driveScript() {
  static const std::vector<rv::ScriptEvent> script = [] {
    std::vector<rv::ScriptEvent> events;
    std::string error;
    if (!rv::parseScript(kDrive, events, error)) __builtin_trap();
    return events;
  }();
  return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  rv::fuzz::FuzzRun run;
  run.store.set(rv::kOptionsKey, "Save1", std::string(input.substr(0, cut)));
  if (cut != std::string_view::npos) {
    run.store.set(rv::kOptionsKey, "Save1Title", std::string(input.substr(cut + 1)));
  }
  if (!run.create(rv::fuzz::fixturePack(), "train_fixture.dat", "line_fixture.dat")) {
    __builtin_trap();
  }
  run.drive(driveScript(), kSeconds);
  // Whatever was restored, the train stays a train: finite speed and position.
  const auto& st = run.session.st;
  if (!std::isfinite(static_cast<double>(st.speedKmh)) ||
      !std::isfinite(static_cast<double>(st.positionCm))) {
    __builtin_trap();
  }
  return 0;
}
