/*
 * These tests cover the run history. They build an entry from a drive's report and check that the
 * text format round-trips, that damaged text is refused, and how two drives are ranked. Through
 * files they check that recordDrive appends each drive and returns the last and best earlier drive
 * of the same key, sets a damaged file aside, and leaves an unreadable or unwritable history
 * untouched. drive() supplies entries that differ only in the fields a case varies, and fileText
 * reads a file back for comparison.
 */
#include "route/run_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_util.h"

namespace rv {
namespace {

// Only drives with this exact pack, route and train are compared with one another; changing any
// one part gives a separate history key.
const HistoryKey kKey{"/packs/lumen", "line_up1.dat", "train_E233.dat"};

// The last stop and its 12 s delay are fixed, so each case only varies the mean error,
// emergencies, stop count or key that the ranking and lookup depend on.
HistoryEntry drive(const char* when, double meanCm, int emergencies = 0, int stops = 3,
                   const HistoryKey& key = kKey) {
  HistoryEntry e;
  e.when = when;
  e.key = key;
  e.stops = stops;
  e.meanStopErrorCm = meanCm;
  // The worst error is tied to the mean and truncated by the cast: a mean of 12.5 gives -25, and a
  // mean of 10 gives -20.
  e.worstStopErrorCm = static_cast<int32_t>(-2 * meanCm);
  e.lastStop = "西";
  e.lastStopDelaySeconds = 12;
  e.emergencies = emergencies;
  return e;
}

std::string fileText(const std::string& path) {
  return readFileBytes(path).value_or("<none>");
}

TEST(RunHistory, TheDrivesFiguresFromItsReport) {
  DrivingState st;
  StationStopRecord a;
  a.name = "中";
  a.stopErrorCm = 130;
  a.arrivalTicks = 5000;
  a.departureTicks = 5500;
  a.timetableDepartureTicks = 5400;
  StationStopRecord b;
  b.name = "西";
  b.terminus = true;
  b.stopErrorCm = -251;
  b.arrivalTicks = 9300;
  b.departureTicks = 9400;  // crept on at the end: the arrival counts
  b.timetableDepartureTicks = 9000;
  st.report.stops = {a, b};
  st.report.bells = 2;
  st.report.emergencies = 1;
  st.report.maxOverspeedKmh = 6.26;
  const HistoryEntry e = historyEntry(st, kKey, "2025-05-01 10:00:00");
  EXPECT_EQ(e.stops, 2);
  // The mean is taken over absolute errors: (130 + 251) / 2 = 190.5. The worst error keeps its
  // sign.
  EXPECT_DOUBLE_EQ(e.meanStopErrorCm, 190.5);
  EXPECT_EQ(e.worstStopErrorCm, -251);
  EXPECT_EQ(e.lastStop, "西");
  EXPECT_EQ(e.lastStopDelaySeconds, 10);  // 300 ticks of 1/30 s late
  EXPECT_EQ(e.bells, 2);
  EXPECT_EQ(e.emergencies, 1);
  // The overspeed is kept to one decimal, so 6.26 becomes 6.3.
  EXPECT_DOUBLE_EQ(e.maxOverspeedKmh, 6.3);

  // Not the end of the run: its departure against the timetable; no time there: no delay.
  st.report.stops[1].terminus = false;
  // At a stop that is not the terminus, the departure counts: 9400 - 9000 = 400 ticks, which is
  // 13.3 s and is stored as 13.
  EXPECT_EQ(historyEntry(st, kKey, "").lastStopDelaySeconds, 13);
  st.report.stops[1].timetableDepartureTicks = 0;
  // A timetable departure of 0 means the row has no time, so the delay stays empty rather than
  // being measured from zero.
  EXPECT_FALSE(historyEntry(st, kKey, "").lastStopDelaySeconds);
}

TEST(RunHistory, TextsWithTabsLineEndsAndBackslashesReadBackAsWritten) {
  HistoryEntry odd = drive("2025-05-01 10:00:00", 12.5);
  odd.key.pack = "C:\\packs\\tab\there";
  odd.key.route = "line\nwith\r\nbreaks.dat";
  odd.lastStop = "ルーメン港\\";
  odd.lastStopDelaySeconds.reset();
  const std::vector<HistoryEntry> entries{odd, drive("2025-05-02 11:00:00", 40, 1)};
  const std::string text = formatHistory(entries);
  EXPECT_EQ(text.rfind("railvane-history 1\n", 0), 0u) << text;
  // There are three line ends: the header plus one per entry. Embedded tabs and line breaks must
  // therefore be escaped, or an entry would spill over several lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  std::vector<HistoryEntry> back;
  std::string error;
  ASSERT_TRUE(parseHistory(text, back, error)) << error;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].key, odd.key);
  EXPECT_EQ(back[0].lastStop, odd.lastStop);
  EXPECT_FALSE(back[0].lastStopDelaySeconds);
  EXPECT_DOUBLE_EQ(back[0].meanStopErrorCm, 12.5);
  EXPECT_EQ(back[1].emergencies, 1);
  EXPECT_EQ(back[1].lastStopDelaySeconds, 12);
  // CR LF line ends, as an editor on another system may leave them, read the same.
  std::string crlf;
  // Each LF is widened to CR LF, and the CR LF already inside the escaped route text is written as
  // an escape, not as raw bytes.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_TRUE(parseHistory(crlf, back, error)) << error;
  EXPECT_EQ(back.size(), 2u);
}

TEST(RunHistory, ADamagedTextIsRefusedNamingItsLine) {
  const std::string good = formatHistory({drive("2025-05-01 10:00:00", 10)});
  // This takes everything after the header, which is the single entry line together with its line
  // end.
  const std::string entry = good.substr(good.find('\n') + 1);
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  };
  auto with = [&](const std::string& from, const std::string& to) {
    std::string t = entry;
    t.replace(t.find(from), from.size(), to);
    return good + t;
  };
  const Case cases[] = {
      {"empty", "", "1 行目がありません"},
      {"another version", "railvane-history 2\n" + entry, "1 行目「railvane-history 2」"},
      {"no version line", entry, "1 行目"},
      {"a field missing", good + "2025\t/p\tr\tt\t1\n", "3 行目"},
      {"a count that is no number", with("\t3\t", "\tthree\t"), "3 行目"},
      {"a negative count", with("\t3\t", "\t-3\t"), "3 行目"},
      {"a mean that is no number", with("\t10.0\t", "\tnan\t"), "3 行目"},
      {"an unknown escape", with("西", "\\x"), "3 行目"},
      {"a delay that is no number", with("\t12\t", "\t12s\t"), "3 行目"},
  };
  for (const Case& c : cases) {
    std::vector<HistoryEntry> entries;
    std::string error;
    EXPECT_FALSE(parseHistory(c.text, entries, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
}

// The ranking works in order. A drive with an emergency brake or with no stops loses. After that a
// smaller mean error wins, then fewer bells, then less overspeed. Equal drives are not better, so
// the comparison is strict.
TEST(RunHistory, TheBestDriveStoppedSomewhereWithoutAnEmergencyAndClosestToTheMarks) {
  struct Case {
    const char* what;
    HistoryEntry a, b;
    bool aBetter;
  };
  HistoryEntry fewerBells = drive("", 10);
  HistoryEntry moreBells = drive("", 10);
  moreBells.bells = 1;
  HistoryEntry slower = drive("", 10);
  HistoryEntry faster = drive("", 10);
  faster.maxOverspeedKmh = 2;
  const Case cases[] = {
      {"closer to the marks", drive("", 10), drive("", 30), true},
      {"farther from the marks", drive("", 30), drive("", 10), false},
      {"an emergency brake never wins", drive("", 1, 1), drive("", 90), false},
      {"over one with an emergency brake", drive("", 90), drive("", 1, 1), true},
      {"no stop never wins", drive("", 0, 0, 0), drive("", 90), false},
      {"equal marks: fewer bells", fewerBells, moreBells, true},
      {"equal marks and bells: less overspeed", slower, faster, true},
      {"the same drive is not better", drive("", 10), drive("", 10), false},
  };
  for (const Case& c : cases) EXPECT_EQ(betterDrive(c.a, c.b), c.aBetter) << c.what;
}

TEST(RunHistory, EachDriveIsAddedAndComparedWithTheLastAndBestOfItsKey) {
  test::TempDir dir;
  const std::string path = dir.file("data/Railvane/history.txt");  // folders made
  const HistoryKey other{"/packs/lumen", "line_up2.dat", "train_E233.dat"};
  const HistoryEntry drives[] = {
      drive("2025-05-01 10:00:00", 50), drive("2025-05-01 11:00:00", 20),
      drive("2025-05-01 12:00:00", 5, 0, 3, other),  // another route: not compared
      drive("2025-05-01 13:00:00", 2, 1),            // closest, but with an emergency brake
  };
  // The history starts empty, so none of these writes has anything to compare with or report.
  for (const HistoryEntry& e : drives) {
    const HistoryUpdate u = recordDrive(path, e);
    EXPECT_TRUE(u.written) << u.message;
    EXPECT_TRUE(u.message.empty()) << u.message;
  }
  // The last drive is the most recent one of the same key, even with its emergency brake. The best
  // is the 11:00 drive, because the 13:00 drive had an emergency and the 12:00 drive is on another
  // route.
  const HistoryUpdate u = recordDrive(path, drive("2025-05-01 14:00:00", 30));
  ASSERT_TRUE(u.written);
  ASSERT_TRUE(u.last && u.best);
  EXPECT_EQ(u.last->when, "2025-05-01 13:00:00");
  EXPECT_EQ(u.best->when, "2025-05-01 11:00:00");
  // A new best needs a smaller mean than the stored best of 20. A drive at 30 does not qualify,
  // while one at 19.9 does.
  EXPECT_FALSE(newBestDrive(drive("", 30), u));
  EXPECT_TRUE(newBestDrive(drive("", 19.9), u));
  std::vector<HistoryEntry> all;
  std::string error;
  ASSERT_TRUE(parseHistory(fileText(path), all, error)) << error;
  // The file holds every drive of every key: the four earlier ones plus this one.
  EXPECT_EQ(all.size(), 5u);

  const std::vector<HistoryRow> rows = historyRows(drive("2025-05-01 14:00:00", 30), u);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].now, "2025-05-01 14:00:00");
  EXPECT_EQ(rows[0].last, "2025-05-01 13:00:00");
  EXPECT_EQ(rows[0].best, "2025-05-01 11:00:00");

  // The first drive of a key has nothing to compare with.
  const HistoryUpdate first =
      recordDrive(path, drive("2025-05-02 09:00:00", 30, 0, 3, {"/other", "a.dat", "b.dat"}));
  EXPECT_FALSE(first.last);
  EXPECT_FALSE(first.best);
  // An absent last or best drive is shown as a dash in the comparison rows.
  EXPECT_EQ(historyRows(drive("", 30), first)[0].last, "—");
}

TEST(RunHistory, ADamagedFileIsKeptAsideAndANewHistoryBegins) {
  test::TempDir dir;
  const std::string path = dir.file("history.txt");
  const std::string damaged = formatHistory({drive("2025-05-01 10:00:00", 10)}) + "\x01garbage\n";
  test::writeBytes(path, damaged);
  test::writeBytes(path + ".damaged", "an earlier damaged history");

  const HistoryUpdate u = recordDrive(path, drive("2025-05-02 10:00:00", 20));
  EXPECT_TRUE(u.written);
  // Because ".damaged" is already taken, the copy goes to the next free numbered name and the
  // older copy is left intact.
  EXPECT_EQ(u.keptAside, path + ".damaged.2") << "the earlier one is not replaced";
  EXPECT_NE(u.message.find(path), std::string::npos) << u.message;
  EXPECT_NE(u.message.find("3 行目"), std::string::npos) << u.message;
  EXPECT_NE(u.message.find(u.keptAside), std::string::npos) << u.message;
  EXPECT_EQ(fileText(path + ".damaged.2"), damaged);
  EXPECT_EQ(fileText(path + ".damaged"), "an earlier damaged history");
  // The new file holds only the drive just recorded, and no earlier drive is offered for
  // comparison.
  EXPECT_FALSE(u.last) << "nothing of a damaged file is trusted";
  std::vector<HistoryEntry> now;
  std::string error;
  ASSERT_TRUE(parseHistory(fileText(path), now, error)) << error;
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].when, "2025-05-02 10:00:00");
}

TEST(RunHistory, AHistoryThatCannotBeReadOrWrittenIsLeftAsItIs) {
  test::TempDir dir;
  // A folder where the file should be: it cannot be read, and nothing replaces it.
  const std::string folder = dir.file("history.txt");
  // The directory is created with something inside it, so a check that it still exists shows it
  // was neither removed nor replaced.
  std::filesystem::create_directories(folder + "/inside");
  HistoryUpdate u = recordDrive(folder, drive("2025-05-02 10:00:00", 20));
  EXPECT_FALSE(u.written);
  EXPECT_NE(u.message.find(folder), std::string::npos) << u.message;
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));

  // A history in a folder that cannot be written keeps its drives.
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into every folder";
  const std::string locked = dir.file("locked");
  const std::string path = locked + "/history.txt";
  ASSERT_TRUE(recordDrive(path, drive("2025-05-01 10:00:00", 10)).written);
  const std::string before = fileText(path);
  ::chmod(locked.c_str(), 0500);
  u = recordDrive(path, drive("2025-05-02 10:00:00", 20));
  ::chmod(locked.c_str(), 0700);
  EXPECT_FALSE(u.written);
  EXPECT_FALSE(u.message.empty());
  EXPECT_EQ(fileText(path), before);
}

}  // namespace
}  // namespace rv
