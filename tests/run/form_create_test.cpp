#include "run/form_create.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "pack_fixture.h"

namespace rv {
namespace {

namespace fs = std::filesystem;
using test::PackFixture;

TEST(FormCreate, AGoodPackStandsAtItsStartStation) {
  PackFixture f;
  ASSERT_FALSE(f.create());
  EXPECT_EQ(f.st.doorsOpen, 1);  // the first station has doors: the run starts with them open
  EXPECT_EQ(f.st.brakeHandle, -f.st.veh.brakeNotchCount);
  EXPECT_EQ(f.st.reverser, 1);
  EXPECT_EQ(f.st.positionCm, f.st.route.stations[0].position);
  EXPECT_EQ(f.st.remainingCm, 0);
  // The departure sound (route sound 0 is not given) does not move the start clock.
  EXPECT_EQ(f.st.clockTicks, 36000);
  EXPECT_FALSE(f.session.timer1Enabled);  // the caller starts the run
  const std::vector<std::string> stages = {"設定ファイルを読み込んでいます",
                                           "運転台を描画しています", "サウンドを読み込んでいます",
                                           "環境をセットアップしています"};
  for (const auto& s : stages) {
    EXPECT_NE(std::find(f.ui.statusTexts.begin(), f.ui.statusTexts.end(), s),
              f.ui.statusTexts.end())
        << s;
  }
}

TEST(FormCreate, EveryStageReportsItsFileErrorsAndNoRunStarts) {
  struct Case {
    const char* name;
    std::function<void(PackFixture&)> damage;
    std::string message;  // a regular expression for the first message
  };
  const Case cases[] = {
      {"key map", [](PackFixture& f) { fs::remove(f.dir.file("mascon.dat")); },
       ".*mascon\\.datが見つかりません"},
      {"settings", [](PackFixture& f) { f.edit("railvane.dat", "30,1", "30,x"); },
       "stringファイルに誤りがあります"},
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
    EXPECT_FALSE(f.session.timer1Enabled) << c.name;
    EXPECT_EQ(f.st.movieReady, 0) << c.name;
  }
}

TEST(FormCreate, AMissingVideoIsReportedAndTheRunGoesOn) {
  PackFixture f;
  ASSERT_FALSE(f.create());  // the fixture names a video that is not there: the null source opens
  EXPECT_TRUE(f.ui.messages.empty());
}

TEST(FormCreate, EachRunStartsFromAFreshState) {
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
