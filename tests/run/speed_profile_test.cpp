#include "run/speed_profile.h"

#include <gtest/gtest.h>

#include "data/route_reader.h"
#include "route/protection.h"
#include "session_fixture.h"
#include "test_util.h"

namespace rv {
namespace {

// A route of 900 frames at 30 frames/s: accelerating to 36 km/h over 300 frames (50 m), then
// 36 km/h; the next station at frame 600 (150 m). The author then films the second row at
// 72 km/h: frame 600 moves to 250 m.
struct Reload : test::SessionFixture {
  test::TempDir dir;
  Reload() {
    st.programFolder = dir.path() + "/";
    st.routeFileName = "line.dat";
    st.settings.videoFps = 30;
    writeProfile("36");
    EXPECT_FALSE(reloadSpeedProfile(dir.file("line.dat"), st.route));
    StationData s;
    s.Start = 600;
    st.route.stations.add(s);
    deriveRoutePositions(st.route, 30);
    st.nextStation = 0;
    st.stopTargetCm = st.route.stations[0].position;
    st.videoFrame = 450;
    st.positionCm = 10000;
    st.sectionMaxSpeed = 100;
  }
  void writeProfile(const std::string& cruise) {
    test::writeSjisLines(dir.file("line.dat"),
                         {"[SpeedUnit]", "0,300,0,36", "300,900," + cruise + "," + cruise, "#"});
  }
};

TEST(SpeedProfileReread, AppliesTheNewProfileToTheLineAndTheStandingTrain) {
  Reload f;
  ASSERT_EQ(f.st.route.stations[0].position, 15000);
  f.st.patternSpeed = 10;  // a pattern to a target whose position is about to move
  f.st.patternPosCm = 15000;
  f.writeProfile("72");
  rereadSpeedProfile(f.session);
  EXPECT_EQ(f.st.route.speedUnits[1].toSpeed, 72);
  EXPECT_EQ(f.st.route.speedUnits[1].endPosition, 5000 + 40000);
  EXPECT_EQ(f.st.route.stations[0].position, 25000);
  // The train keeps its picture (frame 450) at that frame's new position.
  EXPECT_EQ(f.st.videoFrame, 450);
  EXPECT_EQ(f.st.positionCm, 15000);
  EXPECT_EQ(f.st.stopTargetCm, 25000);
  EXPECT_EQ(f.st.remainingCm, 10000);
  EXPECT_EQ(f.st.patternPosCm, 0);
  EXPECT_EQ(f.st.patternSpeed, 110);
  ASSERT_FALSE(f.ui.messages.empty());
  EXPECT_NE(f.ui.messages.back().find("再読込しました"), std::string::npos);
}

TEST(SpeedProfileReread, AMovingTrainOrADamagedProfileChangesNothing) {
  Reload f;
  f.writeProfile("72");
  f.st.speedKmh = 5;
  rereadSpeedProfile(f.session);
  EXPECT_EQ(f.st.route.speedUnits[1].toSpeed, 36);
  EXPECT_EQ(f.st.positionCm, 10000);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_NE(f.ui.messages[0].find("停車中"), std::string::npos);

  f.st.speedKmh = 0;
  f.writeProfile("x");
  rereadSpeedProfile(f.session);
  EXPECT_EQ(f.st.route.speedUnits[1].toSpeed, 36);
  EXPECT_EQ(f.st.route.stations[0].position, 15000);
  EXPECT_EQ(f.st.positionCm, 10000);
  ASSERT_EQ(f.ui.messages.size(), 2u);
  EXPECT_NE(f.ui.messages[1].find("line.dat:3"), std::string::npos) << f.ui.messages[1];
}

}  // namespace
}  // namespace rv
