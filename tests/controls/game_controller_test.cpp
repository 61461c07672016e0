#include "controls/game_controller.h"

#include <gtest/gtest.h>

#include <climits>

#include "controller_fixture.h"
#include "data/settings.h"
#include "platform/memory/memory_store.h"
#include "state/channels.h"

namespace rv {
namespace {

using test::ControllerFixture;

TEST(GameController, DeadZoneEdgesAndRescaling) {
  struct Case {
    int32_t raw, stick;
  };
  const Case cases[] = {
      {0, 0},        {1638, 0},   {-1638, 0},    {1639, 1},      {-1639, -1},      {1733, 100},
      {-1733, -100}, {2000, 381}, {-2000, -381}, {32767, 32767}, {-32768, -32768},  // the ends of
                                                                                    // the range
                                                                                    // stay the ends
  };
  for (const auto& c : cases) EXPECT_EQ(applyDeadZone(c.raw), c.stick) << c.raw;
}

TEST(GameController, ButtonWeightsMakeTheTwoSums) {
  struct Case {
    uint32_t mask;
    int32_t a, b;
  };
  const Case cases[] = {
      {0x0001, 1, 0},    {0x0008, 8, 0},  {0x0010, 0, 1},     {0x0080, 0, 8},  {0x0100, 16, 0},
      {0x8000, 2048, 0}, {0x00F0, 0, 15}, {0xFFFF, 4095, 15}, {0x0301, 49, 0},
  };
  for (const auto& c : cases) {
    const ControllerInputs in = readControllerInputs({2000, -2000, c.mask, true});
    EXPECT_EQ(in.buttonsA, c.a) << std::hex << c.mask;
    EXPECT_EQ(in.buttonsB, c.b) << std::hex << c.mask;
    EXPECT_EQ(in.inputSum(), c.a + c.b);  // the axes cancel
  }
}

// The raw reading whose rescaled value is `stick`; the nearest one on the side of `towards`
// when `stick` itself cannot be read (rescaling skips some values).
int32_t rawFor(int32_t stick, int towards = 0) {
  for (int32_t step = 0; step < 4; ++step) {
    const int32_t want = stick + towards * step;
    for (int64_t r = int64_t{want} * 95 / 100 - 3000; r <= int64_t{want} * 95 / 100 + 3000; ++r) {
      if (r >= -32768 && r <= 32767 && applyDeadZone(static_cast<int32_t>(r)) == want) {
        return static_cast<int32_t>(r);
      }
    }
    if (towards == 0) break;
  }
  ADD_FAILURE() << "no raw value for " << stick;
  return 0;
}

TEST(GameController, Kind1PowerBoundariesLeaveTheHandleAndTheValuesBesideMoveIt) {
  // Boundary, the position just above it (towards 0) and just below it.
  struct Case {
    int32_t boundary;
    int above, below;
  };
  const Case cases[] = {{-5000, 1, 2}, {-12000, 2, 3}, {-20000, 3, 4}, {-30000, 4, 5}};
  for (const auto& c : cases) {
    ControllerFixture f;
    f.scan(0, rawFor(c.boundary + 1, 1));
    EXPECT_EQ(f.st.powerHandle, c.above) << c.boundary;
    f.scan(0, rawFor(c.boundary));
    EXPECT_EQ(f.st.powerHandle, c.above) << "on " << c.boundary;
    f.scan(0, rawFor(c.boundary - 1, -1));
    EXPECT_EQ(f.st.powerHandle, c.below) << c.boundary;
    f.scan(0, rawFor(c.boundary));
    EXPECT_EQ(f.st.powerHandle, c.below) << "back on " << c.boundary;
  }
  ControllerFixture f;
  f.scan(0, -32768);
  EXPECT_EQ(f.st.powerHandle, 5);
  f.scan(0, 20000);  // pulled back past the centre: power off
  EXPECT_EQ(f.st.powerHandle, 0);
}

TEST(GameController, Kind1BrakeBoundariesLeaveTheHandleAndTheValuesBesideMoveIt) {
  struct Case {
    int32_t boundary;
    int below, above;  // positions (brake steps) either side
  };
  const Case cases[] = {{1000, 1, 2}, {4000, 2, 3},  {6000, 3, 4},  {8000, 4, 5},
                        {9500, 5, 6}, {11000, 6, 7}, {12000, 7, 8}, {13000, 8, 9}};
  for (const auto& c : cases) {
    ControllerFixture f;
    f.scan(rawFor(c.boundary - 1, -1), 0);
    EXPECT_EQ(f.st.brakeHandle, -c.below) << c.boundary;
    f.scan(rawFor(c.boundary), 0);
    EXPECT_EQ(f.st.brakeHandle, -c.below) << "on " << c.boundary;
    f.scan(rawFor(c.boundary + 1, 1), 0);
    EXPECT_EQ(f.st.brakeHandle, -c.above) << c.boundary;
    f.scan(rawFor(c.boundary), 0);
    EXPECT_EQ(f.st.brakeHandle, -c.above) << "back on " << c.boundary;
  }
  ControllerFixture f;
  f.scan(1639, 0);  // the first value outside the dead zone
  EXPECT_EQ(f.st.brakeHandle, -1);
  f.scan(-5000, 0);
  EXPECT_EQ(f.st.brakeHandle, 0);
}

TEST(GameController, Kind1AxesActIndependentlyAndEmergencyIsLimitedToTheVehicle) {
  ControllerFixture f(1, 6);  // 5 service positions and emergency at -6
  f.scan(rawFor(5000), rawFor(-8000));
  EXPECT_EQ(f.st.powerHandle, 2);
  EXPECT_EQ(f.st.brakeHandle, -3);  // both at once: kind 1 does not clear the other handle
  f.scan(32767, rawFor(-8000));
  EXPECT_EQ(f.st.brakeHandle, -6);  // position 9 is the vehicle's emergency position
}

TEST(GameController, ScanActsOnlyWhenTheSumChanges) {
  ControllerFixture f;
  f.scan(0, 0);  // at rest: nothing happens until it is first moved
  EXPECT_EQ(f.st.powerHandle, 0);
  f.st.ebDeviceTicks = 50;
  f.st.brakeHandle = -4;
  f.scan(0, 0);
  EXPECT_EQ(f.st.brakeHandle, -4);
  EXPECT_EQ(f.st.ebDeviceTicks, 50);
  // A change that keeps the sum is not seen: x + y stays 0.
  f.scan(rawFor(2000), rawFor(-2000));
  EXPECT_EQ(f.st.brakeHandle, -4);
  EXPECT_EQ(f.st.powerHandle, 0);
}

TEST(GameController, NoControllerReadsAsAllZero) {
  ControllerFixture f;
  f.pad.attached = false;
  f.pad.set(-30000, 20000, 0xFFFF);
  f.st.brakeHandle = -3;
  f.st.ebDeviceTicks = 7;
  scanGameController(f.session);
  EXPECT_EQ(f.st.brakeHandle, -3);
  EXPECT_EQ(f.st.ebDeviceTicks, 7);
  EXPECT_TRUE(f.session.posted.empty());
  // A session without any controller at all reads the same.
  f.session.setGameController(nullptr);
  scanGameController(f.session);
  EXPECT_EQ(f.st.brakeHandle, -3);
}

TEST(GameController, AChangeResetsTheVigilanceTimerButLeavesTheRingAndMarksOnlyTheMovedHandle) {
  ControllerFixture f;
  for (int i = 0; i < 5; ++i) f.st.veh.driveSoundFiles.add("s.wav");
  f.st.veh.soundEBring = 3;
  const int ring = vehicleChannel(f.st, 3);
  f.mixer.load(ring, "ring.wav");
  f.mixer.loopPlay(ring);
  ASSERT_NE(f.mixer.status(ring), 0);
  f.st.ebDeviceTicks = 300;
  f.scan(0, rawFor(-3000));  // power 1; the brake stays 0
  EXPECT_EQ(f.st.ebDeviceTicks, 0);
  EXPECT_NE(f.mixer.status(ring), 0);
  EXPECT_EQ(f.st.powerDelayPending, 1);
  EXPECT_EQ(f.st.brakeDelayPending, 0);
  EXPECT_EQ(f.st.sapDelayPending, 0);
  EXPECT_EQ(f.st.elecBrakeDelayPending, 0);
  EXPECT_EQ(f.st.text(kPowerText).empty(), false);  // showHandlePositions wrote the handle text
  f.st.powerDelayPending = 0;
  f.scan(rawFor(5000), rawFor(-3000));  // brake 3; power unchanged
  EXPECT_EQ(f.st.powerDelayPending, 0);
  EXPECT_EQ(f.st.brakeDelayPending, 1);
  EXPECT_EQ(f.st.sapDelayPending, 1);
  EXPECT_EQ(f.st.elecBrakeDelayPending, 1);
}

TEST(GameController, AHandleMovedByTheKeyboardGetsItsDelaysWhenTheControllerMovesItBack) {
  // The run starts at emergency; the first scan that moves the lever to the centre releases the
  // brake, so the brake's delays must be marked although the last scan (none) left it at 0.
  ControllerFixture f;
  f.st.brakeHandle = -9;
  f.scan(0, rawFor(-3000));
  EXPECT_EQ(f.st.brakeHandle, 0);
  EXPECT_EQ(f.st.brakeDelayPending, 1);
  EXPECT_EQ(f.st.sapDelayPending, 1);
  EXPECT_EQ(f.st.elecBrakeDelayPending, 1);
  // Likewise power taken off by the keyboard and given again by the unchanged lever position.
  f.st.powerHandle = 0;
  f.st.powerDelayPending = 0;
  f.scan(0, rawFor(-3100));
  EXPECT_EQ(f.st.powerHandle, 1);
  EXPECT_EQ(f.st.powerDelayPending, 1);
}

TEST(GameController, Kind1PowerReleasesTheHoldingBrake) {
  ControllerFixture f;
  f.st.suppressLevel = 2;
  f.scan(0, 5000);  // lever back: power 0, the holding brake stays
  EXPECT_EQ(f.st.suppressLevel, 2);
  f.scan(0, rawFor(-3000));
  EXPECT_EQ(f.st.suppressLevel, 0);
}

TEST(GameController, Kind1ButtonsPostTheirKeysAndAHeldButtonPostsOncePerChange) {
  ControllerFixture f;
  f.scan(0, 0, 0x3F);  // buttons 0 ... 5
  EXPECT_EQ(f.takePosted(), "9137\ns");
  f.scan(0, 0, 0x04);  // button 2 alone: the horn
  EXPECT_EQ(f.takePosted(), "3");
  f.scan(0, 0, 0x04);  // held, nothing else changed
  EXPECT_EQ(f.takePosted(), "");
  f.scan(0, rawFor(-3000), 0x04);  // held while the lever moves: once more
  EXPECT_EQ(f.takePosted(), "3");
  f.scan(0, rawFor(-3000), 0x04);
  EXPECT_EQ(f.takePosted(), "");
  f.scan(0, rawFor(-3500), 0x04);
  EXPECT_EQ(f.takePosted(), "3");
}

TEST(GameController, PostedKeyDownsReachTheKeyDownHandler) {
  ControllerFixture f;
  // A posted key-down arrives at handleKeyDown, not only as a character (Scroll Lock has no
  // character and a visible effect).
  const bool before = f.st.swapKeys28;
  f.session.postKeyDown(Key::ScrollLock);
  f.session.deliverPostedChars();
  EXPECT_NE(f.st.swapKeys28, before);
  // The controller's Enter is such a key-down.
  f.scan(0, 0, 0x10);
  ASSERT_EQ(f.session.posted.size(), 1u);
  EXPECT_EQ(f.session.posted.front().key, Key::Enter);
  f.session.deliverPostedChars();
  EXPECT_TRUE(f.session.posted.empty());
}

TEST(GameController, Kind2CodesFromTheStore) {
  MemoryStore store;
  // Codes: power = buttonsA + x + y, brake = buttonsB.
  const int32_t power[6] = {0, 1, 2, 3, 8, 9};
  const int32_t brake[9] = {15, 14, 13, 12, 11, 10, 9, 8, 7};
  for (int i = 0; i < 6; ++i) store.set(kControllerKey, "P" + std::to_string(i), power[i]);
  for (int i = 0; i < 9; ++i) store.set(kControllerKey, "B" + std::to_string(i), brake[i]);
  store.set(kControllerKey, "EB", 6);
  ControllerFixture f(2);
  loadControllerMap(store, f.st.controllerMap);
  struct Case {
    uint32_t buttons;
    int power, brake;
  };
  // Buttons 4 ... 7 make the brake code (weights 1, 2, 4, 8); 0 ... 3 the power code.
  const Case cases[] = {
      {0x00F0 | 0x1, 1, 0},   // power code 1, brake code 15 = B0
      {0x00E0 | 0x9, 5, -1},  // power code 9, brake code 14 = B1
      {0x0070 | 0x8, 4, -8},  // brake code 7 = B8
      {0x0060 | 0x3, 3, -9},  // brake code 6 = EB
      {0x0040 | 0x4, 3, -9},  // power code 4 and brake code 4: no match, both stay
      {0x00B0 | 0x2, 2, -4},  // brake code 11 = B4
  };
  for (const auto& c : cases) {
    f.scan(0, 0, c.buttons);
    EXPECT_EQ(f.st.powerHandle, c.power) << std::hex << c.buttons;
    EXPECT_EQ(f.st.brakeHandle, c.brake) << std::hex << c.buttons;
  }
  f.takePosted();
  // Buttons 9, 1, 2, 3, 8 post "1", "3", "7", "9", "r".
  f.scan(0, 0, 0x030E);
  EXPECT_EQ(f.takePosted(), "1379r");
}

TEST(GameController, Kind2WithAnEmptyMapSetsPositionZeroOnEveryAct) {
  ControllerFixture f(2);
  f.st.powerHandle = 3;
  f.st.brakeHandle = -4;
  f.scan(rawFor(3000), 0);  // power code 3000 matches nothing; brake code 0 matches B0
  EXPECT_EQ(f.st.powerHandle, 3);
  EXPECT_EQ(f.st.brakeHandle, 0);
}

TEST(GameController, Kind3PairsCrossClearingAndTheReverser) {
  ControllerFixture f(3);
  struct Case {
    uint32_t buttons;  // buttonsB from 4 ... 7, buttonsA from 8 ... 15
    int power, brake;
  };
  auto pair = [](int b, int a) { return uint32_t(b) << 4 | uint32_t(a / 16) << 8; };
  const Case cases[] = {
      {pair(8, 16), 0, -4},  // brake 4
      {pair(12, 48), 5, 0},  // power 5 clears the brake
      {pair(0, 32), 0, -9},  // brake 9 (emergency) clears the power
      {pair(4, 48), 1, 0},   // power 1
      {pair(4, 16), 0, 0},   // neutral: power 0 and brake 0
      {pair(12, 32), 3, 0},  // power 3
      {pair(2, 16), 3, 0},   // between positions: both stay
      {pair(4, 0), 0, -2},   // brake 2
  };
  for (const auto& c : cases) {
    f.scan(0, 0, c.buttons);
    EXPECT_EQ(f.st.powerHandle, c.power) << std::hex << c.buttons;
    EXPECT_EQ(f.st.brakeHandle, c.brake) << std::hex << c.buttons;
  }
  f.takePosted();
  // The reverser follows the stick on every scan that acts.
  f.scan(0, -20000, pair(4, 16));
  EXPECT_EQ(f.takePosted(), "f");
  f.scan(0, 20000, pair(4, 16));
  EXPECT_EQ(f.takePosted(), "b");
  f.scan(0, 1000, pair(4, 16));  // within the dead zone: neutral
  EXPECT_EQ(f.takePosted(), "n");
  // Button 0 holds the horn; 1 and 2 post "4" and "7".
  f.scan(0, 0, pair(4, 16) | 0x7);
  EXPECT_EQ(f.st.hornButtonHeld, 1);
  EXPECT_EQ(f.takePosted(), "47n");
  f.scan(0, 0, pair(4, 16));
  EXPECT_EQ(f.st.hornButtonHeld, 0);
}

TEST(GameController, MenuKindsAreExclusiveAndKindZeroIsNotRead) {
  ControllerFixture f(0);
  EXPECT_FALSE(f.session.controllerSelected());
  selectControllerKind2(f.session);
  EXPECT_EQ(f.session.controllerScan.controllerType, 2);
  EXPECT_TRUE(f.ui.menuChecked[MenuItem::ControllerKind2]);
  for (MenuItem other :
       {MenuItem::NoController, MenuItem::ControllerKind1, MenuItem::ControllerKind3}) {
    EXPECT_FALSE(f.ui.menuChecked[other]);
  }
  selectNoController(f.session);
  EXPECT_TRUE(f.ui.menuChecked[MenuItem::NoController]);
  EXPECT_FALSE(f.ui.menuChecked[MenuItem::ControllerKind2]);
  // The tick does not poll the controller while kind 0 is chosen, so the debug caption stays.
  toggleControllerCaption(f.session);
  f.pad.set(20000, -20000, 1);
  f.session.runTick();
  EXPECT_EQ(f.pad.polls, 0);
  EXPECT_EQ(f.ui.windowCaption.rfind("X:", 0), std::string::npos);
  selectControllerKind1(f.session);
  f.session.runTick();
  EXPECT_EQ(f.pad.polls, 1);
  EXPECT_EQ(f.st.powerHandle, 3);
}

TEST(GameController, DebugCaptionShowsTheAxesAndItsItemRestoresTheLineName) {
  ControllerFixture f;
  toggleControllerCaption(f.session);
  EXPECT_TRUE(f.ui.menuChecked[MenuItem::ControllerCaption]);
  f.scan(2000, -32768);
  EXPECT_EQ(f.ui.windowCaption, "X:381 Y:-32768");
  toggleControllerCaption(f.session);
  EXPECT_FALSE(f.ui.menuChecked[MenuItem::ControllerCaption]);
  EXPECT_EQ(f.ui.windowCaption, "ルーメン線");
  f.scan(0, 0);
  EXPECT_EQ(f.ui.windowCaption, "ルーメン線");
}

}  // namespace
}  // namespace rv
