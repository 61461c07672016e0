#include "route/run_report.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

StationData stop(const char* name, int positionCm, int deptime,
                 StationKind kind = StationKind::Stop) {
  StationData s;
  s.Name = name;
  s.trntype = kind;
  s.position = positionCm;
  s.position_s = positionCm - 200;
  s.position_e = positionCm + 200;
  s.deptime = deptime;
  return s;
}

// A run from station 0 that drives to `positionCm` and stops there at `clock`.
struct ReportRun {
  DrivingState st;
  ReportRun() {
    st.route.stations.add(stop("東", 0, 900));
    st.route.stations.add(stop("中", 100000, 5400));
    st.route.stations.add(stop("西", 200000, 9000));
    st.stationStopped = {1, 0, 0};
  }
  void driveTo(double positionCm, int clock) {
    st.speedKmh = 30;
    st.positionCm = positionCm - 100;
    updateRunReport(st);
    st.speedKmh = 0;
    st.positionCm = positionCm;
    st.clockTicks = clock;
    updateRunReport(st);
  }
  void moveOff(int clock) {
    st.clockTicks = clock;
    st.speedKmh = 5;
    updateRunReport(st);
  }
};

TEST(RunReport, TheLastStandstillAtAStationCountsWithItsSign) {
  ReportRun r;
  r.driveTo(99000, 5000);  // 10 m short
  r.driveTo(99870, 5100);  // moved up: 1.3 m short, inside the window
  r.moveOff(5500);
  r.driveTo(200350, 8000);  // 3.5 m beyond the next one
  ASSERT_EQ(r.st.report.stops.size(), 2u);
  const auto& a = r.st.report.stops[0];
  EXPECT_EQ(a.name, "中");
  EXPECT_EQ(a.stopErrorCm, -130);
  EXPECT_TRUE(a.inWindow);
  EXPECT_EQ(a.arrivalTicks, 5000) << "arrival at the first standstill";
  EXPECT_EQ(a.departureTicks, 5500);
  const auto& b = r.st.report.stops[1];
  EXPECT_EQ(b.stopErrorCm, 350);
  EXPECT_FALSE(b.inWindow);
  EXPECT_EQ(b.departureTicks, -1);
  const std::string json = runReportJson(r.st);
  EXPECT_NE(json.find("\"stopErrorCm\": 350"), std::string::npos) << json;
  EXPECT_NE(json.find("\"departureDelaySeconds\": 3.3"), std::string::npos) << json;
  EXPECT_NE(runReportSummary(r.st).find("+3.50 m（停止範囲外）"), std::string::npos);
}

TEST(RunReport, StopsAwayFromStationsAndAtPassStationsDoNotCount) {
  ReportRun r;
  r.st.route.stations[1].trntype = StationKind::Pass;
  r.driveTo(100000, 100);  // at the pass station
  r.driveTo(150000, 200);  // between stations
  EXPECT_TRUE(r.st.report.stops.empty());
}

TEST(RunReport, CountsEachInterventionOnceAndTheHighestOverspeed) {
  ReportRun r;
  r.st.sectionMaxSpeed = 80;
  SpeedLimit limit;
  limit.limit = 45;
  limit.startFrame = 100;
  limit.endFrame = 200;
  r.st.route.speedLimits.add(limit);
  for (int tick = 0; tick < 3; ++tick) {
    r.st.atsAlarm = 1;
    r.st.atsEmergency = tick > 0;
    updateRunReport(r.st);
  }
  r.st.atsAlarm = 0;
  r.st.atsEmergency = 0;
  updateRunReport(r.st);
  r.st.atsServiceMax = 1;
  updateRunReport(r.st);
  EXPECT_EQ(r.st.report.bells, 1);
  EXPECT_EQ(r.st.report.emergencies, 1);
  EXPECT_EQ(r.st.report.patternBrakes, 1);
  r.st.speedKmh = 85;
  r.st.videoFrame = 50;
  updateRunReport(r.st);  // 5 over the section's 80
  r.st.speedKmh = 52;
  r.st.videoFrame = 150;
  r.st.positionCm = 12345;
  updateRunReport(r.st);  // 7 over the 45 limit
  r.st.speedKmh = 46;
  updateRunReport(r.st);
  EXPECT_DOUBLE_EQ(r.st.report.maxOverspeedKmh, 7);
  EXPECT_EQ(r.st.report.overspeedLimitKmh, 45);
  EXPECT_DOUBLE_EQ(r.st.report.overspeedAtCm, 12345);
}

TEST(Overrun, AOneManTrainBeyondTheWindowIsOfferedTheRetryOnce) {
  ReportRun r;
  r.st.route.oneMan = 1;
  r.driveTo(100150, 100);  // inside the window: no overrun
  EXPECT_EQ(r.st.overrunStation, -1);
  r.moveOff(150);
  r.driveTo(100900, 200);  // 9 m beyond
  EXPECT_EQ(r.st.overrunStation, 1);
  r.st.overrunOffered = 1;
  r.moveOff(250);
  r.driveTo(101500, 300);  // still beyond: offered already
  EXPECT_EQ(r.st.overrunOffered, 1);

  ReportRun twoMan;
  twoMan.driveTo(100900, 200);
  EXPECT_EQ(twoMan.st.overrunStation, -1) << "a conductor's train can back up";
}

}  // namespace
}  // namespace rv
