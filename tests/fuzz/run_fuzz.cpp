// A whole run: the input replaces files of the fixture scenario, the run is created as the
// driving window creates it, and the train is driven for a few simulated seconds, so that values
// from the files reach the dynamics, the tick and the sounds.
//
// The input is the vehicle file. A line "@@@ NAME" starts another file of the pack: "@@@ line"
// the route file, "@@@ railvane" the settings, "@@@ mascon" the key map. Files the input does not
// give are the fixture's own. "@@@ start" gives the start station's index (decimal; 0 otherwise),
// as the title window's choice of a later station does.
#include <string_view>

#include "fuzz_common.h"
#include "fuzz_run.h"
#include "platform/text_file.h"

namespace {

// Power from the start (a train with conductor-worked doors and a pneumatic brake moves after
// about 5.5 s), brakes after 7 s, and the keys that move the clock and the video.
constexpr const char* kDrive =
    "100 neutral\n"
    "200 power+\n"
    "300 power+\n"
    "400 key z\n"
    "450 keyup z\n"
    "500 notch 4 0\n"
    "1000 key Shift+F6\n"
    "1050 keyup F6\n"
    "7000 brake+\n"
    "7050 key a\n"
    "7100 keyup a\n"
    "7200 notch 0 3\n"
    "7300 key Shift+F2\n"
    "7350 keyup F2\n"
    "7400 char space\n"
    "7500 reverser n\n"
    "7600 reverser f\n"
    "7800 eb\n";
constexpr double kSeconds = 8;

const std::vector<rv::ScriptEvent>& driveScript() {
  static const std::vector<rv::ScriptEvent> script = [] {
    std::vector<rv::ScriptEvent> events;
    std::string error;
    if (!rv::parseScript(kDrive, events, error)) __builtin_trap();
    return events;
  }();
  return script;
}

// The pack's files by name, the fixture's own unless the input gives them.
struct PackFiles {
  std::string train, line, railvane, mascon, start;
};

const PackFiles& fixtureFiles() {
  static const PackFiles files = [] {
    auto read = [](const char* name) {
      return rv::readFileBytes(std::string(RV_FIXTURES_DIR "/scenario/") + name).value_or("");
    };
    return PackFiles{read("train_fixture.dat"), read("line_fixture.dat"), read("railvane.dat"),
                     read("mascon.dat"), ""};
  }();
  return files;
}

// Splits the input at lines "@@@ NAME".
PackFiles splitInput(std::string_view input) {
  PackFiles files = fixtureFiles();
  std::string* current = &files.train;
  std::string ignored;
  for (;;) {
    size_t at = input.find("@@@ ");
    while (at != std::string_view::npos && at > 0 && input[at - 1] != '\n') {
      at = input.find("@@@ ", at + 1);
    }
    *current = input.substr(0, at);
    if (at == std::string_view::npos) break;
    input.remove_prefix(at + 4);
    const size_t end = std::min(input.find('\n'), input.size());
    const std::string_view name = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
    current = name.starts_with("line")       ? &files.line
              : name.starts_with("railvane") ? &files.railvane
              : name.starts_with("mascon")   ? &files.mascon
              : name.starts_with("start")    ? &files.start
                                             : &ignored;
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& pack = rv::fuzz::fixturePack();
  const PackFiles files = splitInput(std::string_view(reinterpret_cast<const char*>(data), size));
  rv::fuzz::writeFile(pack + "train_fuzz.dat", files.train);
  rv::fuzz::writeFile(pack + "line_fuzz.dat", files.line);
  rv::fuzz::writeFile(pack + "railvane.dat", files.railvane);
  rv::fuzz::writeFile(pack + "mascon.dat", files.mascon);
  int start = 0;
  for (char c : files.start.substr(0, 4)) {
    if (c < '0' || c > '9') break;
    start = start * 10 + (c - '0');
  }
  rv::fuzz::FuzzRun run;
  if (run.create(pack, "train_fuzz.dat", "line_fuzz.dat", start)) {
    run.drive(driveScript(), kSeconds);
  }
  return 0;
}
