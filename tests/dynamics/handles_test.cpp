/*
 * Tests the driver's handles and how the notches follow them. The functions are called directly on
 * a fresh state, not through passes: clampHandlePosition, the one-handle stepping and emergency
 * calls, the power and brake delay updates, brakeOverride, setReverser and requestConstSpeed.
 * Results are read from handle and notch fields and from the brake text.
 */
#include <gtest/gtest.h>

#include "dynamics_fixture.h"

namespace rv::test {
namespace {

TEST(ClampHandlePosition, MapsRequestsIntoTheGroup) {
  VehicleData v;
  v.powerNotchCount = 5;
  for (int i = 0; i < 3; ++i) v.notches.add(NotchRow{1, 1, 1, 1, 1, 0});
  // The last NotchRow value is the group: rows 0 to 2 form group 0 and rows 3 and 4 form group 1,
  // so group 1's positions 1 and 2 map to rows 4 and 5.
  for (int i = 0; i < 2; ++i) v.notches.add(NotchRow{1, 1, 1, 1, 1, 1});
  struct Case {
    int request, count, group, expected;
  } cases[] = {
      {9, 8, 0, 3},     // beyond the group: its last row
      {2, 8, 0, 2},     //
      {-12, 8, 0, -8},  // limited to EB
      {-3, 8, 0, -3},   //
      {0, 8, 0, 0},     //
      {1, 8, 1, 4},     // group 1 starts at row 3
      {7, 8, 1, 5},     //
      {3, 8, 4, 0},     // a group without rows keeps power off
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clampHandlePosition(v, c.request, c.count, c.group), c.expected)
        << c.request << " group " << c.group;
  }
  VehicleData five;
  five.powerNotchCount = 5;
  for (int i = 0; i < 5; ++i) five.notches.add(NotchRow{});
  // With all five rows in one group, a request of 9 is cut to powerNotchCount, 5.
  EXPECT_EQ(clampHandlePosition(five, 9, 8, 0), 5);
}

TEST(OneHandle, HoldPositionSequence) {
  DynamicsFixture f;
  f.st.veh.holdMode = 1;
  f.st.brakeHandle = -1;
  // With holdMode 1, stepping from B1 towards power passes through a hold position (brakeHandle 0,
  // the fixture's "hold" text), then N, then P1.
  powerStep(f.session);
  EXPECT_EQ(f.st.brakeHandle, 0);
  EXPECT_EQ(f.st.holdPosition, 1);
  EXPECT_EQ(f.st.text(kBrakeText), "hold");
  powerStep(f.session);
  EXPECT_EQ(f.st.holdPosition, 0);
  EXPECT_EQ(f.st.powerHandle, 0);
  EXPECT_EQ(f.st.text(kBrakeText), "N");
  powerStep(f.session);
  EXPECT_EQ(f.st.powerHandle, 1);
  // And back: P1 -> N -> hold -> B1 (not B2).
  brakeStep(f.session);
  EXPECT_EQ(f.st.powerHandle, 0);
  brakeStep(f.session);
  EXPECT_EQ(f.st.holdPosition, 1);
  EXPECT_EQ(f.st.brakeHandle, 0);
  brakeStep(f.session);
  EXPECT_EQ(f.st.holdPosition, 0);
  EXPECT_EQ(f.st.brakeHandle, -1);
}

TEST(OneHandle, SteppingNeverReachesEmergency) {
  DynamicsFixture f;
  f.st.brakeHandle = -7;  // full service of 8 positions
  brakeStep(f.session);
  EXPECT_EQ(f.st.brakeHandle, -7);
  // Only emergencyBrake reaches -8, the fixture's brakeNotchCount; brakeStep stops at -7.
  emergencyBrake(f.session, true);
  EXPECT_EQ(f.st.brakeHandle, -8);
  EXPECT_EQ(f.st.text(kBrakeText), "EB");
}

TEST(HandleDelays, NotchBackBelowTheMinimumIsNotFollowed) {
  DynamicsFixture f;
  f.st.veh.notchBackMin = 3;
  f.st.veh.powerDelayMs = 100;
  f.st.brakeHandle = 0;
  f.st.powerHandle = 3;
  f.st.powerNotch = 3;
  brakeStep(f.session);
  brakeStep(f.session);
  ASSERT_EQ(f.st.powerHandle, 1);
  // P3 to P1 falls below notchBackMin 3 and is not followed even after 200 ms, twice powerDelayMs;
  // reaching P0 is followed.
  updatePowerDelay(f.st, 200);
  EXPECT_EQ(f.st.powerNotch, 3);
  brakeStep(f.session);
  ASSERT_EQ(f.st.powerHandle, 0);
  updatePowerDelay(f.st, 200);
  EXPECT_EQ(f.st.powerNotch, 0);
}

TEST(HandleDelays, ChargedBrakeChangesThirtyPercentQuicker) {
  struct Case {
    double bcTrailer;
    int stepsOf100ms;  // steps until the notch follows
  } cases[] = {{200, 7}, {0, 10}};
  for (const Case& c : cases) {
    DynamicsFixture f;
    f.st.veh.brakeDelayMs = 1000;
    f.st.veh.sapDelayMs = 0;
    f.st.veh.elecBrakeDelayMs = 0;
    f.st.bcTrailer = c.bcTrailer;
    f.st.brakeHandle = -3;
    f.st.brakeNotch = 0;
    // Must precede the updates, since the delay counts from this mark.
    markBrakeDelays(f.st);
    int steps = 0;
    while (f.st.brakeNotch != -3 && steps < 20) {
      updateBrakeDelays(f.st, 100);
      ++steps;
    }
    // A brakeDelayMs of 1000 is reached after 10 steps of 100 ms with empty cylinders, but after
    // only 7 (700 ms) with 200 kPa in them.
    EXPECT_EQ(steps, c.stepsOf100ms) << "bcTrailer " << c.bcTrailer;
  }
}

TEST(HandleDelays, ProtectionOverridesTheHandle) {
  DynamicsFixture f;
  f.st.brakeHandle = 0;
  f.st.atsServiceMax = 1;
  // Protection overrides the released handle: service maximum gives -7 and emergency gives -8.
  EXPECT_EQ(brakeOverride(f.st), -7);
  f.st.atsEmergency = 1;
  EXPECT_EQ(brakeOverride(f.st), -8);
}

TEST(Reverser, MovesOnlyAtRestAndWithTheInterlock) {
  struct Case {
    double speed;
    int interlock, brake, expected;
  } cases[] = {
      {1.5, 0, -8, 1},  // too fast
      {1.0, 0, 0, 0},   //
      {0, 1, -7, 1},    // interlock wants EB
      {0, 1, -8, 0},    //
      {0, 2, -8, 1},    // any other interlock value forbids
  };
  for (const Case& c : cases) {
    DynamicsFixture f;
    f.st.speedKmh = c.speed;
    f.st.veh.interlockMode = static_cast<InterLock>(c.interlock);
    f.st.brakeHandle = c.brake;
    setReverser(f.session, 0);
    // The reverser moves only at 1.0 km/h or less. Interlock 1 also needs the brake at -8, and
    // interlock 2 forbids the move.
    EXPECT_EQ(f.st.reverser, c.expected) << c.speed << " km/h, interlock " << c.interlock;
  }
}

TEST(ConstSpeed, AnyHandleMoveCancelsAndTakesTheHandleAtOnce) {
  DynamicsFixture f;
  f.st.veh.constNotch = 1;
  f.st.brakeHandle = f.st.brakeNotch = 0;
  f.st.powerHandle = f.st.powerNotch = 4;
  f.st.speedKmh = 50;
  requestConstSpeed(f.session);
  ASSERT_EQ(f.st.constSpeedActive, 1);
  brakeStep(f.session);  // P4 -> P3
  EXPECT_EQ(f.st.constSpeedActive, 0);
  // The cancelled constant-speed control hands over at once, so powerNotch reaches 3 with no delay
  // update.
  EXPECT_EQ(f.st.powerNotch, 3);
}

}  // namespace
}  // namespace rv::test
