/*
 * Tests for the settings-file loader and for the option, controller and key-map loaders, all
 * driven through temporary files written as Shift-JIS lines or through an in-memory store.
 * `loadSettings` fills a `SettingsData` and returns an empty optional on success, or an error
 * carrying messages, file, line, line text and an English detail. The settings tests lean on the
 * single header pass, in which each header is tested in a fixed order against the current line and
 * a matched section then reads its own data lines. `loadOptions` and `loadControllerMap` read
 * named values from a key of the store, and `loadKeyMap` and `loadHelpText` read plain line files.
 */
#include "data/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/memory/memory_store.h"
#include "test_util.h"

namespace rv {
namespace {

using test::TempDir;
using test::writeSjisLines;

// Every section the loader knows, in file order; [Disp] is followed by five data lines, the first
// holding frames per second and length factor as two comma-separated fields.
std::vector<std::string> fullSettings() {
  return {"[Disp]",      "30,2",       "640",        "800",
          "450",         "0",          "[Path]",     "movie\\",
          "[Forward]",   "前進",       "[Neutral]",  "中立",
          "[Reverse]",   "後退",       "[Stop]",     "停車",
          "[Pass]",      "通過",       "[Stop2]",    "臨時停車",
          "[Neut]",      "緩め",       "[Neut2]",    "切",
          "[Apply]",     "重なり込め", "[Maintain]", "保ち",
          "[Remove]",    "非常",       "[Hold]",     "重なり",
          "[Hold2]",     "抑速",       "[EB]",       "非常",
          "[Const]",     "定速",       "[Cars]",     "両編成",
          "[TC]",        "信号変化",   "[Stops]",    "あと",
          "停止",        "[Doors]",    "左",         "右",
          "[Gears]",     "中立",       "変速",       "直結",
          "[InfoLabel]", "次は",       "到着",       "#",
          "[Start]",     "開始(&S)",   "[Move]",     "移動(&M)",
          "[Display]",   "表示(&D)",   "[Control]",  "コントローラ(&C)",
          "[Save]",      "保存(&S)"};
}

TEST(Settings, EverySectionLoads) {
  TempDir dir;
  writeSjisLines(dir.file("railvane.dat"), fullSettings());
  SettingsData s;
  // An empty optional means the whole file was accepted.
  ASSERT_FALSE(loadSettings(dir.file("railvane.dat"), s));
  EXPECT_EQ(s.videoFps, 30);
  EXPECT_EQ(s.videoLengthFactor, 2);
  EXPECT_EQ(s.staffImageLeft, 640);
  EXPECT_EQ(s.videoWidth, 800);
  EXPECT_EQ(s.videoHeight, 450);
  EXPECT_EQ(s.videoFolder, "movie\\");
  EXPECT_EQ(s.textForward, "前進");
  EXPECT_EQ(s.textStop2, "臨時停車");
  EXPECT_EQ(s.textBrakeOff, "緩め");
  EXPECT_EQ(s.textPowerOff, "切");
  EXPECT_EQ(s.textHold2, "抑速");
  EXPECT_EQ(s.textTrafficSignal, "信号変化");
  EXPECT_EQ(s.textStops[1], "停止");
  EXPECT_EQ(s.textDoors[0], "左");
  EXPECT_EQ(s.textGears[2], "直結");
  // The "#" after "到着" closes the list, so two labels are counted.
  EXPECT_EQ(s.infoLabelCount, 2);
  EXPECT_EQ(s.infoLabels.get(1), "到着");
  EXPECT_EQ(s.menuControl, "コントローラ(&C)");
  EXPECT_EQ(s.menuSave, "保存(&S)");
}

TEST(Settings, DispWithoutSecondFieldGivesZeroFactor) {
  TempDir dir;
  // "15" has no second field, and a missing trailing field is read as "0", so the length factor
  // comes out 0.
  writeSjisLines(dir.file("s.dat"), {"[Disp]", "15", "0", "640", "360", "0"});
  SettingsData s;
  ASSERT_FALSE(loadSettings(dir.file("s.dat"), s));
  EXPECT_EQ(s.videoFps, 15);
  EXPECT_EQ(s.videoLengthFactor, 0);
}

TEST(Settings, ConversionErrorsAndMissingFileNameTheFileTheLineAndTheValue) {
  TempDir dir;
  const std::string file = dir.file("s.dat");
  struct Case {
    std::vector<std::string> lines;
    int line;
    std::string says;
  };
  const Case cases[] = {
      {{"[Disp]", "30,", "0", "640", "360", "0"},
       2,
       " の 2 行目に誤りがあります: '' は数値ではありません"},
      {{"", "[Disp]", "30,1", "0", "6.40", "360", "0"},
       5,
       " の 5 行目に誤りがあります: '6.40' は数値ではありません"},
      {{"[Disp]", "30,1", "0", "640", "360", "1.5"},
       6,
       " の 6 行目に誤りがあります: '1.5' は数値ではありません"},
  };
  for (const auto& c : cases) {
    writeSjisLines(file, c.lines);
    SettingsData s;
    auto err = loadSettings(file, s);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->messages, std::vector<std::string>{"設定ファイル " + file + c.says});
    EXPECT_EQ(err->line, c.line);
  }
  // A file that cannot be opened has no line to blame, so the message names only the file.
  SettingsData s;
  auto err = loadSettings(dir.file("missing.dat"), s);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->messages[0],
            "設定ファイル " + dir.file("missing.dat") + " に誤りがあります: ファイルを開けません");
}

TEST(Settings, AFileThatGivesNoRunIsAnError) {
  TempDir dir;
  const std::string file = dir.file("s.dat");
  struct Case {
    std::vector<std::string> lines;
    int line;
    const char* why;
    std::string says;
  } cases[] = {
      {{}, 0, "empty", " に誤りがあります: ファイルが空です"},
      {{"[Path]", "movie\\"},
       0,
       "no [Disp]",
       " に誤りがあります: [Disp] がありません（映像のフレームレートが必要です）"},
      {{"[Disp]", "0,1", "0", "640", "360", "0"},
       2,
       "zero frames per second",
       " の 2 行目に誤りがあります: 映像のフレームレート '0' は 1 以上でなければなりません"},
      {{"[Path]", "m", "[Disp]", "-30,1", "0", "640", "360", "0"},
       4,
       "negative",
       " の 4 行目に誤りがあります: 映像のフレームレート '-30' は 1 以上でなければなりません"},
  };
  for (const Case& c : cases) {
    writeSjisLines(file, c.lines);
    SettingsData s;
    auto err = loadSettings(file, s);
    ASSERT_TRUE(err) << c.why;
    // The program's own words only: the file, the line and the value at fault.
    EXPECT_EQ(err->messages, std::vector<std::string>{"設定ファイル " + file + c.says}) << c.why;
    EXPECT_EQ(err->file, file) << c.why;
    EXPECT_EQ(err->line, c.line) << c.why;
  }
}

TEST(Settings, AViewBeyondAnEightKScreenIsRefusedNamingItsLine) {
  TempDir dir;
  struct Case {
    const char* width;
    const char* height;
    int line;  // 0: accepted
    const char* why;
  } cases[] = {
      {"640", "360", 0, ""},
      {"7680", "4320", 0, ""},
      {"7681", "360", 5, "the view width 7681 is beyond 7680 pixels"},
      {"640", "4321", 6, "the view height 4321 is beyond 4320 pixels"},
      {"100000", "100000", 5, "the view width 100000 is beyond 7680 pixels"},
      {"640", "1000000", 6, "the view height 1000000 is beyond 4320 pixels"},
      {"20000", "12000", 5, "the view width 20000 is beyond 7680 pixels"},
      {"2147483647", "360", 5, "the view width 2147483647"},
  };
  for (const Case& c : cases) {
    writeSjisLines(dir.file("s.dat"), {"; view", "[Disp]", "30,1", "0", c.width, c.height, "0"});
    SettingsData s;
    auto err = loadSettings(dir.file("s.dat"), s);
    if (c.line == 0) {
      EXPECT_FALSE(err) << c.width << " x " << c.height;
      continue;
    }
    ASSERT_TRUE(err) << c.width << " x " << c.height;
    ASSERT_EQ(err->messages.size(), 1u);
    const std::string& m = err->messages[0];
    EXPECT_NE(m.find(std::to_string(c.line) + " 行目"), std::string::npos) << m;
    // The message quotes the refused value itself, and lineText holds the raw line.
    EXPECT_NE(m.find(c.line == 5 ? c.width : c.height), std::string::npos) << m;
    EXPECT_EQ(err->line, c.line) << c.width << " x " << c.height;
    EXPECT_EQ(err->lineText, c.line == 5 ? c.width : c.height);
    EXPECT_NE(err->detail.find(c.why), std::string::npos) << err->detail;
  }
}

TEST(Settings, AFolderOrAFifoInPlaceOfTheFileIsNamedLikeAMissingFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder.dat"));
  // Opening a FIFO for reading with a blocking call waits until a writer opens it, so this case
  // would hang if the loader did not reject it beforehand.
  ASSERT_EQ(mkfifo(dir.file("fifo.dat").c_str(), 0600), 0);
  for (const char* name : {"folder.dat", "fifo.dat"}) {
    SettingsData s;
    auto err = loadSettings(dir.file(name), s);  // returns at once, never waits for a writer
    ASSERT_TRUE(err) << name;
    EXPECT_EQ(err->file, dir.file(name));
    EXPECT_EQ(err->detail, "the file cannot be read") << name;
  }
}

// A "[Stops]" header must fill its line: with a comment it is not recognised and "a" and "b" are
// skipped as unknown lines, while "[Doors]" is matched by prefix.
TEST(Settings, StopsHeaderMustStandAlone) {
  TempDir dir;
  writeSjisLines(dir.file("s.dat"),
                 {"[Disp]", "30", "0", "640", "360", "0", "[Stops] ; distance texts", "a", "b",
                  "[Doors] ; doors", "L", "R"});
  SettingsData s;
  ASSERT_FALSE(loadSettings(dir.file("s.dat"), s));
  EXPECT_EQ(s.textStops[0], "");
  EXPECT_EQ(s.textDoors[1], "R");  // a header with a comment is recognised
}

// The header pass works on the current line, so once [Path] takes "[Reverse]" as its folder, the
// [Reverse] test later in the same pass still matches it and reads "back". The second [Path] takes
// "[Disp]", and since [Disp] is tested earlier in the pass it is not matched again before "1,1" is
// read.
TEST(Settings, LaterHeaderOnADataLineIsTakenEarlierIsNot) {
  TempDir dir;
  // [Path]'s data line starts with [Reverse] (tested later in the pass) and with [Disp] (earlier).
  writeSjisLines(dir.file("s.dat"),
                 {"[Path]", "[Reverse]", "back", "[Path]", "[Disp]", "1,1", "2", "3", "4", "5"});
  SettingsData s;
  auto err = loadSettings(dir.file("s.dat"), s);
  EXPECT_EQ(s.textReverse, "back");
  EXPECT_EQ(s.videoFolder, "[Disp]");
  // The [Disp] on a data line was not taken: the file has no frame rate.
  ASSERT_TRUE(err);
  EXPECT_EQ(err->line, 0);
  EXPECT_EQ(s.videoFps, 0);
}

// The table holds 100 labels: labels 100 to 129 are dropped, but the list is still read up to its
// "#", so the [Save] section that follows is found.
TEST(Settings, InfoLabelListIsBoundedAndEndsWithTheFile) {
  TempDir dir;
  std::vector<std::string> lines{"[Disp]", "30", "0", "640", "360", "0", "[InfoLabel]"};
  for (int i = 0; i < 130; ++i) lines.push_back("label" + std::to_string(i));
  lines.push_back("#");
  lines.push_back("[Save]");
  lines.push_back("save");
  lines.push_back("[InfoLabel]");
  lines.push_back("x");  // no "#": the list ends at the end of the file
  writeSjisLines(dir.file("s.dat"), lines);
  SettingsData s;
  ASSERT_FALSE(loadSettings(dir.file("s.dat"), s));
  EXPECT_EQ(s.menuSave, "save");
  // The second list starts again at index 0 and overwrites only "x" there; index 99 keeps the
  // first list's "label99".
  EXPECT_EQ(s.infoLabelCount, 1);  // the second list restarts the count
  EXPECT_EQ(s.infoLabels.get(0), "x");
  EXPECT_EQ(s.infoLabels.get(99), "label99");
  EXPECT_EQ(s.infoLabels.get(100), "");
}

// Each bad form of "Moji" (absent, a string, 7, -1) sets only optMoji back to its default of 1;
// the values under "Kanko", "Information", "ATS" and "Tunnel" are read into optCallouts,
// optInformation, optAts and optTunnel.
TEST(Options, ABadValueResetsOnlyItsOwnOption) {
  MemoryStore store;
  Options o;
  loadOptions(store, o);  // nothing stored: the defaults
  EXPECT_EQ(o.optMoji, 1);
  EXPECT_EQ(o.optCallouts, 0);

  struct Case {
    const char* what;
    std::optional<StoreValue> moji;  // nullopt: absent
  } cases[] = {{"absent", std::nullopt},
               {"not an integer", std::string("x")},
               {"out of range", 7},
               {"negative", -1}};
  for (const Case& c : cases) {
    // The store keeps its contents between cases, so the four values are set again and "Moji" is
    // set or erased each time.
    store.set(kOptionsKey, "Kanko", 1);
    store.set(kOptionsKey, "Information", 1);
    store.set(kOptionsKey, "ATS", 1);
    store.set(kOptionsKey, "Tunnel", 1);
    if (c.moji) {
      store.set(kOptionsKey, "Moji", *c.moji);
    } else {
      store.erase(kOptionsKey, "Moji");
    }
    Options back;
    loadOptions(store, back);
    EXPECT_EQ(back.optMoji, 1) << c.what;  // Moji's default
    // The user's other choices stand, so that writing the options back keeps them.
    EXPECT_EQ(back.optCallouts, 1) << c.what;
    EXPECT_EQ(back.optInformation, 1) << c.what;
    EXPECT_EQ(back.optAts, 1) << c.what;
    EXPECT_EQ(back.optTunnel, 1) << c.what;
  }

  // 0 is inside the accepted range for Moji and is kept.
  store.set(kOptionsKey, "Moji", 0);
  Options all;
  loadOptions(store, all);
  EXPECT_EQ(all.optCallouts, 1);
  EXPECT_EQ(all.optTunnel, 1);
  EXPECT_EQ(all.optMoji, 0);
}

TEST(Options, SaveWritesTheFiveValues) {
  MemoryStore store;
  Options o{1, 0, 1, 0, 1};
  EXPECT_TRUE(saveOptions(store, o));
  Options back;
  loadOptions(store, back);
  EXPECT_EQ(back.optCallouts, 1);
  EXPECT_EQ(back.optAts, 1);
  EXPECT_EQ(back.optMoji, 1);
  // With failing writes the store reports failure, and saveOptions returns false.
  store.failWrites = true;
  EXPECT_FALSE(saveOptions(store, o));
}

// Power codes P0 to P5 are all present; brake code B3 is left out, so reading stops there. B3 and
// B4 stay 0, and EB stays 0 although it is stored, which shows it is read after the brake codes.
TEST(ControllerMap, FirstMissingValueEndsTheReading) {
  MemoryStore store;
  for (int i = 0; i < 6; ++i) store.set(kControllerKey, "P" + std::to_string(i), 10 + i);
  for (int i = 0; i < 9; ++i) {
    if (i != 3) store.set(kControllerKey, "B" + std::to_string(i), 20 + i);
  }
  store.set(kControllerKey, "EB", 99);
  ControllerMap m;
  loadControllerMap(store, m);
  EXPECT_EQ(m.ctrlPowerCodes[5], 15);
  EXPECT_EQ(m.ctrlBrakeCodes[2], 22);
  EXPECT_EQ(m.ctrlBrakeCodes[3], 0);
  EXPECT_EQ(m.ctrlBrakeCodes[4], 0);
  EXPECT_EQ(m.ctrlEmergencyCode, 0);
}

// The "#" ends the table, so "P5xxx" is never read and slot 4 stays empty.
TEST(KeyMap, HashEndsTheTableAndLinesAreKeptWhole) {
  TempDir dir;
  writeSjisLines(dir.file("mascon.dat"), {"P1xxx", "P2xxx ", "P3xxx", "P4xxx", "#", "P5xxx"});
  KeyMap k;
  ASSERT_FALSE(loadKeyMap(dir.file("mascon.dat"), k));
  EXPECT_EQ(k.count, 4);
  EXPECT_EQ(k.masconCodes.get(1), "P2xxx ");  // a trailing blank stays: it never matches
  EXPECT_EQ(k.masconCodes.get(4), "");
}

// Forty lines against a capacity of 26: the count stops at 26 and the last slot holds the 26th
// line.
TEST(KeyMap, LongFilesStopAtTheCapacityAndAMissingFileIsNamed) {
  TempDir dir;
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back("C" + std::to_string(10000 + i));
  writeSjisLines(dir.file("mascon.dat"), lines);
  KeyMap k;
  ASSERT_FALSE(loadKeyMap(dir.file("mascon.dat"), k));
  EXPECT_EQ(k.count, 26);
  EXPECT_EQ(k.masconCodes.get(25), "C10025");

  // The path runs through a folder that does not exist, and the message names the file and says it
  // was not found.
  auto err = loadKeyMap(dir.file("none/mascon.dat"), k);
  ASSERT_TRUE(err);
  EXPECT_NE(err->messages[0].find("mascon.dat"), std::string::npos);
  EXPECT_NE(err->messages[0].find("が見つかりません"), std::string::npos);
}

// The first line becomes the caption and the rest the body lines; a missing file gives empty lines
// and no error.
TEST(HelpText, CaptionAndLines) {
  TempDir dir;
  writeSjisLines(dir.file("operation.dat"), {"操作説明", "z: 力行", "a: ブレーキ"});
  HelpText h = loadHelpText(dir.file("operation.dat"));
  EXPECT_EQ(h.caption, "操作説明");
  ASSERT_EQ(h.lines.size(), 2u);
  EXPECT_EQ(h.lines[1], "a: ブレーキ");
  EXPECT_TRUE(loadHelpText(dir.file("none.dat")).lines.empty());
}

}  // namespace
}  // namespace rv
