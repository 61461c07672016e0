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
    std::string path = dir.file(file);
    auto bytes = readFileBytes(path).value();
    auto at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
    writeBytes(path, bytes);
  }
  std::optional<LoadError> create() {
    ScenarioChoice c;
    c.programFolder = dir.path() + "/";
    c.vehicleFolder = dir.path() + "/";
    c.vehicleFileName = "train_fixture.dat";
    c.routeFileName = "line_fixture.dat";
    return FormCreate(session, c);
  }
};

}  // namespace rv::test
