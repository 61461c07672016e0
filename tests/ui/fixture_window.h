// A driving window on a copy of the fixture scenario, with its per-user store in the test's own
// folder and the messages it shows collected.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"
#include "ui/driving_window.h"

namespace rv::test {

// Points the per-user store at the test's folder before any window reads it.
struct ConfigHome {
  explicit ConfigHome(const std::string& dir) {
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  }
};

struct FixtureWindow {
  TempDir dir;
  ConfigHome home{dir.path()};
  std::vector<std::string> messages;
  DrivingWindow window{nullptr, nullptr};

  FixtureWindow() {
    std::filesystem::copy(RV_FIXTURES_DIR "/scenario", dir.path(),
                          std::filesystem::copy_options::recursive);
    window.uiPort().onMessage = [this](const std::string& m) { messages.push_back(m); };
  }
  // Starts a run of the fixture train on the fixture line.
  bool create() {
    ScenarioChoice c;
    c.programFolder = dir.path() + "/";
    c.vehicleFolder = dir.path() + "/";
    c.vehicleFileName = "train_fixture.dat";
    c.routeFileName = "line_fixture.dat";
    return window.create(c);
  }
};

}  // namespace rv::test
