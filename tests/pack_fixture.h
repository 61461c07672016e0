// A copy of the fixture scenario (settings, key map, train, line, pictures and sounds) in a
// temporary folder, for tests that damage a pack and load it as the driving window does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/form_create.h"
#include "session_fixture.h"
#include "test_util.h"

namespace rv::test {

// A copy of the fixture scenario that a test may damage.
struct PackFixture : SessionFixture {
  TempDir dir;
  PackFixture() {
    std::filesystem::copy(RV_FIXTURES_DIR "/scenario", dir.path(),
                          std::filesystem::copy_options::recursive);
    pictures.requireFiles = true;
  }
  // Replaces text in a data file (the files are Shift_JIS; the replaced parts are ASCII).
  void edit(const std::string& file, const std::string& from, const std::string& to) {
    ASSERT_TRUE(replaceInFile(dir.file(file), from, to)) << file << ": " << from;
  }
  std::optional<LoadError> create() {
    ScenarioChoice c;
    c.programFolder = dir.path() + "/";
    c.vehicleFolder = dir.path() + "/";
    c.vehicleFileName = "train_fixture.dat";
    c.routeFileName = "line_fixture.dat";
    return startRun(session, c);
  }
};

}  // namespace rv::test
