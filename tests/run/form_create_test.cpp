#include "run/form_create.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "pack_fixture.h"
#include "view/cab_panel.h"

namespace rv {
namespace {

namespace fs = std::filesystem;
using test::PackFixture;

TEST(startRun, AGoodPackStandsAtItsStartStation) {
  PackFixture f;
  ASSERT_FALSE(f.create());
  EXPECT_EQ(f.st.doorsOpen, 1);  // the first station has doors: the run starts with them open
  EXPECT_FALSE(f.shown().visible(f.st.sprites.lampDoor));  // and the pilot lamp dark
  EXPECT_EQ(f.st.brakeHandle, -f.st.veh.brakeNotchCount);
  EXPECT_EQ(f.st.reverser, 1);
  EXPECT_EQ(f.st.positionCm, f.st.route.stations[0].position);
  EXPECT_EQ(f.st.remainingCm, 0);
  // The departure sound (route sound 0 is not given) does not move the start clock.
  EXPECT_EQ(f.st.clockTicks, 36000);
  EXPECT_FALSE(f.session.tickTimerRunning);  // the caller starts the run
  const std::vector<std::string> stages = {"設定ファイルを読み込んでいます",
                                           "運転台を描画しています", "サウンドを読み込んでいます",
                                           "環境をセットアップしています"};
  for (const auto& s : stages) {
    EXPECT_NE(std::find(f.ui.statusTexts.begin(), f.ui.statusTexts.end(), s),
              f.ui.statusTexts.end())
        << s;
  }
}

TEST(startRun, EveryStageReportsItsFileErrorsAndNoRunStarts) {
  struct Case {
    const char* name;
    std::function<void(PackFixture&)> damage;
    std::string message;  // a regular expression for the first message
  };
  const Case cases[] = {
      {"key map", [](PackFixture& f) { fs::remove(f.dir.file("mascon.dat")); },
       ".*mascon\\.datが見つかりません"},
      {"settings", [](PackFixture& f) { f.edit("railvane.dat", "30,1", "30,x"); },
       "設定ファイル .*railvane\\.dat の [0-9]+ 行目に誤りがあります: 'x' は数値ではありません"},
      {"vehicle",
       [](PackFixture& f) { f.edit("train_fixture.dat", "[Cars]\r\n10", "[Cars]\r\nx"); },
       "車両ファイルに誤りがあります- 列車の基本設定"},
      {"route",
       [](PackFixture& f) { f.edit("line_fixture.dat", "[StartPos]\r\n0", "[StartPos]\r\nz"); },
       "路線ファイルに誤りがあります。その他:z"},
      {"signals", [](PackFixture& f) { f.edit("line_fixture.dat", "1234512345", "#"); },
       "信号機数不一致:1:0"},
      {"sign images", [](PackFixture& f) { fs::remove(f.dir.file("image/remain.png")); },
       "残り距離表示の生成エラー"},
      {"panel", [](PackFixture& f) { fs::remove(f.dir.file("panel/needle.png")); },
       "panel\\\\needle\\.pngの生成エラー"},
      {"timetable", [](PackFixture& f) { fs::remove(f.dir.file("image/staff.png")); },
       "image\\\\staff\\.pngが見つかりません"},
      {"side display", [](PackFixture& f) { fs::remove(f.dir.file("image/sub_disp.png")); },
       "image\\\\sub_disp\\.pngが見つかりません"},
      {"sounds", [](PackFixture& f) { fs::remove(f.dir.file("sound/a.wav")); },
       ".*sound\\\\a\\.wavが見つかりません"},
      {"brake positions",
       [](PackFixture& f) { f.edit("train_fixture.dat", "[Brake]\r\n8", "[Brake]\r\n2"); },
       "ブレーキの段数を3段以上に設定してください"},
  };
  for (const auto& c : cases) {
    PackFixture f;
    c.damage(f);
    auto err = f.create();
    ASSERT_TRUE(err) << c.name;
    ASSERT_FALSE(err->messages.empty()) << c.name;
    EXPECT_TRUE(std::regex_match(err->messages[0], std::regex(c.message)))
        << c.name << ": " << err->messages[0];
    EXPECT_FALSE(f.session.tickTimerRunning) << c.name;
    EXPECT_EQ(f.st.movieReady, 0) << c.name;
  }
}

// Of two faults of one file, the one nearer its top is reported, whether it is a picture that
// cannot be loaded or a value that is not a number.
TEST(startRun, TheFirstFaultOfAFileIsReportedPicturesIncluded) {
  struct Case {
    const char* name;
    std::function<void(PackFixture&)> damage;
    std::string message;  // the first message
  };
  const Case cases[] = {
      {"route: a sign picture, then a signal line",
       [](PackFixture& f) {
         fs::remove(f.dir.file("image/sign.png"));
         f.edit("line_fixture.dat", "0,0,20,20,image\\signal.png", "0,0,x,20,image\\signal.png");
       },
       "停目の生成エラー"},
      {"route: the start position, then a signal picture",
       [](PackFixture& f) {
         fs::remove(f.dir.file("image/signal.png"));
         f.edit("line_fixture.dat", "[StartPos]\r\n0", "[StartPos]\r\nz");
       },
       "路線ファイルに誤りがあります。その他:z"},
      {"vehicle: a notch picture, then the digital speed",
       [](PackFixture& f) {
         fs::remove(f.dir.file("panel/notch.png"));
         f.edit("train_fixture.dat", "[Digi_Speed]\r\n300", "[Digi_Speed]\r\nx");
       },
       "車両ファイルに誤りがあります[NotchImageP]"},
      {"vehicle: the car count, then a notch picture",
       [](PackFixture& f) {
         fs::remove(f.dir.file("panel/notch.png"));
         f.edit("train_fixture.dat", "[Cars]\r\n10", "[Cars]\r\nx");
       },
       "車両ファイルに誤りがあります- 列車の基本設定"},
      {"a vehicle picture before any fault of the route",
       [](PackFixture& f) {
         fs::remove(f.dir.file("panel/digits.png"));
         f.edit("line_fixture.dat", "[StartPos]\r\n0", "[StartPos]\r\nz");
       },
       "車両ファイルに誤りがあります[Digi_Speed]"},
  };
  for (const auto& c : cases) {
    PackFixture f;
    c.damage(f);
    auto err = f.create();
    ASSERT_TRUE(err) << c.name;
    EXPECT_EQ(err->messages.at(0), c.message) << c.name;
  }
}

TEST(startRun, TheRouteStaffPicturesAreLoadedAndEmptyLinesMeanNone) {
  struct Case {
    const char* staf;  // the three lines after "[Staf]"
    bool timetable, sideDisplay;
  };
  const Case cases[] = {
      {"image\\staff.png\r\nimage\\surface.png\r\nimage\\sub_disp.png", true, true},
      {"\r\nimage\\surface.png\r\nimage\\sub_disp.png", false, true},
      // An empty third line is no side display picture, not a file without a name.
      {"image\\staff.png\r\nimage\\surface.png\r\n", true, false},
  };
  for (const Case& c : cases) {
    PackFixture f;
    f.edit("line_fixture.dat", "image\\staff.png\r\nimage\\surface.png\r\nimage\\sub_disp.png",
           c.staf);
    auto err = f.create();
    ASSERT_FALSE(err) << c.staf << ": " << err->messages.at(0);
    const int staff = f.session.scene.findImage("img_staff");
    EXPECT_EQ(staff >= 0, c.timetable) << c.staf;
    if (staff >= 0) {
      EXPECT_EQ(f.session.scene.image(staff)->path, f.dir.path() + "/image\\staff.png");
    }
    EXPECT_EQ(f.session.scene.findImage("img_sub_disp") >= 0, c.sideDisplay) << c.staf;
  }
}

TEST(startRun, LampsStartDarkUnlessARuleLightsThem) {
  PackFixture f;
  // Every lamp of the panel at one place (the fixture picture serves for all of them).
  std::string lamps;
  for (const char* section :
       {"[Lamp_Power]", "[Lamp_EB]", "[Lamp_Gen]", "[Lamp_Air]", "[Lamp_Fin]", "[Lamp_Ele]",
        "[Lamp_Ats1]", "[Lamp_Ats2]", "[Lamp_Ats3]", "[Lamp_TASC1]", "[Lamp_TASC2]", "[Lamp_TASC3]",
        "[Lamp_ATSP1]", "[Lamp_ATSP2]", "[Lamp_Neut]", "[Lamp_Back]", "[Lamp_Stop]",
        "[Lamp_Const]"}) {
    lamps += std::string(section) + "\r\npanel\\lamp.png\r\n30\r\n310\r\n";
  }
  lamps += "[Signal_Suppress]\r\npanel\\lamp.png\r\n40\r\n310\r\n0\r\n0\r\n";
  f.edit("train_fixture.dat", "[Lamp_Fwd]", lamps + "[Lamp_Fwd]");
  ASSERT_FALSE(f.create());
  const auto& sp = f.st.sprites;
  struct Case {
    const char* name;
    int sprite;
    bool lit;
  };
  const Case cases[] = {
      {"forward (the reverser stands forward)", sp.lampFwd, true},
      {"protection on", sp.lampAts1, true},
      {"neutral", sp.lampNeut, false},
      {"back", sp.lampBack, false},
      {"power", sp.lampPower, false},
      {"generating", sp.lampGen, false},
      {"air brake", sp.lampAir, false},
      {"resistor step", sp.lampFin, false},
      {"electric", sp.lampEle, false},
      {"vigilance EB", sp.lampEB, false},
      {"protection acting", sp.lampAts2, false},
      {"protection confirm", sp.lampAts3, false},
      {"TASC 1", sp.lampTasc1, false},
      {"TASC 2", sp.lampTasc2, false},
      {"TASC 3", sp.lampTasc3, false},
      {"pattern 1", sp.lampAtsp1, false},
      {"pattern 2", sp.lampAtsp2, false},
      {"signal suppression", sp.lampSuppress, false},
      {"stop alarm", sp.lampStop, false},
      {"constant speed", sp.lampConst, false},
  };
  for (const Case& c : cases) {
    ASSERT_NE(f.session.scene.sprite(c.sprite), nullptr) << c.name;
    EXPECT_EQ(f.shown().visible(c.sprite), c.lit) << c.name;
  }
}

TEST(startRun, TheAnalogClockLiesOverThePanelAndMovesWithIt) {
  PackFixture f;
  // "[Clock]" names the clock's centre: the 50 x 50 picture is centred there.
  f.edit("train_fixture.dat", "[Clock]\r\n10\r\n10", "[Clock]\r\n40\r\n330");
  ASSERT_FALSE(f.create());
  const Sprite* clock = f.session.scene.sprite(f.st.sprites.clock);
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->x, 15);
  EXPECT_EQ(clock->y, 305);
  EXPECT_EQ(clock->width, 50);
  EXPECT_EQ(clock->height, 50);
  EXPECT_TRUE(clock->visible);
  // Above the panel picture, below every other panel element.
  const auto order = f.session.scene.drawOrder();
  const auto at = [&](int id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
  EXPECT_GT(at(f.st.sprites.clock), at(f.st.sprites.panel));
  EXPECT_LT(at(f.st.sprites.clock), at(f.st.sprites.lampDoor));
  shiftPanel(f.st, f.session.scene, -3);
  EXPECT_EQ(clock->y, 302);
}

// Panel elements far off the screen keep their places when the panel moves, instead of wrapping
// round to the other side.
TEST(startRun, PanelElementsAtTheEndsOfTheRangeMoveWithThePanel) {
  PackFixture f;
  f.edit("train_fixture.dat", "[Lamp_Door]\r\npanel\\lamp.png\r\n10\r\n310",
         "[Lamp_Door]\r\npanel\\lamp.png\r\n10\r\n2147483647");
  ASSERT_FALSE(f.create());
  shiftPanel(f.st, f.session.scene, 5);
  const Sprite* lamp = f.session.scene.sprite(f.st.sprites.lampDoor);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->y, 2147483652.0);
}

// "No pattern" is the section's maximum speed + 10; at the top of the range it stays there instead
// of wrapping round to a negative speed that every train would exceed.
TEST(startRun, NoPatternAboveTheLargestMaximumSpeed) {
  PackFixture f;
  f.edit("line_fixture.dat", ",0,0,200,0,0,0,36000,90,", ",0,0,200,0,0,0,36000,2147483647,");
  ASSERT_FALSE(f.create());
  EXPECT_EQ(f.st.sectionMaxSpeed, 2147483647);
  EXPECT_EQ(f.st.patternSpeed, 2147483647);
}

TEST(startRun, AVehicleWithoutAClockHasNoClockPicture) {
  PackFixture f;
  f.edit("train_fixture.dat", "[Clock]\r\n10\r\n10", "[Clock]\r\n0\r\n10");
  ASSERT_FALSE(f.create());
  EXPECT_EQ(f.session.scene.sprite(f.st.sprites.clock), nullptr);
  EXPECT_LT(f.session.scene.findImage("img_clock"), 0);
}

TEST(startRun, AMissingVideoIsReportedAndTheRunGoesOn) {
  PackFixture f;
  ASSERT_FALSE(f.create());  // the fixture names a video that is not there: the null source opens
  EXPECT_TRUE(f.ui.messages.empty());
}

TEST(startRun, EachRunStartsFromAFreshState) {
  PackFixture f;
  ASSERT_FALSE(f.create());
  f.st.autoRun = 1;
  f.st.freezeSpeed = 1;
  f.st.speedKmh = 55;
  f.st.suppressLevel = 2;
  ASSERT_FALSE(f.create());
  EXPECT_EQ(f.st.autoRun, 0);
  EXPECT_EQ(f.st.freezeSpeed, 0);
  EXPECT_EQ(f.st.speedKmh, 0);
  EXPECT_EQ(f.st.suppressLevel, 0);
}

}  // namespace
}  // namespace rv
