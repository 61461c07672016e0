/*
 * Exercises QtSettingsStore, which keeps the program's settings in an INI file. Values must
 * round-trip through saveOptions/loadOptions and the raw write/readText/readInt calls. A failed or
 * interrupted write must leave the previous file byte for byte, give a reason that names the path
 * in lastWriteError, and report that failure through takeFailureReport only once. FileSizeLimit
 * stands in for a full disk and HeldLock for another program holding the ".lock" file, while
 * readAll and temporaryFilesBeside inspect what reached the disk. Further tests check that parsing
 * is cached until a write changes the file, that concurrent writers merge their keys, and that a
 * store reached through a symlink is written through it.
 */
#include "platform/qt/qt_settings_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "data/settings.h"
#include "test_util.h"

namespace rv {
namespace {

// Reads in binary so that before/after comparisons are exact bytes; a file that cannot be opened
// yields an empty string.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// While it lives, no file of this process grows beyond `bytes` (a write beyond fails as on a full
// disk, for root too).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(size_t bytes) {
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; with the
    // signal ignored, the oversized write fails with an error instead, which is what the store
    // must handle.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit now = old_;
    // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise it
    // again without privilege.
    now.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &now);
  }
  // The limit is restored before the old handler, so no write made between the two steps can hit
  // the limit while SIGXFSZ would kill the process.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST(QtSettingsStore, OptionsRoundTripThroughTheIniFile) {
  test::TempDir home;
  // The cfg/Railvane folders do not exist yet, so the first successful save must create them.
  QtSettingsStore store(home.file("cfg/Railvane/railvane.ini"));
  Options none;
  // With no file on disk, every value stays at its default; the default of optMoji is 1.
  loadOptions(store, none);  // no file yet
  EXPECT_EQ(none.optMoji, 1);

  // The assertions below fix the field order as optCallouts, optInformation, optAts, optTunnel,
  // optMoji; here that is 1, 0, 1, 1, 0.
  Options o{1, 0, 1, 1, 0};
  ASSERT_TRUE(saveOptions(store, o));
  Options back;
  loadOptions(store, back);
  EXPECT_EQ(back.optCallouts, 1);
  EXPECT_EQ(back.optInformation, 0);
  EXPECT_EQ(back.optAts, 1);
  EXPECT_EQ(back.optTunnel, 1);
  EXPECT_EQ(back.optMoji, 0);

  // Values of other keys survive a write, and texts are kept.
  ASSERT_TRUE(store.write("Software/Railvane/orbisline", {{"Save1", std::string("東京 12:00")}}));
  // kOptionsKey names the same group as the literal key above, which is why Save1 can be read back
  // through kOptionsKey further down.
  ASSERT_TRUE(store.write(kControllerKey, {{"P0", 17}}));
  EXPECT_EQ(store.readText("Software/Railvane/orbisline", "Save1"), "東京 12:00");
  EXPECT_EQ(store.readInt(kControllerKey, "P0"), 17);
  // Kanko is the key that holds optCallouts, written as 1 by the saveOptions call above; it must
  // survive the two later writes to the same group.
  EXPECT_EQ(store.readInt(kOptionsKey, "Kanko"), 1);
  EXPECT_FALSE(store.readInt(kOptionsKey, "Save1"));  // a text is not an integer
  EXPECT_FALSE(store.readInt(kOptionsKey, "Absent"));
  // A successful write must leave no temporary file: neither the exact ".tmp" name nor any other
  // name in the folder that contains ".tmp".
  EXPECT_FALSE(std::filesystem::exists(store.path() + ".tmp"));
  for (const auto& e : std::filesystem::directory_iterator(home.file("cfg/Railvane"))) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

TEST(QtSettingsStore, ATextWithCommasReadsBackWholeQuotedOrNot) {
  test::TempDir home;
  const std::string path = home.file("railvane.ini");
  {
    std::ofstream out(path);
    // In Qt's INI format, the group [Software] with the key Railvane\orbisline\Save2 is the key
    // path Software/Railvane/orbisline/Save2. QSettings would read an unquoted value with commas
    // as a list, but the store must return the whole line.
    out << "[Software]\nRailvane\\orbisline\\Save2=line_a.dat,3,45,1200,36000,150000,0\n";
  }
  QtSettingsStore store(path);
  EXPECT_EQ(store.readText(kOptionsKey, "Save2"), "line_a.dat,3,45,1200,36000,150000,0");
  ASSERT_TRUE(store.write(kOptionsKey, {{"Save1", std::string("line_b.dat,1,0,5,6,7,8")},
                                        {"Save1Title", std::string("北線,上り（東～西）")}}));
  // A second store on the same path reads from disk, so this checks what the first store actually
  // wrote, and not what it holds in memory.
  QtSettingsStore again(path);
  EXPECT_EQ(again.readText(kOptionsKey, "Save1"), "line_b.dat,1,0,5,6,7,8");
  EXPECT_EQ(again.readText(kOptionsKey, "Save1Title"), "北線,上り（東～西）");
  // A key that was in the file before the write, and was not part of it, must still be there
  // afterwards.
  EXPECT_EQ(again.readText(kOptionsKey, "Save2"), "line_a.dat,3,45,1200,36000,150000,0");
}

TEST(QtSettingsStore, AFailedWriteLeavesTheOldStoreWhole) {
  test::TempDir home;
  std::string path = home.file("railvane.ini");
  QtSettingsStore store(path);
  ASSERT_TRUE(saveOptions(store, Options{1, 1, 1, 1, 1}));
  std::string before = readAll(path);
  {
    // The disk takes only half of the new copy (a full disk, a quota).
    FileSizeLimit limit(before.size() / 2);
    EXPECT_FALSE(saveOptions(store, Options{0, 0, 0, 0, 0}));
  }
  // The limit has been lifted by this point; the file must still hold exactly the bytes of the
  // last good save.
  EXPECT_EQ(readAll(path), before);
  EXPECT_NE(store.lastWriteError().find("cannot be written"), std::string::npos)
      << store.lastWriteError();
  Options back;
  // Reads after the failure must give the old values (1), not the rejected 0s.
  loadOptions(store, back);
  EXPECT_EQ(back.optCallouts, 1);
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
  EXPECT_EQ(back.optCallouts, 1);
  // The next write must succeed even though the stale ".tmp" file is present.
  ASSERT_TRUE(saveOptions(store, Options{0, 0, 0, 0, 1}));  // and the next write replaces it
  loadOptions(store, back);
  EXPECT_EQ(back.optCallouts, 0);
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
  // Keys P0 to P5 get the values 10 to 15, so controller code 5 must read back as 15.
  for (int i = 0; i < 6; ++i) map.emplace_back("P" + std::to_string(i), 10 + i);
  ASSERT_TRUE(store.write(kControllerKey, map));
  const int before = store.parseCount();
  Options o;
  ControllerMap m;
  loadOptions(store, o);
  loadControllerMap(store, m);  // 21 reads in all
  // Every read of both loads comes from one parse, because nothing touched the file after the
  // write.
  EXPECT_EQ(store.parseCount(), before + 1);
  EXPECT_EQ(o.optCallouts, 1);
  EXPECT_EQ(m.ctrlPowerCodes[5], 15);
  // A write changes the file: the next read sees the new values.
  ASSERT_TRUE(saveOptions(store, Options{0, 0, 1, 0, 1}));
  loadOptions(store, o);
  EXPECT_EQ(o.optCallouts, 0);
  // The write changed the file, so exactly one more parse is expected, and no more.
  EXPECT_EQ(store.parseCount(), before + 2);
}

// In each case a bad object is put where the store or its folder should be. The save must fail,
// the error must give the case's reason and the store path, an existing file must keep its bytes,
// and the failure is reported once.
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
         // Puts a regular file where the store's folder cfg should be, so the folder cannot be
         // created.
         test::writeBytes(std::filesystem::path(p).parent_path().string(), "x");
       },
       "folder cannot be made"},
  };
  for (const Case& c : cases) {
    test::TempDir home;
    const std::string path = home.file("cfg/railvane.ini");
    std::filesystem::create_directories(home.file("cfg"));
    // The third case needs cfg gone so that its make step can write a plain file in its place.
    if (std::string(c.what) == "a file in place of its folder")
      std::filesystem::remove(home.file("cfg"));
    c.make(path);
    // In the folder case the path is a directory; there are no old bytes, and the content check
    // below is skipped.
    const std::string before = std::filesystem::is_regular_file(path) ? readAll(path) : "";
    QtSettingsStore store(path);
    EXPECT_FALSE(saveOptions(store, Options{1, 1, 1, 1, 1})) << c.what;
    EXPECT_NE(store.lastWriteError().find(c.why), std::string::npos)
        << c.what << ": " << store.lastWriteError();
    EXPECT_NE(store.lastWriteError().find(path), std::string::npos) << c.what;
    if (std::filesystem::is_regular_file(path)) {
      EXPECT_EQ(readAll(path), before) << c.what;
    }
    // The first take returns the pending failure and clears it; a second take with no new failure
    // returns false.
    EXPECT_TRUE(store.takeFailureReport());
    EXPECT_FALSE(store.takeFailureReport());  // said once
  }
}

}  // namespace
}  // namespace rv

namespace rv {
namespace {

namespace fs = std::filesystem;

// Holds the store's write lock as another program writing the same store would.
class HeldLock {
 public:
  // O_CREAT makes the lock file exist even if the store never made one. LOCK_NB makes held() false
  // at once instead of waiting when the lock is taken or the open fails.
  explicit HeldLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  // Closing the descriptor releases the flock, which lets a later writer in.
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// Matches any name containing ".tmp", so a leftover ".tmp.lock" file counts as well.
std::vector<std::string> temporaryFilesBeside(const std::string& store) {
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(fs::path(store).parent_path())) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp") != std::string::npos) left.push_back(name);
  }
  return left;
}

// Two store objects on one path write from two threads, 60 times each, adding a new slot key plus
// an overwritten "Last" key on every write. All 120 slot keys must survive, so each write must
// merge with what the other store wrote in the meantime.
TEST(QtSettingsStore, TwoProgramsWritingOneStoreKeepEachOthersValues) {
  test::TempDir home;
  const std::string path = home.file("railvane.ini");
  QtSettingsStore first(path), second(path);
  ASSERT_TRUE(saveOptions(first, Options{1, 0, 1, 0, 1}));
  constexpr int kWrites = 60;
  // Atomic because both threads count failures into it.
  std::atomic<int> failed{0};
  auto writer = [&](QtSettingsStore& store, const char* prefix) {
    for (int i = 0; i < kWrites; ++i) {
      const std::string n = std::to_string(i);
      if (!store.write(kOptionsKey, {{prefix + n, std::string("slot ") + prefix + n},
                                     {std::string(prefix) + "Last", i}})) {
        ++failed;
      }
    }
  };
  std::thread a(writer, std::ref(first), "A");
  std::thread b(writer, std::ref(second), "B");
  a.join();
  b.join();
  EXPECT_EQ(failed, 0);
  // A fresh store, so the checks see only what landed on disk.
  QtSettingsStore reader(path);
  int missing = 0;
  for (const char* prefix : {"A", "B"}) {
    for (int i = 0; i < kWrites; ++i) {
      const std::string n = std::to_string(i);
      // The bool of each mismatch is added to the count, so any lost or altered slot makes the
      // count nonzero.
      missing += reader.readText(kOptionsKey, prefix + n) != std::string("slot ") + prefix + n;
    }
    // Each thread's last write had i = kWrites - 1 = 59.
    EXPECT_EQ(reader.readInt(kOptionsKey, std::string(prefix) + "Last"), kWrites - 1) << prefix;
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(reader.readInt(kOptionsKey, "Kanko"), 1);  // written before, by neither
  EXPECT_EQ(temporaryFilesBeside(path), std::vector<std::string>{});
}

TEST(QtSettingsStore, ALockThatCannotBeTakenFailsTheWriteWithinASecondOrTwo) {
  test::TempDir home;
  const std::string path = home.file("railvane.ini");
  QtSettingsStore store(path);
  ASSERT_TRUE(saveOptions(store, Options{1, 0, 0, 0, 1}));
  const std::string before = readAll(path);
  // path + ".lock" is the file the store takes its write lock on; HeldLock holds it for the whole
  // test.
  HeldLock other(path + ".lock");
  ASSERT_TRUE(other.held());
  const auto began = std::chrono::steady_clock::now();
  EXPECT_FALSE(saveOptions(store, Options{0, 0, 0, 0, 1}));
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // The store must retry for at least half a second, yet give up well before the 5 s bound.
  EXPECT_GE(waited, 0.5);
  EXPECT_LT(waited, 5.0);  // not the 30 s of a stale lock, nor for ever
  EXPECT_NE(store.lastWriteError().find(path + ".lock"), std::string::npos)
      << store.lastWriteError();
  // The refused write must not touch the store.
  EXPECT_EQ(readAll(path), before);
  EXPECT_TRUE(store.takeFailureReport());
  // A second refused save must not raise a second report.
  EXPECT_FALSE(saveOptions(store, Options{0, 0, 0, 0, 1}));
  EXPECT_FALSE(store.takeFailureReport());  // said once
}

// Leftover objects at the two lock names must never block a write for 5 s or more. Anything at
// ".tmp.lock", or a plain file with any content at ".lock", still lets the write land. A folder or
// a dangling link at ".lock" makes the write fail, with an error that names that path.
TEST(QtSettingsStore, RubbishNamedLikeALockFileNeverHangsAWrite) {
  struct Case {
    const char* what;
    const char* name;  // beside railvane.ini
    void (*make)(const std::string& path);
    bool writes;  // whether the write still lands
  } cases[] = {
      {"a folder", "railvane.ini.tmp.lock", [](const std::string& p) { fs::create_directory(p); },
       true},
      {"a dangling link", "railvane.ini.tmp.lock",
       [](const std::string& p) { fs::create_symlink("nowhere/at/all", p); }, true},
      {"a lock file of a crashed program", "railvane.ini.tmp.lock",
       [](const std::string& p) { test::writeBytes(p, "12345\nrailvane\nhost\n"); }, true},
      {"a lock file of a crashed program", "railvane.ini.lock",
       [](const std::string& p) { test::writeBytes(p, "garbage"); }, true},
      {"a folder", "railvane.ini.lock", [](const std::string& p) { fs::create_directory(p); },
       false},
      {"a dangling link", "railvane.ini.lock",
       [](const std::string& p) { fs::create_symlink("nowhere/at/all", p); }, false},
  };
  for (const Case& c : cases) {
    test::TempDir home;
    const std::string path = home.file("railvane.ini");
    {
      // The first store is destroyed before the rubbish is placed, so only the second store meets
      // it.
      QtSettingsStore store(path);
      ASSERT_TRUE(saveOptions(store, Options{1, 0, 0, 0, 1}));
    }
    // fs::remove reports a missing file by returning false, so this works whether or not the first
    // write left a file of this name.
    fs::remove(home.file(c.name));  // the lock file of the first write
    c.make(home.file(c.name));
    QtSettingsStore store(path);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(saveOptions(store, Options{0, 0, 0, 0, 1}), c.writes) << c.what << " " << c.name;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), 5.0)
        << c.what << " " << c.name;
    // Kanko reads 0 only if the second save landed; otherwise the first save's 1 remains.
    EXPECT_EQ(store.readInt(kOptionsKey, "Kanko"), c.writes ? 0 : 1) << c.what << " " << c.name;
    if (!c.writes) {
      EXPECT_NE(store.lastWriteError().find(home.file(c.name)), std::string::npos)
          << store.lastWriteError();
    }
  }
}

TEST(QtSettingsStore, AStoreThatIsALinkIsWrittenThroughTheLink) {
  for (const bool relative : {false, true}) {
    test::TempDir home;
    fs::create_directories(home.file("dotfiles"));
    fs::create_directories(home.file("config/Railvane"));
    const std::string target = home.file("dotfiles/railvane.ini");
    const std::string link = home.file("config/Railvane/railvane.ini");
    // The relative target is resolved from config/Railvane, so ../../dotfiles/railvane.ini leads
    // to the same dotfiles/railvane.ini as the absolute form.
    fs::create_symlink(relative ? "../../dotfiles/railvane.ini" : target, link);
    QtSettingsStore store(link);
    ASSERT_TRUE(saveOptions(store, Options{1, 0, 0, 0, 1})) << store.lastWriteError();
    ASSERT_TRUE(store.write(kOptionsKey, {{"Save1", std::string("line_a.dat,1,0,5,6,7,8")}}));
    // The write must go to the target; replacing the link with a regular file would fail this
    // check.
    EXPECT_TRUE(fs::is_symlink(link)) << "relative " << relative;
    EXPECT_NE(readAll(target).find("Save1"), std::string::npos) << "relative " << relative;
    EXPECT_NE(readAll(target).find("Kanko=1"), std::string::npos) << "relative " << relative;
    EXPECT_EQ(QtSettingsStore(link).readInt(kOptionsKey, "Kanko"), 1);
    // No temporary file may remain in either the link's folder or the target's folder.
    EXPECT_EQ(temporaryFilesBeside(link), std::vector<std::string>{});
    EXPECT_EQ(temporaryFilesBeside(target), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace rv
