/*
 * Drives a session's keyboard handling and checks the train state it leaves. Typed characters step
 * the power, brake and reverser, and key presses and releases shift the clock and video and set
 * switches. The wheel posts characters that act only once delivered, and held keys are polled for
 * the horn. Each test builds its own KeyFixture, so no state carries between cases.
 */
#include "controls/keyboard.h"

#include <gtest/gtest.h>

#include <climits>

#include "session_fixture.h"
#include "state/channels.h"

namespace rv {
namespace {

// An electric train with 4 power notches and 8 brake positions, standing with the brake at B1.
struct KeyFixture : test::SessionFixture {
  // handleType 0 gives the one-handle train of the character table and 1 the two-handle train.
  // Brake values are negative positions: -1 is B1, -7 full service and -8 emergency, as the tests
  // below expect.
  explicit KeyFixture(int handleType = 0) {
    auto& v = st.veh;
    v.engineType = EngineType::ElectricCar;
    v.handleType = static_cast<HandleType>(handleType);
    v.brakeType = BrakeType::ElectroPneumatic;
    v.brakeNotchCount = 8;
    v.powerNotchCount = 4;
    for (int i = 0; i < 4; ++i) v.notches.add(NotchRow{3.0, 2.5, 40, 70, 1.5, 0});
    // Twenty drive sounds and twenty loaded mixer channels cover the handle sound numbers used
    // below, 10 to 19, so their plays can be counted.
    for (int i = 0; i < 20; ++i) v.driveSoundFiles.add("s" + std::to_string(i) + ".wav");
    for (int i = 0; i < 20; ++i) mixer.load(i, "s.wav");
    // Current and previous brake positions are equal, so the first character sees no brake change
    // and plays no handle sound.
    st.brakeHandle = -1;
    st.brakeHandlePrev = -1;
    st.reverser = 1;
  }
  // Each character goes through its own run call, in string order.
  void type(const std::string& keys) {
    for (char c : keys) run([&] { typeChar(session, c); });
  }
};

TEST(Keyboard, CharacterTableOfAOneHandleTrain) {
  struct Case {
    const char* keys;
    int power, brake, reverser;
  };
  // Each string starts from B1 on a fresh train. For example, "z" goes from B1 to N and "zz" on to
  // P1. "zzz5" reaches P2 and 5 returns to N, while "zzza" reaches P2 and then steps back to P1.
  const Case cases[] = {
      {"z", 0, 0, 1},           {"zz", 1, 0, 1},   {"zzzzzz", 4, 0, 1}, {"a", 0, -2, 1},
      {"aaaaaaaaaa", 0, -7, 1},  // stepping never reaches EB
      {"q", 0, -8, 1},          {"zzz5", 0, 0, 1}, {"zzz0", 0, -8, 1},  {"8", 0, 0, 1},
      {"2", 0, -2, 1},          {"n", 0, -1, 0},   {"b", 0, -1, -1},    {"zzza", 1, 0, 1},
  };
  for (const auto& c : cases) {
    KeyFixture f;
    f.st.veh.interlockMode = InterLock::Free;
    f.type(c.keys);
    EXPECT_EQ(f.st.powerHandle, c.power) << c.keys;
    EXPECT_EQ(f.st.brakeHandle, c.brake) << c.keys;
    EXPECT_EQ(f.st.reverser, c.reverser) << c.keys;
  }
}

TEST(Keyboard, ReverserNeedsStandstill) {
  KeyFixture f;
  f.st.speedKmh = 1.5;
  f.type("n");
  EXPECT_EQ(f.st.reverser, 1);
}

TEST(Keyboard, SwapExchangesTwoAndEight) {
  KeyFixture f;
  // After ScrollLock, 2 and 8 trade roles, both for typed characters and for characters the wheel
  // posts.
  handleKeyDown(f.session, Key::ScrollLock, false);
  f.type("2");  // now a power step: B1 -> N
  EXPECT_EQ(f.st.brakeHandle, 0);
  f.type("8");  // now a brake step
  EXPECT_EQ(f.st.brakeHandle, -1);
  // The wheel posts "8", which acts as a brake step while swapped.
  WheelD(f.session);
  // The wheel only queues its character; the brake moves when the queue is delivered.
  f.session.deliverPostedChars();
  EXPECT_EQ(f.st.brakeHandle, -2);
}

TEST(Keyboard, TwoHandleTrain) {
  // On the two-handle train the power and brake move separately, so three z give P3 while the
  // brake stays released.
  KeyFixture f(1);
  f.st.brakeHandle = 0;
  f.type("zzz");
  EXPECT_EQ(f.st.powerHandle, 3);
  f.type("..");
  EXPECT_EQ(f.st.brakeHandle, -2);
  f.type("2");  // power 3 and brake B2: nothing changes
  EXPECT_EQ(f.st.powerHandle, 3);
  EXPECT_EQ(f.st.brakeHandle, -2);
  f.type("a");  // the power handle steps down on its own
  EXPECT_EQ(f.st.powerHandle, 2);
  f.type("/");  // emergency without power reset
  EXPECT_EQ(f.st.brakeHandle, -8);
  EXPECT_EQ(f.st.powerHandle, 2);
  f.type(",");
  EXPECT_EQ(f.st.brakeHandle, -7);
}

TEST(Keyboard, WheelReachesEmergencyBeyondFullService) {
  KeyFixture f;
  f.st.brakeHandle = -7;  // full service
  f.type("2");
  EXPECT_EQ(f.st.brakeHandle, -7);  // "2" at full service does nothing
  // The wheel goes one step past full service into emergency, which 2 does not.
  WheelU(f.session);
  f.session.deliverPostedChars();
  EXPECT_EQ(f.st.brakeHandle, -8);
  WheelD(f.session);
  WheelD(f.session);
  f.session.deliverPostedChars();  // posted characters arrive in order
  EXPECT_EQ(f.st.brakeHandle, -6);
}

TEST(Keyboard, VigilanceResetByEveryCharacterButEnter) {
  KeyFixture f;
  f.st.ebDeviceTicks = 40;
  // 13 is the carriage return; it is the only character that leaves the vigilance counter alone.
  typeChar(f.session, 13);
  EXPECT_EQ(f.st.ebDeviceTicks, 40);
  typeChar(f.session, 'x');
  EXPECT_EQ(f.st.ebDeviceTicks, 0);
}

TEST(Keyboard, HandleSoundsOfAStepBrakeAndOfPower) {
  KeyFixture f;
  auto& v = f.st.veh;
  // Every brake position 0 to 8 gets the pair 10/11, then index 2 is overridden, so hearing 12 and
  // 13 on B2 to B3 shows which entry the step uses.
  for (int i = 0; i < 9; ++i) v.soundBA.set(i, SoundPair{10, 11});
  v.soundBA.set(2, SoundPair{12, 13});
  v.soundBR.set(0, SoundPair{14, 15});
  v.soundBK.set(2, SoundPair{16, 17});
  v.soundPA.set(2, 18);
  v.soundPK.set(2, 19);
  f.st.brakeHandle = f.st.brakeHandlePrev = -2;
  f.type("a");  // B2 -> B3
  EXPECT_EQ(f.mixer.channel(12).plays, 1);
  EXPECT_EQ(f.mixer.channel(13).plays, 1);
  f.st.brakeHandle = 0;  // released to 0 by a controller: the next character hears the difference
  // x is no handle key; only the change from the earlier B3 to 0 plays entry 0 of soundBR and
  // entry 2 of soundBK.
  f.type("x");
  EXPECT_EQ(f.mixer.channel(14).plays, 1);
  EXPECT_EQ(f.mixer.channel(16).plays, 1);
  f.st.powerHandle = f.st.powerHandlePrev = 2;
  f.type("z");
  EXPECT_EQ(f.mixer.channel(18).plays, 1);
  f.type("5");
  EXPECT_EQ(f.mixer.channel(19).plays, 1);
}

TEST(Keyboard, KeyDownTable) {
  KeyFixture f;
  f.st.clockTicks = 1000;
  f.st.videoFrame = 5000;
  // Shift+F10 adds 900 clock ticks; Shift+F7 takes 900 off the clock and 1000 off the video frame.
  handleKeyDown(f.session, Key::F10, true);
  EXPECT_EQ(f.st.clockTicks, 1900);
  handleKeyDown(f.session, Key::F7, true);
  EXPECT_EQ(f.st.clockTicks, 1000);
  EXPECT_EQ(f.st.videoFrame, 4000);
  handleKeyDown(f.session, Key::F10, false);  // without Shift nothing
  EXPECT_EQ(f.st.clockTicks, 1000);
  handleKeyDown(f.session, Key::F2, true);
  EXPECT_EQ(f.st.engineSwitch, 2);
  handleKeyUp(f.session, Key::F2, false);
  EXPECT_EQ(f.st.engineSwitch, 0);
  handleKeyDown(f.session, Key::F4, false);
  EXPECT_EQ(f.st.notchingCurrentBoost, 50);
  handleKeyUp(f.session, Key::F4, false);
  EXPECT_EQ(f.st.notchingCurrentBoost, 0);
  handleKeyDown(f.session, Key::Up, true);
  handleKeyDown(f.session, Key::Up, true);
  handleKeyDown(f.session, Key::Up, true);
  handleKeyDown(f.session, Key::Up, true);
  EXPECT_EQ(f.session.viewTop, -150);
  f.st.route.oneMan2 = 1;
  f.st.settings.textDoors = {"左", "右"};
  // With oneMan2 set, PageDown selects door side 1 and shows its text from settings.textDoors.
  handleKeyDown(f.session, Key::PageDown, false);
  EXPECT_EQ(f.st.doorSideSelect, 1);
  EXPECT_EQ(f.st.statusTexts[kDoorSideText], "右");
  f.st.doorsNotClosed = 1;
  handleKeyDown(f.session, Key::PageUp, false);  // only while the doors are closed
  EXPECT_EQ(f.st.doorSideSelect, 1);
}

TEST(Keyboard, ClockAndVideoShiftsStopAtTheirLimits) {
  KeyFixture f;
  // A shift that would overflow stops at INT32_MAX or INT32_MIN instead of wrapping.
  f.st.clockTicks = INT32_MAX - 100;
  f.st.videoFrame = INT32_MAX - 10;
  handleKeyDown(f.session, Key::F10, true);
  EXPECT_EQ(f.st.clockTicks, INT32_MAX);
  handleKeyDown(f.session, Key::F8, true);
  EXPECT_EQ(f.st.clockTicks, INT32_MAX);
  EXPECT_EQ(f.st.videoFrame, INT32_MAX);
  f.st.clockTicks = INT32_MIN + 50;
  f.st.videoFrame = INT32_MIN + 50;
  handleKeyDown(f.session, Key::F5, true);
  handleKeyDown(f.session, Key::F9, true);
  EXPECT_EQ(f.st.clockTicks, INT32_MIN);
  EXPECT_EQ(f.st.videoFrame, INT32_MIN);
}

TEST(Keyboard, HeldHornPlaysItsPartsInTurn) {
  KeyFixture f;
  auto& v = f.st.veh;
  // Parts a to d play on channels 5 to 8. Before each later poll the clock moves 31 ticks, past
  // horn4Limit of 30.
  for (int i = 0; i < 4; ++i) v.horn4Parts.set(i, 5 + i);
  v.horn4Limit = 30;
  v.horn4Factor = fixed4::fromInt(4);
  f.st.mrPressure = 800;
  f.session.heldKeys.set(Key::Digit3, true);
  f.run([&] { pollHeldKeys(f.session); });
  EXPECT_EQ(f.mixer.channel(5).plays, 1);  // a
  f.st.clockTicks += 31;
  f.run([&] { pollHeldKeys(f.session); });
  EXPECT_EQ(f.mixer.channel(6).plays, 1);  // then b
  EXPECT_LT(f.st.mrPressure, 800);         // the horn draws air
  EXPECT_LT(f.st.hornNeedleDip, 0);
  // With both playing parts stopped, every part is idle, which the next poll treats as a fresh
  // start.
  f.mixer.stop(6);
  f.mixer.stop(5);
  f.st.clockTicks += 31;
  f.run([&] { pollHeldKeys(f.session); });  // all idle: starts again with a
  EXPECT_EQ(f.mixer.channel(5).plays, 2);
  // Releasing the key and polling once more plays part d on channel 8.
  f.session.heldKeys.set(Key::Digit3, false);
  f.st.clockTicks += 31;
  f.run([&] { pollHeldKeys(f.session); });
  EXPECT_EQ(f.mixer.channel(8).plays, 1);  // d after release
}

}  // namespace
}  // namespace rv
