/*
 * Tests how the auxiliary windows' contents are derived from a DrivingState. simpleCabColours
 * turns the handle positions and door flags into lit rectangles and a status text.
 * composeValueDisplay and composeValueGrids turn the state into named values and into sound and
 * signal grids. Most tests fill a DrivingState by hand and call these functions directly. Others
 * build a test::SessionFixture and run session ticks, so that the session's callbacks
 * (appendLogLine, showValues) and its mixer show the results.
 */
#include "view/aux_window_contents.h"

#include <gtest/gtest.h>

#include "run/train_settings.h"
#include "session_fixture.h"

namespace rv {
namespace {

TEST(SimpleCab, NotchColumnFollowsTheHandles) {
  struct Case {
    int power, brake;
    bool neutral;
    int yellow, red;  // how many rectangles from the neutral one are lit
  };
  // Neutral is lit only when both handles are at zero. Brake -9 still lights only 8 red
  // rectangles, one more notch than the column has.
  const Case cases[] = {
      {0, 0, true, 0, 0},   {1, 0, false, 1, 0},  {3, 0, false, 3, 0},  {5, 0, false, 5, 0},
      {0, -1, false, 0, 1}, {0, -4, false, 0, 4}, {0, -8, false, 0, 8}, {0, -9, false, 0, 8},
  };
  for (const Case& c : cases) {
    DrivingState st;
    st.powerHandle = c.power;
    st.brakeHandle = c.brake;
    const SimpleCabColours k = simpleCabColours(st);
    EXPECT_EQ(k.neutralGreen, c.neutral) << c.power << " " << c.brake;
    // Rectangle n counts outwards from neutral and is stored at index n - 1. It is lit when n is
    // at most the expected count.
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(k.powerYellow[n - 1], n <= c.yellow) << c.power;
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(k.brakeRed[n - 1], n <= c.red) << c.brake;
  }
}

TEST(SimpleCab, StatusBarSaysWhatTheDoorsDo) {
  DrivingState st;
  st.doorsOpen = 1;
  EXPECT_EQ(simpleCabColours(st).status, "ドアが開いています");
  st.doorsOpen = 0;
  st.doorsNotClosed = 1;
  EXPECT_EQ(simpleCabColours(st).status, "ドアを閉めています");
  st.doorsNotClosed = 0;
  EXPECT_EQ(simpleCabColours(st).status, "");
}

TEST(ValueDisplay, LoadFactorIsZeroBeforeTheFirstStation) {
  DrivingState st;
  StationData a, b;
  a.percent = 120;
  b.percent = 80;
  st.route.stations.add(a);
  st.route.stations.add(b);
  st.loadedMass = 250.0;
  st.nextStation = 0;
  // With nextStation 0 no station has been passed, so the load is 0% although station 0 has data.
  // At nextStation 2 the expected 80% is that of stations[1], the station before the next one.
  EXPECT_EQ(composeValueDisplay(st).value("乗車率"), "0% 250.0t");
  st.nextStation = 2;
  EXPECT_EQ(composeValueDisplay(st).value("乗車率"), "80% 250.0t");
}

TEST(ValueDisplay, ProtectionBrakeAndDistances) {
  DrivingState st;
  st.atsServiceMax = 1;
  st.positionCm = 123456;
  st.patternPosCm = 173456;
  st.patternSpeed = 45;
  EXPECT_EQ(composeValueDisplay(st).value("ブレーキ"), "MAX");
  st.atsEmergency = 1;
  // With both flags set, the emergency brake is expected to take precedence over the service
  // maximum.
  EXPECT_EQ(composeValueDisplay(st).value("ブレーキ"), "EB");
  // The position is kept in centimetres: 123456 cm is 1234.56 m, shown to one decimal as 1234.6.
  EXPECT_EQ(composeValueDisplay(st).value("走行距離"), "1234.6 m");
  // Pattern distance is 173456 - 123456 = 50000 cm, shown as 500 m, followed by the limit speed
  // 45. Only these first 8 characters are compared.
  EXPECT_EQ(composeValueDisplay(st).value("ATSP 距離/制限速度/パターン").substr(0, 8), "500 / 45");
  EXPECT_EQ(composeValueDisplay(st).value("AR"), "0 kPa");
}

TEST(ValueDisplay, SoundGridShowsPlayingChannelsWithTheirVolume) {
  test::SessionFixture f;
  f.mixer.load(3, "a.wav");
  f.mixer.load(42, "b.wav");
  f.mixer.setVolume(42, -1500);
  f.mixer.loopPlay(42);
  f.mixer.load(150, "c.wav");  // beyond the grid
  f.session.presentSounds();   // the sound desk reads the mixer
  const ValueDisplay d = composeValueGrids(f.st);
  EXPECT_FALSE(d.sounds[0].hasWave);
  EXPECT_TRUE(d.sounds[3].hasWave);
  EXPECT_FALSE(d.sounds[3].playing);
  EXPECT_TRUE(d.sounds[42].playing);
  EXPECT_EQ(d.sounds[42].volume, -1500);
}

TEST(ValueDisplay, SignalGridHasOneColumnPerSignalAndMarksTheTrains) {
  DrivingState st;
  for (int i = 0; i < 40; ++i) {
    SignalRow s;
    s.headKind = i == 5 ? 0 : 1;
    s.aspect = i % 5;
    s.showTo = 100 * (i + 1);
    st.route.signals.add(s);
  }
  st.precedingTrainFrame = 250;  // block of signal 2 (200 ... 300)
  st.videoFrame = 50;            // before any block with a previous signal
  // In these expectations aspect 0 shows as R and 4 as G, and a head kind of 0 shows as "-". The
  // preceding train's block gets a filled mark: signal 2's Y becomes ●Y.
  ValueDisplay d = composeValueGrids(st);
  ASSERT_EQ(d.signalIndex.size(), 40u);
  EXPECT_EQ(d.signalIndex[39], "39");
  EXPECT_EQ(d.signalAspect[0], "R");
  EXPECT_EQ(d.signalAspect[2], "●Y");
  EXPECT_EQ(d.signalAspect[4], "G");
  EXPECT_EQ(d.signalAspect[5], "-");
  st.videoFrame = 3550;
  d = composeValueGrids(st);
  // Frame 3550 lies in signal 35's block (3500 ... 3600), so the own train's hollow mark goes
  // there.
  EXPECT_EQ(d.signalAspect[35], "○R");
}

TEST(ValueDisplay, ProtectionLogLinesReachTheListOnceEvenWhileHidden) {
  test::SessionFixture f;
  std::vector<std::string> lines;
  f.session.appendLogLine = [&](const std::string& l) { lines.push_back(l); };
  f.st.protectionLog.push_back({1, "ATS ベル"});
  f.st.protectionLogTotal = 1;
  // The second tick adds no new entries. The expected list shows that each line is passed on once,
  // however many ticks run.
  f.session.runTick();
  f.session.runTick();
  f.st.protectionLog.push_back({3, "非常ブレーキ"});
  f.st.protectionLog.push_back({3, "確認"});
  f.st.protectionLogTotal = 3;
  f.session.runTick();
  EXPECT_EQ(lines, (std::vector<std::string>{"ATS ベル", "非常ブレーキ", "確認"}));
}

TEST(ValueDisplay, NamesTheVideoDecoderInUseNow) {
  test::SessionFixture f;
  ValueDisplay shown;
  f.session.valueDisplayShown = [] { return true; };
  f.session.showValues = [&](const ValueDisplay& d) { shown = d; };
  // Named when the video opened; the display asks again, as a hardware decoder may have given
  // way to software since.
  f.st.videoDecoder = "VA-API (h264)";
  f.session.runTick();
  EXPECT_EQ(shown.value("映像デコーダ"), "なし");  // the fixture's source decodes nothing
}

TEST(TrainSettings, SwitchingProtectionOffLetsTheWarningLoopAtP2AndAbove) {
  test::SessionFixture f;
  // Every other sound of the vehicle is its sound 0; the warning is sound 5.
  for (int i = 0; i < 6; ++i) f.st.veh.driveSoundFiles.add("s.wav");
  f.st.veh.soundAtsWarn = 5;
  f.mixer.load(5, "atswarn.wav");
  f.st.options.optAts = 1;
  // Switching protection off while optAts is set leaves atsOn at 0.
  chooseAts(f.session, false);
  EXPECT_EQ(f.st.atsOn, 0);
  f.st.powerHandle = 1;
  f.session.runTick();
  EXPECT_EQ(f.mixer.status(5), 0);  // P1: quiet, and the option kept the warning off
  f.st.options.optAts = 0;
  f.st.powerHandle = 2;
  f.session.runTick();
  EXPECT_EQ(f.mixer.status(5), Mixer::kPlaying | Mixer::kLooping);
  f.st.options.optAts = 1;
  chooseAts(f.session, true);
  EXPECT_EQ(f.st.atsOn, 1);
  // Switching protection back on clears optAts and unchecks the stop-lines item. The next tick
  // then stops the looping warning.
  EXPECT_EQ(f.st.options.optAts, 0);
  EXPECT_FALSE(f.ui.menuChecked[MenuItem::StopLinesOff]);
  f.session.runTick();
  EXPECT_EQ(f.mixer.status(5), 0);
}

}  // namespace
}  // namespace rv
