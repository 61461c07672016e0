/*
 * Checks composeAdvice and updateGuidanceTexts against prepared driving states. adviceState names
 * 30 info labels "L0" to "L29", so an expected code reads as the labels it joins; a composed code
 * begins with "0", and the empty string means there is no advice. Each case sets one condition and
 * gives the code it must produce; some cases set two conditions to check which rule takes
 * priority, and the stall case overrides every other rule. The guidance tests fill LimitSlot
 * entries, including one where the stop pattern is active, and compare the two guidance texts.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/memory/memory_mixer.h"
#include "route/route_tick.h"
#include "view/sound_presenter.h"

namespace rv {
namespace {

// A state whose "[InfoLabel]" k reads "Lk".
DrivingState adviceState() {
  DrivingState st;
  for (int k = 0; k < 30; ++k) st.settings.infoLabels.set(k, "L" + std::to_string(k));
  // 1e6 cm is 10 km, far enough that the rule about the coming stop stays silent; cases that test
  // that rule lower this value.
  st.remainingCm = 1e6;
  return st;
}

TEST(Advice, TheRulesInTheirOrder) {
  struct Case {
    const char* what;
    std::function<void(DrivingState&)> set;
    bool chime;
    std::string code;
  };
  // Stops at a one-man station. A platform side (person) that matches the door side gives the
  // cleared "0"; a mismatch gives L8 or L9, depending on the platform side.
  auto oneManStop = [](int person, int side) {
    return [=](DrivingState& st) {
      StationData s;
      s.person = person;
      st.route.stations.add(s);
      st.stationArrivedFlag = {1};
      st.route.oneMan = 1;
      st.doorSideSelect = side;
    };
  };
  auto signal = [](int image, double kmh) {
    return [=](DrivingState& st) {
      st.signalShown.set(image);
      st.speedKmh = kmh;
    };
  };
  // Pairs of cases bracket the thresholds: 55 km/h under signal image 8 is silent while 56 gives
  // L17, and at 80 km/h a stop 300 m away gives L20 while one 250 m away gives no advice.
  const std::vector<Case> cases = {
      {"nothing to say", [](DrivingState&) {}, false, ""},
      {"one-man stop, right side, doors closed: cleared", oneManStop(0, 0), false, "0"},
      {"one-man stop, doors on the wrong side (left platform)", oneManStop(0, 1), false, "0L8"},
      {"one-man stop, doors on the wrong side (right platform)", oneManStop(1, 0), false, "0L9"},
      {"power while a side video plays",
       [](DrivingState& st) {
         st.movieMode = MovieMode::SideStanding;
         st.powerHandle = 1;
       },
       false, "0L10"},
      {"power with protection off",
       [](DrivingState& st) {
         st.atsOn = 0;
         st.powerHandle = 2;
       },
       false, "0L22"},
      {"standing just before the video stops",
       [](DrivingState& st) {
         st.route.movieStops.add(1000);
         st.videoFrame = 900;
       },
       false, "0L23"},
      {"no video stop on the route: nothing read past the table",
       [](DrivingState& st) { st.videoFrame = 900; }, false, ""},
      {"emergency by the bell while running",
       [](DrivingState& st) {
         st.atsEmergency = 1;
         st.atsAlarm = 1;
         st.speedKmh = 20;
       },
       false, "0L12"},
      {"emergency, standing", [](DrivingState& st) { st.atsEmergency = 1; }, false, "0L13"},
      {"pattern brake running",
       [](DrivingState& st) {
         st.atsServiceMax = 1;
         st.patternState = PatternState::Brake;
         st.speedKmh = 30;
       },
       false, "0L11"},
      {"pattern brake standing",
       [](DrivingState& st) {
         st.atsServiceMax = 1;
         st.patternState = PatternState::Brake;
       },
       false, "0L14"},
      {"chime standing", [](DrivingState&) {}, true, "0L25"},
      {"the bell rings",
       [](DrivingState& st) {
         st.atsAlarm = 1;
         st.veh.atsTime = 5;
         st.speedKmh = 40;
       },
       false, "0L15"},
      {"vigilance about to act", [](DrivingState& st) { st.ebDeviceTicks = 601; }, false, "0L16"},
      {"holding", [](DrivingState& st) { st.holdPosition = 1; }, false, "0L21"},
      {"the vigilance brake says what releases it",
       [](DrivingState& st) {
         st.ebDeviceEmergency = 1;
         st.speedKmh = 40;
       },
       false, "0EB装置の非常ブレーキです。ブレーキハンドルを非常位置にすると解除されます。"},
      {"protection speaks before the vigilance brake",
       [](DrivingState& st) {
         st.ebDeviceEmergency = 1;
         st.atsEmergency = 1;
       },
       false, "0L13"},
      {"55 km/h under a yellow signal", signal(8, 55), false, ""},
      {"56 km/h under a yellow signal", signal(8, 56), false, "0L17"},
      {"76 km/h under a yellow-green signal", signal(24, 76), false, "0L18"},
      {"26 km/h under a double yellow", signal(22, 26), false, "0L19"},
      {"too fast for the coming stop",
       [](DrivingState& st) {
         st.speedKmh = 80;
         st.remainingCm = 30000;
       },
       false, "0L20"},
      {"too fast for the signal and the stop",
       [](DrivingState& st) {
         st.signalShown.set(11);
         st.speedKmh = 80;
         st.remainingCm = 30000;
       },
       false, "0L17L20"},
      {"no stop advice within the last 250 m",
       [](DrivingState& st) {
         st.speedKmh = 80;
         st.remainingCm = 25000;
       },
       false, ""},
      {"the stall replaces every other",
       [](DrivingState& st) {
         st.atsEmergency = 1;
         st.powerHandle = 1;
         st.engineState = EngineState::Stopped;
       },
       false, "0エンストしました。変速レバーを変速段に入れてエンジンを再始動してください。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DrivingState st = adviceState();
    c.set(st);
    // The chime flag is passed in directly here; the next test gets it from the sound channel
    // instead.
    EXPECT_EQ(composeAdvice(AdviceInputs{st, c.chime}), c.code);
  }
}

TEST(Advice, ReadsTheChimeFromItsChannel) {
  DrivingState st = adviceState();
  // The chime is read from channel 3, and the drive-sound list gets four entries so that it
  // reaches index 3.
  st.veh.soundAts2 = 3;
  for (int i = 0; i < 4; ++i) st.veh.driveSoundFiles.add("a.wav");
  MemoryMixer mixer;
  NoCallouts callouts;
  Cab cab{st, callouts};
  // With nothing playing on channel 3, there is no advice.
  EXPECT_EQ(composeAdvice(cab), "");
  mixer.load(3, "chime.wav");
  mixer.loopPlay(3);
  refreshSoundDesk(st.sound, mixer);  // the desk reads the channel as the mixer has it
  EXPECT_EQ(composeAdvice(cab), "0L25");
}

TEST(Guidance, NamesTheComingLimitAndTheOneAfterIt) {
  DrivingState st = adviceState();
  NoCallouts callouts;
  Cab cab{st, callouts};
  auto& slots = st.limitSlots;
  slots[0] = LimitSlot{0, 45, 30000, 25000, LimitSlot::ActiveLimit};
  slots[1] = LimitSlot{1, 30, 40000, 35000, LimitSlot::ActiveLimit};
  updateGuidanceTexts(cab);
  // The distance shown is the slot's remaining distance: 25000 cm reads as 250m.
  EXPECT_EQ(st.text(kGuidanceText), "45km/h L4250m");
  EXPECT_EQ(st.text(kGuidanceText2), "L530km/h L7)");
  slots[4] = LimitSlot{0, 25, 40000, 36000, LimitSlot::ActiveCheck};
  updateGuidanceTexts(cab);
  // A speed check in slot 4 takes the place of slot 1's 30 km/h limit in the second text.
  EXPECT_EQ(st.text(kGuidanceText2), "L525km/h L7)") << "a check wins";
  slots[0].state = LimitSlot::Empty;
  slots[3] = LimitSlot{0, 35, 20000, 15000, LimitSlot::ActiveCheck};
  updateGuidanceTexts(cab);
  EXPECT_EQ(st.text(kGuidanceText), "35km/h 照査まで150m");
  EXPECT_EQ(st.text(kGuidanceText2), "L525km/h L6)");
  // A remaining distance of 999 m means there is no distance, so the first text is empty.
  slots[3].remainCm = 99900;  // 999 m reads as no distance
  slots[3].brakeDistCm = 100000;
  updateGuidanceTexts(cab);
  EXPECT_EQ(st.text(kGuidanceText), "");
}

TEST(Guidance, TheStopPatternWins) {
  DrivingState st = adviceState();
  NoCallouts callouts;
  Cab cab{st, callouts};
  st.limitSlots[0] = LimitSlot{0, 45, 30000, 25000, LimitSlot::ActiveLimit};
  st.patternSpeed = 10;
  st.patternP = 40;
  st.speedKmh = 25;
  st.positionCm = 1000;
  st.patternPosCm = 32000;
  // The stop pattern's 10 km/h is named instead of slot 0's 45 km/h limit.
  updateGuidanceTexts(cab);
  EXPECT_EQ(st.text(kGuidanceText), "10km/h L3300m");
}

}  // namespace
}  // namespace rv
