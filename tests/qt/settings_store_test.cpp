#include "platform/qt/qt_settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "data/settings.h"
#include "test_util.h"

namespace rv {
namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(QtSettingsStore, OptionsRoundTripThroughTheIniFile) {
  test::TempDir home;
  QtSettingsStore store(home.file("cfg/Railvane/railvane.ini"));
  Options none;
  loadOptions(store, none);  // no file yet
  EXPECT_EQ(none.optMoji, 1);

  Options o{1, 0, 1, 1, 0};
  ASSERT_TRUE(saveOptions(store, o));
  Options back;
  loadOptions(store, back);
  EXPECT_EQ(back.optKanko, 1);
  EXPECT_EQ(back.optInformation, 0);
  EXPECT_EQ(back.optAts, 1);
  EXPECT_EQ(back.optTunnel, 1);
  EXPECT_EQ(back.optMoji, 0);

  // Values of other keys survive a write, and texts are kept.
  ASSERT_TRUE(store.write("Software/Railvane/orbisline", {{"Save1", std::string("東京 12:00")}}));
  ASSERT_TRUE(store.write(kControllerKey, {{"P0", 17}}));
  EXPECT_EQ(store.readText("Software/Railvane/orbisline", "Save1"), "東京 12:00");
  EXPECT_EQ(store.readInt(kControllerKey, "P0"), 17);
  EXPECT_EQ(store.readInt(kOptionsKey, "Kanko"), 1);
  EXPECT_FALSE(store.readInt(kOptionsKey, "Save1"));  // a text is not an integer
  EXPECT_FALSE(store.readInt(kOptionsKey, "Absent"));
  EXPECT_FALSE(std::filesystem::exists(store.path() + ".tmp"));
}

TEST(QtSettingsStore, AFailedWriteLeavesTheOldStoreWhole) {
  test::TempDir home;
  std::string path = home.file("railvane.ini");
  QtSettingsStore store(path);
  ASSERT_TRUE(saveOptions(store, Options{1, 1, 1, 1, 1}));
  std::string before = readAll(path);
  std::filesystem::create_directory(path + ".tmp");  // the temporary file cannot be written
  std::filesystem::create_directory(path + ".tmp/x");
  EXPECT_FALSE(saveOptions(store, Options{0, 0, 0, 0, 0}));
  EXPECT_EQ(readAll(path), before);
  Options back;
  loadOptions(store, back);
  EXPECT_EQ(back.optKanko, 1);
}

TEST(QtSettingsStore, AHalfWrittenTemporaryFileIsNeverRead) {
  test::TempDir home;
  std::string path = home.file("railvane.ini");
  QtSettingsStore store(path);
  ASSERT_TRUE(saveOptions(store, Options{1, 0, 0, 0, 1}));
  // A crash during a write leaves at most a temporary file beside the store.
  test::writeBytes(path + ".tmp", "[Software]\nRailvane\\orbisline\\Kan");
  Options back;
  loadOptions(store, back);
  EXPECT_EQ(back.optKanko, 1);
  ASSERT_TRUE(saveOptions(store, Options{0, 0, 0, 0, 1}));  // and the next write replaces it
  loadOptions(store, back);
  EXPECT_EQ(back.optKanko, 0);
}

}  // namespace
}  // namespace rv
