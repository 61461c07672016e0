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

// The summary's lines that name a stop or begin a leg, in the order shown.
std::vector<std::string> summaryLines(const DrivingState& st) {
  std::vector<std::string> lines;
  std::string t = runReportSummary(st);
  for (size_t at = 0; at < t.size();) {
    const size_t end = t.find('\n', at);
    const std::string line = t.substr(at, end - at);
    if (line.find("停止位置") != std::string::npos || line.rfind("【", 0) == 0) {
      lines.push_back(line);
    }
    at = end == std::string::npos ? t.size() : end + 1;
  }
  return lines;
}

TEST(RunReport, StopsAreShownLegByLegInRouteOrderWithEachMoveAndRestoreMarked) {
  ReportRun r;
  r.st.clockTicks = 100;
  updateRunReport(r.st);    // the run begins at 東
  r.driveTo(200000, 8000);  // at 西 first (a train let through 中)
  r.moveOff(8100);
  // Backing up to 中 within the same leg: shown before 西, as the line runs.
  r.driveTo(100050, 8500);
  r.moveOff(8600);
  // A restored state near 中, then a stop at 西.
  r.st.positionCm = 99000;
  r.st.clockTicks = 5000;
  runReportTrainPlaced(r.st, RunLeg::Kind::Load);
  r.moveOff(5100);
  r.driveTo(200020, 9100);
  r.moveOff(9200);
  // A move to 中, left without a stop.
  r.st.positionCm = 100000;
  r.st.clockTicks = 5400;
  runReportTrainPlaced(r.st, RunLeg::Kind::Move);
  EXPECT_EQ(summaryLines(r.st),
            (std::vector<std::string>{
                "【開始】東 00:00:03",
                "中: 停止位置 +0.50 m, 到着 00:04:43, 発車 00:04:46（時刻表 00:03:00）",
                "西: 停止位置 +0.00 m, 到着 00:04:26（終着）",
                "【運転状態を復元】中 00:02:46",
                "西: 停止位置 +0.20 m, 到着 00:05:03（終着）",
                "【駅へ移動】中 00:03:00",
            }));
  const std::string json = runReportJson(r.st);
  EXPECT_NE(json.find("{\"kind\": \"load\", \"place\": \"中\", \"clock\": \"00:02:46\"}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"name\": \"西\", \"leg\": 1, \"terminus\": true"), std::string::npos)
      << json;
}

TEST(RunReport, TheEndOfTheRunHasNoDepartureEvenWhereTheTimetableRowHoldsOne) {
  struct Case {
    const char* what;
    int endStation;
    double stopAt;
    const char* name;
  };
  const Case cases[] = {
      {"the last station", 999, 200000, "西"},
      {"the end station chosen for the run", 1, 100000, "中"},
  };
  for (const Case& c : cases) {
    ReportRun r;
    r.st.endStationIndex = c.endStation;
    r.driveTo(c.stopAt, 8000);
    r.moveOff(8300);  // the window closes while the train creeps on
    ASSERT_EQ(r.st.report.stops.size(), 1u) << c.what;
    EXPECT_TRUE(r.st.report.stops[0].terminus) << c.what;
    const std::string line = summaryLines(r.st).at(0);
    EXPECT_EQ(line, std::string(c.name) + ": 停止位置 +0.00 m, 到着 00:04:26（終着）") << c.what;
    const std::string json = runReportJson(r.st);
    EXPECT_NE(json.find("\"departure\": null, \"timetableDeparture\": null, "
                        "\"departureDelaySeconds\": null"),
              std::string::npos)
        << c.what << json;
  }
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
