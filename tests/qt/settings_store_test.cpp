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

TEST(QtSettingsStore, ATextWithCommasReadsBackWholeQuotedOrNot) {
  test::TempDir home;
  const std::string path = home.file("railvane.ini");
  {
    std::ofstream out(path);
    out << "[Software]\nRailvane\\orbisline\\Save2=line_a.dat,3,45,1200,36000,150000,0\n";
  }
  QtSettingsStore store(path);
  EXPECT_EQ(store.readText(kOptionsKey, "Save2"), "line_a.dat,3,45,1200,36000,150000,0");
  ASSERT_TRUE(store.write(kOptionsKey, {{"Save1", std::string("line_b.dat,1,0,5,6,7,8")},
                                        {"Save1Title", std::string("北線,上り（東～西）")}}));
  QtSettingsStore again(path);
  EXPECT_EQ(again.readText(kOptionsKey, "Save1"), "line_b.dat,1,0,5,6,7,8");
  EXPECT_EQ(again.readText(kOptionsKey, "Save1Title"), "北線,上り（東～西）");
  EXPECT_EQ(again.readText(kOptionsKey, "Save2"), "line_a.dat,3,45,1200,36000,150000,0");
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

namespace rv {
namespace {

TEST(QtSettingsStore, TheFileIsParsedOnceWhileItIsUnchanged) {
  test::TempDir home;
  QtSettingsStore store(home.file("railvane.ini"));
  ASSERT_TRUE(saveOptions(store, Options{1, 0, 1, 0, 1}));
  std::vector<std::pair<std::string, StoreValue>> map;
  for (int i = 0; i < 6; ++i) map.emplace_back("P" + std::to_string(i), 10 + i);
  ASSERT_TRUE(store.write(kControllerKey, map));
  const int before = store.parseCount();
  Options o;
  ControllerMap m;
  loadOptions(store, o);
  loadControllerMap(store, m);  // 21 reads in all
  EXPECT_EQ(store.parseCount(), before + 1);
  EXPECT_EQ(o.optKanko, 1);
  EXPECT_EQ(m.ctrlPowerCodes[5], 15);
  // A write changes the file: the next read sees the new values.
  ASSERT_TRUE(saveOptions(store, Options{0, 0, 1, 0, 1}));
  loadOptions(store, o);
  EXPECT_EQ(o.optKanko, 0);
  EXPECT_EQ(store.parseCount(), before + 2);
}

TEST(QtSettingsStore, AWriteThatCannotLandSaysWhyAndTouchesNothing) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
    const char* why;
  } cases[] = {
      {"damaged store",
       [](const std::string& p) { test::writeBytes(p, std::string("\x00\xff[[[=\n\x01", 9)); },
       "damaged"},
      {"a folder in its place",
       [](const std::string& p) { std::filesystem::create_directories(p); }, "not a file"},
      {"a file in place of its folder",
       [](const std::string& p) {
         test::writeBytes(std::filesystem::path(p).parent_path().string(), "x");
       },
       "folder cannot be made"},
  };
  for (const Case& c : cases) {
    test::TempDir home;
    const std::string path = home.file("cfg/railvane.ini");
    std::filesystem::create_directories(home.file("cfg"));
    if (std::string(c.what) == "a file in place of its folder")
      std::filesystem::remove(home.file("cfg"));
    c.make(path);
    const std::string before = std::filesystem::is_regular_file(path) ? readAll(path) : "";
    QtSettingsStore store(path);
    EXPECT_FALSE(saveOptions(store, Options{1, 1, 1, 1, 1})) << c.what;
    EXPECT_NE(store.lastWriteError().find(c.why), std::string::npos)
        << c.what << ": " << store.lastWriteError();
    EXPECT_NE(store.lastWriteError().find(path), std::string::npos) << c.what;
    if (std::filesystem::is_regular_file(path)) {
      EXPECT_EQ(readAll(path), before) << c.what;
    }
    EXPECT_TRUE(store.takeFailureReport());
    EXPECT_FALSE(store.takeFailureReport());  // said once
  }
}

}  // namespace
}  // namespace rv
