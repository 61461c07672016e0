/*
 * Checks that placeTrain, for each of the three placement kinds, writes the placement's frame,
 * position, speed, brake and next station and returns every motion, handle, signal, display and
 * video-mode field to its starting value. It also checks that the session's debug jump changes
 * only the video frame. PlaceFixture builds a two-station route with an 8-step brake, and
 * runElsewhere dirties the state first, so each expectation can tell a reset from a field that was
 * never touched.
 */
#include "run/place_train.h"

#include <gtest/gtest.h>

#include "session_fixture.h"

namespace rv {
namespace {

struct PlaceFixture : test::SessionFixture {
  PlaceFixture() {
    auto& r = st.route;
    StationData a, b;
    a.Name = "東";
    a.trntype = StationKind::Stop;
    b.Name = "西";
    b.trntype = StationKind::Stop;
    // Station 1 starts at frame 900 and 300000 cm, the frame and position every placement below
    // uses.
    b.Start = 900;
    b.position = 300000;
    r.stations.add(a);
    r.stations.add(b);
    st.veh.brakeNotchCount = 8;
    // One stopped flag per station; runElsewhere sets the second so the tests can see whether it
    // is cleared.
    st.stationStopped.assign(2, 0);
  }
  // What a train running somewhere else leaves behind.
  void runElsewhere() {
    // Each value differs from the value expected after a placement (0, -1, 999 or RouteVideo), so
    // a field left alone fails its check.
    st.frameAccum = 0.75;
    st.frameAccumRest = 0.5;
    st.stepDistanceCm = 1234;
    st.speedUnitIndex = 3;
    st.runEnded = 1;
    st.lineEndReached = st.lineEndReported = 1;
    st.powerHandle = st.powerNotch = 4;
    // -2 is neither 0 nor -7, so the brake checks see the placement's own value and not something
    // left from before.
    st.brakeHandle = st.brakeNotch = st.sapNotch = -2;
    st.signalCalloutNow = 12;
    st.signalSpeed = 45;
    st.signImageShown = 3;
    st.limitSignBlink = 1;
    st.headGradient = 7.0;
    st.movieMode = MovieMode::SideRunning;
    st.movieDirection = 1;
    st.stationStopped[1] = 1;
  }
};

// Whatever puts the train down, nothing of where it ran before stays with it.
TEST(PlaceTrain, EveryPlacementStartsTheMotionAfresh) {
  using K = Placement::Kind;
  for (K kind : {K::Start, K::Move, K::Restore}) {
    SCOPED_TRACE(static_cast<int>(kind));
    PlaceFixture f;
    f.runElsewhere();
    Placement p;
    p.kind = kind;
    p.frame = 900;
    p.positionCm = 300000;
    // Only a restore carries a speed, and with it a released brake; start and move put down a
    // standing train with brake -7 of the fixture's eight steps.
    p.speedKmh = kind == K::Restore ? 40 : 0;
    p.brakeHandle = kind == K::Restore ? 0 : -7;
    p.nextStation = 1;
    p.stopTargetCm = 300000;
    placeTrain(f.session, p);
    const DrivingState& st = f.st;
    EXPECT_EQ(st.videoFrame, 900);
    EXPECT_EQ(double(st.positionCm), 300000.0);
    EXPECT_EQ(double(st.speedKmh), p.speedKmh);
    EXPECT_EQ(st.nextStation, 1);
    EXPECT_EQ(double(st.frameAccum), 0.0);
    EXPECT_EQ(double(st.frameAccumRest), 0.0);
    EXPECT_EQ(double(st.stepDistanceCm), 0.0);
    EXPECT_EQ(st.speedUnitIndex, -1);
    EXPECT_EQ(st.runEnded, 0);
    EXPECT_EQ(st.lineEndReached, 0);
    EXPECT_EQ(st.lineEndReported, 0);
    EXPECT_EQ(st.powerHandle, 0);
    EXPECT_EQ(st.powerNotch, 0);
    EXPECT_EQ(st.brakeHandle, p.brakeHandle);
    // The brake notch and the sap notch both follow the placed handle.
    EXPECT_EQ(st.brakeNotch, p.brakeHandle);
    EXPECT_EQ(st.sapNotch, p.brakeHandle);
    EXPECT_EQ(st.signalCalloutNow, 999);
    EXPECT_EQ(st.signalSpeed, 999);
    EXPECT_EQ(st.signImageShown, 999);
    EXPECT_EQ(st.limitSignBlink, 0);
    EXPECT_EQ(double(st.headGradient), 0.0);
    EXPECT_EQ(st.movieMode, MovieMode::RouteVideo);
    EXPECT_EQ(st.movieDirection, 0);
    EXPECT_EQ(st.stationStopped[1], 0);
  }
}

// A debug jump moves the picture only: the train runs on where it was.
TEST(PlaceTrain, AJumpMovesOnlyTheVideo) {
  PlaceFixture f;
  f.runElsewhere();
  f.st.positionCm = 5000;
  f.st.speedKmh = 60;
  // Unlike placeTrain, jumpToFrame leaves the position, speed, handles, part-frame accumulator and
  // stopped flags exactly as runElsewhere and the lines above set them.
  f.session.jumpToFrame(4321);
  EXPECT_EQ(f.st.videoFrame, 4321);
  EXPECT_EQ(double(f.st.positionCm), 5000.0);
  EXPECT_EQ(double(f.st.speedKmh), 60.0);
  EXPECT_EQ(f.st.powerHandle, 4);
  EXPECT_EQ(double(f.st.frameAccum), 0.75);
  EXPECT_EQ(f.st.stationStopped[1], 1);
}

}  // namespace
}  // namespace rv
