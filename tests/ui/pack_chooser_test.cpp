/*
 * Checks PackChooser, the dialog that lists scenario packs from demo folders, a packs folder and
 * the recent packs kept in a MemoryStore. ChooserFixture builds each pack by copying the fixture
 * scenario and giving its route file a line name. It also makes choosers whose messages are
 * collected rather than shown. The tests cover the listing order, remembering the last pack,
 * adding any folder so that it comes back as a Recent entry, refusing folders that are not packs,
 * and a store that cannot be written.
 */
#include "ui/pack_chooser.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/memory/memory_store.h"
#include "state/scenario_choice.h"
#include "test_util.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

// A demo folder and a packs folder with one pack in it; the application object comes from the
// title window's tests, which share this program.
struct ChooserFixture {
  test::TempDir dir;
  MemoryStore store;
  std::vector<std::string> messages;
  // Members are initialised in declaration order, so `dir` exists before these packs are built in
  // it; each member keeps the name that packFolderName gives.
  std::string demo = pack(dir.path() + "/share/railvane/demo", "Lumen");
  std::string placed = pack(dir.path() + "/packs/placed", "Placed");

  static std::string pack(const std::string& folder, const std::string& line) {
    fs::create_directories(folder);
    fs::copy(RV_FIXTURES_DIR "/scenario", folder, fs::copy_options::recursive);
    // Overwrites the first title route file with a [LineName] section, so each pack carries its
    // own line name, which the chooser lists as lineName.
    test::writeSjisLines(folder + "/" + kTitleRouteFiles[0], {"[LineName]", line});
    return packFolderName(folder);
  }
  PackSources sources() {
    // The demo folder is given through bin/.., yet the listing test expects it as `demo`, the name
    // made from the plain path.
    return {{dir.path() + "/bin/../share/railvane/demo"},
            dir.path() + "/packs",
            storedRecentPacks(store)};
  }
  std::unique_ptr<PackChooser> chooser() {
    auto c = std::make_unique<PackChooser>(sources(), store);
    // Messages go into the fixture instead of a box, so the tests can count them.
    c->showMessage = [this](const std::string& m) { messages.push_back(m); };
    return c;
  }
};

TEST(PackChooser, ListsTheDemoAndThePacksPlacedInThePacksFolder) {
  ChooserFixture f;
  auto c = f.chooser();
  ASSERT_EQ(c->packs().size(), 2u);
  EXPECT_EQ(c->packs()[0].folder, f.demo);
  EXPECT_EQ(c->packs()[0].lineName, "Lumen");
  EXPECT_EQ(c->packs()[1].folder, f.placed);
  // With nothing stored yet, row 0, the demo, is the one selected.
  EXPECT_EQ(c->currentRow(), 0) << "the demo is offered first when nothing was chosen before";
}

TEST(PackChooser, RemembersTheLastChoice) {
  ChooserFixture f;
  {
    auto c = f.chooser();
    // Row 1 is the placed pack. The block's end destroys this chooser before the store is read
    // below.
    c->selectRow(1);
    ASSERT_TRUE(c->openSelected());
    EXPECT_EQ(c->chosenFolder(), f.placed);
    EXPECT_EQ(c->result(), QDialog::Accepted);
  }
  EXPECT_EQ(storedLastPack(f.store), f.placed);
  auto again = f.chooser();
  EXPECT_EQ(again->currentRow(), 1) << "the pack chosen last time is selected";
  EXPECT_TRUE(f.messages.empty());
}

TEST(PackChooser, OpenFolderAddsAnyPackAndListsItNextTime) {
  ChooserFixture f;
  const std::string other = ChooserFixture::pack(f.dir.path() + "/elsewhere/mine", "Mine");
  {
    auto c = f.chooser();
    // askFolder answers with the same folder; openFolder is also handed the folder directly.
    c->askFolder = [&] { return other; };
    ASSERT_TRUE(c->openFolder(other));
  }
  auto again = f.chooser();
  // The added folder comes third, after the demo and the placed pack. It was opened last, so it is
  // the selected row.
  ASSERT_EQ(again->packs().size(), 3u);
  EXPECT_EQ(again->packs()[2].folder, other);
  EXPECT_EQ(again->packs()[2].source, PackEntry::Source::Recent);
  EXPECT_EQ(again->currentRow(), 2);
}

TEST(PackChooser, RefusesAFolderThatIsNoPackAndStaysOpen) {
  struct Case {
    const char* what;
    // Builds the folder to be refused inside the case's own fixture and returns its path.
    std::function<std::string(ChooserFixture&)> make;
    std::vector<std::string> said;  // parts the message must hold
    // English wording that must not appear in the message.
    std::vector<std::string> notSaid;
  };
  const std::vector<Case> cases = {
      {"no railvane.dat",
       [](ChooserFixture& f) {
         fs::create_directories(f.dir.path() + "/empty");
         return f.dir.path() + "/empty";
       },
       {"railvane.dat", "はシナリオパックとして開けません"},
       {"not a scenario pack"}},
      {"a frame rate of 0",
       [](ChooserFixture& f) {
         const std::string p = ChooserFixture::pack(f.dir.path() + "/broken", "Broken");
         EXPECT_TRUE(test::replaceInFile(p + "railvane.dat", "30,1", "0,1"));
         return p;
       },
       {"railvane.dat の 3 行目", "0,1", "映像のフレームレート '0' は 1 以上でなければなりません"},
       {"frame rate"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case, so every case starts with an empty store and no messages.
    ChooserFixture f;
    const std::string folder = c.make(f);
    auto chooser = f.chooser();
    // A refused folder leaves no chosen folder and does not accept the dialog. It gives exactly
    // one message, which must hold each `said` part and no `notSaid` part.
    EXPECT_FALSE(chooser->openFolder(folder));
    EXPECT_TRUE(chooser->chosenFolder().empty());
    EXPECT_NE(chooser->result(), QDialog::Accepted);
    ASSERT_EQ(f.messages.size(), 1u);
    for (const auto& part : c.said) {
      EXPECT_NE(f.messages[0].find(part), std::string::npos) << f.messages[0];
    }
    for (const auto& part : c.notSaid) {
      EXPECT_EQ(f.messages[0].find(part), std::string::npos) << f.messages[0];
    }
    EXPECT_TRUE(storedLastPack(f.store).empty()) << "a refused folder is not remembered";
  }
}

TEST(PackChooser, AStoreThatCannotBeWrittenIsSaidOnceAndThePackStillOpens) {
  ChooserFixture f;
  // failWrites makes the store refuse writes. The demo still opens, and the failure is reported in
  // exactly one message.
  f.store.failWrites = true;
  auto c = f.chooser();
  EXPECT_TRUE(c->openSelected());
  EXPECT_EQ(c->chosenFolder(), f.demo);
  ASSERT_EQ(f.messages.size(), 1u);
}

TEST(PackChooser, DemoFoldersAreBesideTheProgram) {
  // For a program folder, the demo folders are share/railvane/demo and demo, both in its parent:
  // /usr/bin gives /usr/share/railvane/demo and /usr/demo.
  EXPECT_EQ(defaultDemoFolders("/usr/bin"),
            (std::vector<std::string>{"/usr/share/railvane/demo", "/usr/demo"}));
  EXPECT_EQ(defaultDemoFolders("/home/u/railvane/build/app")[1], "/home/u/railvane/build/demo");
}

}  // namespace
}  // namespace rv
