/*
 * Tests for the vehicle-file reader, `loadVehicle`, which fills a `VehicleData` through a
 * `VehicleLoadTarget` and can also record where sections were seen in a `VehicleSectionLines`. The
 * tests pin down how many lines a section reads (often taken from counts read earlier), how
 * fixed-capacity tables drop overflow without touching neighbouring fields, how ";" stands for an
 * absent optional value, and which error label each section reports. `checkVehicleSections` and
 * `vehicleWarnings` run after a load and use the recorded section lines to report missing sections
 * or meaningless values; `imageBlockError` builds an error from a recorded image reading.
 */
#include "data/vehicle_reader.h"

#include <gtest/gtest.h>

#include "state/vehicle_data.h"
#include "test_util.h"

namespace rv {
namespace {

struct VehicleFixture {
  test::TempDir dir;
  VehicleData veh;

  // Each load rewrites train.dat and resets the vehicle, so nothing carries over from an earlier
  // load in the same test.
  std::optional<LoadError> load(const std::vector<std::string>& lines) {
    test::writeSjisLines(dir.file("train.dat"), lines);
    veh = VehicleData{};
    return loadVehicle(dir.file("train.dat"), VehicleLoadTarget{veh});
  }
};

// One [Notch] row is six lines; its last line is the power mode that groups rows.
std::vector<std::string> notchRow(const std::string& mode) {
  return {"3.0", "2.5", "40", "70", "1.8", mode};
}

// The first [BrakeRate] comes while the brake count is still 0, so it reads only its two leading
// values and "0.5" is left as an unknown line. After "[Brake] 8" the second one reads 2 + 8 lines,
// [Sound_BA] reads 8 + 1 lines (positions 0 to 8), [Sound_BK] reads 8, and [Sound_PA] reads the 4
// given by [Power].
TEST(VehicleReader, RowCountsFollowTheNotchCountsAtTheTimeOfReading) {
  VehicleFixture f;
  std::vector<std::string> lines = {
      "[Engine_Type]", "1",       "[BrakeRate]", "4.0",         "35",  // 2 lines only
      "0.5",           "[Brake]", "8",           "[BrakeRate]", "4.2", "30"};
  for (int i = 1; i <= 8; ++i) lines.push_back(std::to_string(i) + ".5");
  lines.insert(lines.end(), {"[Sound_BA]"});
  for (int i = 0; i < 9; ++i) lines.push_back(std::to_string(i) + "," + std::to_string(100 + i));
  lines.insert(lines.end(), {"[Sound_BK]"});
  for (int i = 0; i < 8; ++i) lines.push_back(std::to_string(i) + ",7");
  lines.insert(lines.end(), {"[Power]", "4", "[Sound_PA]", "11", "12", "13", "14"});
  ASSERT_FALSE(f.load(lines));
  EXPECT_EQ(f.veh.brakeNotchCount, 8);
  EXPECT_DOUBLE_EQ(f.veh.brakeRateMax, 4.2);
  EXPECT_DOUBLE_EQ(f.veh.shoeRefSpeed, 30);
  EXPECT_DOUBLE_EQ(f.veh.notchDecel.get(0), 1.5);
  EXPECT_DOUBLE_EQ(f.veh.notchDecel.get(7), 8.5);
  EXPECT_EQ(f.veh.soundBA.get(8).air, 108);  // 9 lines with 8 positions
  EXPECT_EQ(f.veh.soundBK.get(7).click, 7);
  EXPECT_EQ(f.veh.soundPA.get(3), 14);
}

// A negative count of brake or power positions is no position at all: later arithmetic on the
// count (the emergency position is its negative, the top notch its count - 1) stays in range.
TEST(VehicleReader, NegativePositionCountsAreNone) {
  VehicleFixture f;
  ASSERT_FALSE(f.load({"[Brake]", "-2147483648", "[Power]", "-3"}));
  EXPECT_EQ(f.veh.brakeNotchCount, 0);
  EXPECT_EQ(f.veh.powerNotchCount, 0);
  ASSERT_FALSE(f.load({"[Brake]", "9", "[Power]", "5"}));
  EXPECT_EQ(f.veh.brakeNotchCount, 9);
  EXPECT_EQ(f.veh.powerNotchCount, 5);
}

// Modes 0, 0, 1, 2, 2 put the first row of mode 1 at row 2 and that of mode 2 at row 3;
// powerModeFirstRow is indexed by group.
TEST(VehicleReader, NotchGroupsAndPowerModeFirstRow) {
  VehicleFixture f;
  std::vector<std::string> lines = {"[Engine_Type]", "1", "[Notch]"};
  for (const char* m : {"0", "0", "1", "2", "2"}) {
    auto r = notchRow(m);
    lines.insert(lines.end(), r.begin(), r.end());
  }
  lines.push_back("#");
  ASSERT_FALSE(f.load(lines));
  EXPECT_EQ(f.veh.notches.count(), 5);
  EXPECT_EQ(f.veh.powerModeFirstRow.get(1), 2);
  EXPECT_EQ(f.veh.powerModeFirstRow.get(2), 3);
  EXPECT_DOUBLE_EQ(f.veh.notches[4].exponent, 1.8);
}

// With alternating modes each row starts a new group. The notch table keeps 11 rows and counts 3
// as dropped, the group table ends after index 9, [BrakeCurr] keeps 10 values, and [Sound_BA]
// keeps positions 0 to 10 of its 15. The surplus lines are still consumed, since [Cars] is read
// afterwards.
TEST(VehicleReader, RunawayGroupCounterAndLongTablesStayWithinTheirCapacity) {
  VehicleFixture f;
  std::vector<std::string> lines = {"[Engine_Type]", "1", "[NotchBack]", "3", "[Hold]", "1",
                                    "[Pull]",        "1", "[Notch]"};
  for (int i = 0; i < 14; ++i) {
    auto r = notchRow(i % 2 ? "1" : "0");  // 0, 1, 0, 1 ...: the group counter keeps rising
    lines.insert(lines.end(), r.begin(), r.end());
  }
  lines.push_back("#");
  lines.push_back("[BrakeCurr]");
  for (int i = 0; i < 12; ++i) lines.push_back(std::to_string(100 + i));
  lines.push_back("#");
  lines.push_back("[Brake]");
  lines.push_back("14");
  lines.push_back("[Sound_BA]");
  for (int i = 0; i < 15; ++i) lines.push_back("5,6");
  lines.push_back("[Cars]");
  lines.push_back("6");
  ASSERT_FALSE(f.load(lines));
  EXPECT_EQ(f.veh.notches.count(), 11);
  EXPECT_EQ(f.veh.notches.dropped(), 3);
  EXPECT_EQ(f.veh.powerModeFirstRow.get(9), 9);
  EXPECT_EQ(f.veh.powerModeFirstRow.get(10), 0);  // beyond the table: "none"
  EXPECT_EQ(f.veh.notchBackMin, 3);               // the neighbours are intact
  EXPECT_EQ(f.veh.holdMode, 1);
  EXPECT_EQ(f.veh.pullMode, PullMode::FirstPositionReleases);
  EXPECT_EQ(f.veh.brakeCurrents.get(9), 109);
  EXPECT_EQ(f.veh.brakeCurrents.get(10), 0);
  EXPECT_EQ(f.veh.soundBA.get(10).air, 6);
  EXPECT_EQ(f.veh.soundBA.get(11).air, 0);
  EXPECT_EQ(f.veh.carCount, 6);
}

// A ";" in place of an optional value sets it to 0. The second [Sound_EB] shows this also clears a
// value set by the first. After the short [Sound_Horn2] form, "2" is an ordinary unknown line and
// [Cars] is still found.
TEST(VehicleReader, OptionalSemicolonLines) {
  VehicleFixture f;
  ASSERT_FALSE(
      f.load({"[EBrakeCurr]", "400", ";", "[Lose_elec]", "5", "; none", "[Sound_EB]", "3", "9",
              "[Sound_EB]", "4", ";", "[Sound_Horn2]", "7", ";", "2", "[Cars]", "4"}));
  EXPECT_EQ(f.veh.elecBrakeMaxCurrent, 400);
  EXPECT_EQ(f.veh.elecBrakeForceFactor, 0);
  EXPECT_EQ(f.veh.elecBrakeLoseSpeed, 5);
  EXPECT_EQ(f.veh.elecBrakeMinSpeed, 0);
  EXPECT_EQ(f.veh.soundEB, 4);
  EXPECT_EQ(f.veh.soundEBSpeed, 0);  // ";" resets it even after an earlier value
  EXPECT_EQ(f.veh.soundHorn2, 7);
  EXPECT_EQ(f.veh.horn2Parts.get(0), 0);
  EXPECT_EQ(f.veh.carCount, 4);  // the lines after the short form are scanned normally

  // The full form reads the sound, three parts, a limit and a factor.
  ASSERT_FALSE(f.load({"[Sound_Horn2]", "7", "1", "2", "3", "30", "5"}));
  EXPECT_EQ(f.veh.horn2Parts.get(2), 3);
  EXPECT_EQ(f.veh.horn2Limit, 30);
  EXPECT_DOUBLE_EQ(f.veh.horn2Factor, 5);
}

TEST(VehicleReader, ConsistencyChecksAndErrorLabels) {
  VehicleFixture f;
  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  // [Notch] without an [Engine_Type] line and [Engine] with type 1 are mismatches of the power
  // type; a non-number or an empty line reports the label of its own section.
  const Case cases[] = {
      {{"[Notch]", "#"}, "動力が気動車なのにNotch指定があります"},
      {{"[Engine_Type]", "1", "[Engine]", "#"}, "動力が電車なのにEngine指定があります"},
      {{"[Brake]", "x"}, "車両ファイルに誤りがあります- 列車の基本設定"},
      {{"[Sound_Horn]", ""}, "車両ファイルに誤りがあります- 列車の基本設定"},
      {{"[Engine_Type]", "1", "[Notch]", "1", "2", "x"}, "車両ファイルに誤りがあります[Notch]"},
      {{"[CurrentB]", "1,x,3"}, "車両ファイルに誤りがあります[CurrentB]"},
      {{"[Clock]", "1", "a"}, "車両ファイルに誤りがあります- アナログ時計"},
      {{"[Needle_BC_L]", "bc.png", "1", "2", "z"},
       "車両ファイルに誤りがあります- BC圧力計（リニア）"},
      {{"[Lamp_G]", "g.png", "1", "x"}, "車両ファイルに誤りがあります- 運転台パネル3"},
      {{"[Digi_Speed]", "1", "2", "3", "x"}, "車両ファイルに誤りがあります[Digi_Speed]"},
  };
  for (const auto& c : cases) {
    auto err = f.load(c.lines);
    ASSERT_TRUE(err) << c.message;
    EXPECT_EQ(err->messages, std::vector<std::string>{c.message});
  }
  // A missing file reports the same label as an error in the basic settings.
  auto missing = loadVehicle(f.dir.file("none.dat"), VehicleLoadTarget{f.veh});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->messages[0], "車両ファイルに誤りがあります- 列車の基本設定");
}

// The image sections are recorded as the file gives them, every reading in file order, with the
// line of the file name; no picture is loaded.
TEST(VehicleReader, ImageBlocksAreRecordedReadingByReading) {
  VehicleFixture f;
  ASSERT_FALSE(f.load({"[NotchImageP]", "10", "20", "50", "40", "notch.png",
                       "[Digi_Speed]",  "1",  "2",  "3",  "4",  "digits.png",
                       "[NotchImageB]", "1",  "2",  "3",  "4",  "",
                       "[NotchImageP]", "11", "21", "51", "41", "notch2.png"}));
  const auto& readings = f.veh.imageBlockReadings;
  ASSERT_EQ(readings.size(), 4u);
  const PanelImageSection sections[] = {PanelImageSection::NotchP, PanelImageSection::DigitalSpeed,
                                        PanelImageSection::NotchB, PanelImageSection::NotchP};
  const char* names[] = {"notch.png", "digits.png", "", "notch2.png"};
  const int lines[] = {6, 12, 18, 24};
  for (size_t i = 0; i < readings.size(); ++i) {
    EXPECT_EQ(readings[i].section, sections[i]) << i;
    EXPECT_EQ(readings[i].block.name, names[i]) << i;
    EXPECT_EQ(readings[i].block.line, lines[i]) << i;
    // sprite -1 means no picture has been loaded for the block.
    EXPECT_EQ(readings[i].block.sprite, -1) << i;
  }
  EXPECT_EQ(readings[0].block.x, 10);
  EXPECT_EQ(readings[0].block.patternHeight, 40);
  // The section's block holds its last reading; an empty name keeps the numbers.
  EXPECT_EQ(f.veh.notchImageP.name, "notch2.png");
  EXPECT_EQ(f.veh.notchImageP.patternWidth, 51);
  // The empty name of [NotchImageB] still keeps its four numbers.
  EXPECT_EQ(f.veh.notchImageB.patternHeight, 4);
  EXPECT_EQ(f.veh.notchImageB.sprite, -1);
}

TEST(VehicleReader, AMissingImageBlockPictureIsAnErrorOfItsSection) {
  VehicleFixture f;
  ASSERT_FALSE(f.load({"[Engine_Type]", "1", "[Lamp_signal]", "0", "0", "20", "20", "sig.png",
                       "160", "#", "[GearImageList2]", "1", "2", "3", "4", "lever.png"}));
  ASSERT_EQ(f.veh.imageBlockReadings.size(), 2u);
  const std::string path = f.dir.file("train.dat");
  // The error names the section in brackets, gives the line of the file name and quotes that name
  // as the line text.
  const LoadError cab = imageBlockError(f.veh.imageBlockReadings[0], path);
  EXPECT_EQ(cab.messages, std::vector<std::string>{"車両ファイルに誤りがあります[Lamp_signal]"});
  EXPECT_EQ(cab.file, path);
  EXPECT_EQ(cab.line, 8);
  EXPECT_EQ(cab.lineText, "sig.png");
  const LoadError lever = imageBlockError(f.veh.imageBlockReadings[1], path);
  EXPECT_EQ(lever.messages,
            std::vector<std::string>{"車両ファイルに誤りがあります[GearImageList2]"});
  EXPECT_EQ(lever.line, 16);
}

TEST(VehicleReader, CabSignalListKeepsEmptyLinesAsPositions) {
  VehicleFixture f;
  // After the image block comes a list up to "#"; an empty line is a position of value 0, so three
  // positions are counted.
  ASSERT_FALSE(f.load({"[Lamp_signal]", "0", "0", "0", "0", "", "160", "", "45", "#"}));
  EXPECT_EQ(f.veh.cabSignalTable.get(0), 160);
  EXPECT_EQ(f.veh.cabSignalTable.get(1), 0);
  EXPECT_EQ(f.veh.cabSignalTable.get(2), 45);
  EXPECT_EQ(f.veh.cabSignalCount, 3);
}

TEST(VehicleReader, MetersTakeTheirFieldSubsets) {
  VehicleFixture f;
  ASSERT_FALSE(f.load({"[Needle_BC_L]",
                       "bc.png",
                       "100",
                       "30",
                       "0.5",
                       "[Needle_Speed]",
                       "sp.png",
                       "1",
                       "2",
                       "3",
                       "4",
                       "30",
                       "1.5",
                       "2",
                       "[Needle_I]",
                       "i.png",
                       "1",
                       "2",
                       "3",
                       "4",
                       "5",
                       "0.25",
                       "2",
                       "[Others]",
                       "a.png",
                       "1",
                       "2",
                       "b.png",
                       "3",
                       "4",
                       "#"}));
  // [Needle_BC_L] takes only three numbers after its name (Left, zero, one), so Top keeps 0.
  EXPECT_EQ(f.veh.needleBCL.Left, 100);
  EXPECT_EQ(f.veh.needleBCL.Top, 0);
  EXPECT_EQ(f.veh.needleBCL.zero, 30);
  EXPECT_DOUBLE_EQ(f.veh.needleBCL.one, 0.5);
  // [Needle_Speed] reads seven numbers and [Needle_I] six, the last being c and sign respectively;
  // [Others] repeats name, Left and Top until "#".
  EXPECT_DOUBLE_EQ(f.veh.needleSpeed.c, 2);
  EXPECT_EQ(f.veh.needleI.sign, 2);
  ASSERT_EQ(f.veh.otherLamps.count(), 2);
  EXPECT_EQ(f.veh.otherLamps[1].name, "b.png");
  EXPECT_EQ(f.veh.otherLamps[1].Top, 4);
}

TEST(VehicleReader, EngineTablesAndGearType) {
  VehicleFixture f;
  ASSERT_FALSE(f.load({"[Engine_Type]",
                       "0",
                       "[EngineRate]",
                       "30,2.5",
                       "40,1.5",
                       "#",
                       "[Gear_Type]",
                       "MT",
                       "[Engine]",
                       "0",
                       "20",
                       "40",
                       "3000",
                       "2500",
                       "1000",
                       "#",
                       "[Gear_Type]",
                       "xx",
                       "[EngineRate] ; comment",
                       "1,1",
                       "#"}));
  // The second [EngineRate], whose header carries a comment, reads one row and sets the count to
  // 1. Row 1 keeps the 40 of the first table because rows are not cleared.
  EXPECT_EQ(f.veh.engineRowCount(), 1);
  EXPECT_EQ(f.veh.engineRates.get(1).baseRevolutions, 40);
  // An unknown gear type leaves the earlier "MT" setting in place.
  EXPECT_EQ(f.veh.gearType, GearType::Manual);  // "xx" leaves it
  // An [Engine] curve is six lines, and the sixth, 1000, is gearForce2.
  EXPECT_DOUBLE_EQ(f.veh.engineCurves[0].gearForce2, 1000);
}

}  // namespace
}  // namespace rv

namespace rv {
namespace {

TEST(VehicleReader, CarCountsOutsideOneToThirtyAreErrorsOfTheirLine) {
  VehicleFixture f;
  for (const char* cars : {"0", "-2147483648", "31", "2147483647"}) {
    auto err = f.load({"[Engine_Type]", "1", "[Cars]", cars});
    ASSERT_TRUE(err) << cars;
    EXPECT_EQ(err->messages[0], "車両ファイルに誤りがあります- 列車の基本設定");
    EXPECT_EQ(err->line, 4) << cars;
    EXPECT_NE(err->detail.find("1 to 30 cars"), std::string::npos) << err->detail;
  }
  for (const char* cars : {"1", "30"}) EXPECT_FALSE(f.load({"[Cars]", cars})) << cars;
}

// loadVehicle itself accepts these files; checkVehicleSections needs [Brake], [Tons] and [Cars]
// and lists the absent ones in that order.
TEST(VehicleReader, AFileWithoutTheSectionsOfATrainIsNoVehicleFile) {
  struct Case {
    std::vector<std::string> lines;
    const char* missing;  // empty: accepted
  } cases[] = {
      {{"[Caption]", "運転操作", "Z: 力行", "A: ブレーキ"}, "no [Brake], [Tons], [Cars] section"},
      {{"[Brake]", "8", "[Cars]", "4"}, "no [Tons] section"},
      {{"[Brake]", "8", "[Tons]", "120", "0", "[Cars]", "4"}, ""},
  };
  for (const Case& c : cases) {
    VehicleFixture f;
    VehicleSectionLines lines;
    test::writeSjisLines(f.dir.file("train.dat"), c.lines);
    ASSERT_FALSE(loadVehicle(f.dir.file("train.dat"), VehicleLoadTarget{f.veh, &lines}));
    auto err = checkVehicleSections(lines, f.dir.file("train.dat"));
    if (std::string(c.missing).empty()) {
      EXPECT_FALSE(err);
      continue;
    }
    ASSERT_TRUE(err) << c.missing;
    EXPECT_EQ(err->file, f.dir.file("train.dat"));
    EXPECT_EQ(err->detail, std::string("not a vehicle file: ") + c.missing);
  }
}

// The warnings come in the order [Tons], [MaxSpeed], [Power], not in file order, each naming the
// line of its value. rfind at position 0 checks that the text starts with the given prefix.
TEST(VehicleReader, ValuesThatMakeARunMeaninglessAreWarnedAboutByLine) {
  VehicleFixture f;
  VehicleSectionLines lines;
  test::writeSjisLines(f.dir.file("train.dat"), {"[Brake]", "8", "[Power]", "0", "[Tons]", "-120",
                                                 "0", "[Cars]", "4", "[MaxSpeed]", "0"});
  ASSERT_FALSE(loadVehicle(f.dir.file("train.dat"), VehicleLoadTarget{f.veh, &lines}));
  const std::string file = f.dir.file("train.dat");
  auto w = vehicleWarnings(f.veh, lines, file);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].rfind(file + ":6: [Tons]", 0), 0u) << w[0];
  EXPECT_EQ(w[1].rfind(file + ":11: [MaxSpeed]", 0), 0u) << w[1];
  EXPECT_EQ(w[2].rfind(file + ":4: [Power]", 0), 0u) << w[2];

  // The same VehicleSectionLines is used for a second load, and with sane values no warning
  // remains.
  test::writeSjisLines(f.dir.file("train.dat"), {"[Brake]", "8", "[Power]", "4", "[Tons]", "120",
                                                 "0", "[Cars]", "4", "[MaxSpeed]", "100"});
  ASSERT_FALSE(loadVehicle(f.dir.file("train.dat"), VehicleLoadTarget{f.veh, &lines}));
  EXPECT_TRUE(vehicleWarnings(f.veh, lines, file).empty());
}

}  // namespace
}  // namespace rv
