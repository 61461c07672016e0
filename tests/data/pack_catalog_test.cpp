/*
 * Builds throwaway packs by copying the fixture scenario into a temporary folder. It then checks
 * how packs are described and listed from demo, collected and recent sources. It also checks how a
 * folder is verified as a run would load it and how the recent-folder list is kept. Folder names
 * from packFolderName end in a separator, so tests append file names to them directly.
 */
#include "data/pack_catalog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "state/scenario_choice.h"
#include "test_util.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

// A pack under `parent`: the fixture scenario copied to parent/name, with a title route file
// that names the line when `line` is given.
std::string makePack(const std::string& parent, const std::string& name,
                     const std::string& line = {}) {
  const std::string folder = parent + "/" + name;
  fs::create_directories(folder);
  fs::copy(RV_FIXTURES_DIR "/scenario", folder, fs::copy_options::recursive);
  if (!line.empty()) {
    // The first title route file is written only when a line name is given, as Shift JIS lines
    // under [LineName]. Without it, describePack falls back to the folder name.
    test::writeSjisLines(folder + "/" + std::string(kTitleRouteFiles[0]), {"[LineName]", line});
  }
  return packFolderName(folder);
}

TEST(PackCatalog, DescribesAPackByItsLineNameAndTitlePicture) {
  test::TempDir dir;
  const std::string named = makePack(dir.path(), "lumen", "ルーメン線");
  test::writeBytes(named + "image/title/title01.jpg", "not decoded here");
  const std::string unnamed = makePack(dir.path(), "bare");

  auto a = describePack(named);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->lineName, "ルーメン線");
  EXPECT_EQ(a->folder, named);
  EXPECT_NE(a->picture.find("title01.jpg"), std::string::npos);

  auto b = describePack(unnamed);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->lineName, "bare") << "a pack without a title route is named by its folder";
  EXPECT_TRUE(b->picture.empty());

  // The temporary folder holds packs but no railvane.dat of its own.
  EXPECT_FALSE(describePack(dir.path())) << "a folder without railvane.dat is no pack";
  EXPECT_FALSE(describePack(dir.file("missing")));
}

TEST(PackCatalog, ListsTheDemoThenCollectedPacksThenRecentOnesEachOnce) {
  test::TempDir dir;
  const std::string demo = makePack(dir.path() + "/share", "demo", "デモ線");
  const std::string collected = dir.path() + "/packs";
  const std::string b = makePack(collected, "b-line");
  const std::string a = makePack(collected, "a-line");
  fs::create_directories(collected + "/not-a-pack");
  const std::string elsewhere = makePack(dir.path() + "/elsewhere", "x");

  PackSources sources;
  // Only the first demo folder that exists is listed, so the second demo is not among the four
  // entries. The recent list repeats a, which is already collected, names a removed folder and
  // names elsewhere twice; only one entry for elsewhere survives.
  sources.demoFolders = {dir.file("no-demo-here"), demo, makePack(dir.path(), "second-demo")};
  sources.collectedParent = collected;
  sources.recent = {elsewhere, a, dir.file("removed-since"), elsewhere};
  const auto packs = knownPacks(sources);

  ASSERT_EQ(packs.size(), 4u);
  EXPECT_EQ(packs[0].folder, demo);
  EXPECT_EQ(packs[0].source, PackEntry::Source::Demo);
  EXPECT_EQ(packs[0].lineName, "デモ線");
  EXPECT_EQ(packs[1].folder, a) << "collected packs by folder name";
  EXPECT_EQ(packs[2].folder, b);
  EXPECT_EQ(packs[2].source, PackEntry::Source::Collected);
  EXPECT_EQ(packs[3].folder, elsewhere);
  EXPECT_EQ(packs[3].source, PackEntry::Source::Recent);
}

TEST(PackCatalog, ChecksAFolderAsARunWouldLoadIt) {
  test::TempDir dir;
  const std::string good = makePack(dir.path(), "good");
  EXPECT_FALSE(checkPack(good));

  auto none = checkPack(dir.path());
  ASSERT_TRUE(none);
  EXPECT_NE(none->file.find("railvane.dat"), std::string::npos);

  const std::string bad = makePack(dir.path(), "bad");
  ASSERT_TRUE(test::replaceInFile(bad + "railvane.dat", "30,1", "0,1"));
  auto broken = checkPack(bad);
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->file, bad + "railvane.dat");
  EXPECT_EQ(broken->line, 3) << broken->where();
}

TEST(PackCatalog, RecentFoldersAreNewestFirstOnceAndBounded) {
  const std::vector<std::string> before = {"/p/a/", "/p/b/", "/p/c/"};
  // An existing folder moves to the front, and a new one with a bound of 3 pushes out the oldest.
  // Paths come back normalised and ending in a slash.
  EXPECT_EQ(withRecent(before, "/p/b"), (std::vector<std::string>{"/p/b/", "/p/a/", "/p/c/"}));
  EXPECT_EQ(withRecent(before, "/p/d/", 3), (std::vector<std::string>{"/p/d/", "/p/a/", "/p/b/"}));
  EXPECT_EQ(withRecent({}, "/p/./e/../f"), (std::vector<std::string>{"/p/f/"}));
}

}  // namespace
}  // namespace rv
