#include "route/run_report.h"

#include <gtest/gtest.h>

namespace rv {

// Samples print as what they mean.
void PrintTo(const RunSample& s, std::ostream* os) {
  *os << "{" << s.positionCm << " cm, " << s.speedDkmh << ", film " << s.filmSpeedDkmh << ", limit "
      << s.limitKmh << ", leg " << s.leg << "}";
}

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

// What the chart of a drive is drawn from: a sample a tick, without the ticks that change nothing,
// each tagged with its leg.
TEST(RunReportSamples, OneATickWithTheLimitInForceAndTheLegNoneForNothingNew) {
  ReportRun r;
  r.st.sectionMaxSpeed = 80;
  SpeedLimit limit;
  limit.limit = 45;
  limit.startFrame = 100;
  limit.endFrame = 200;
  r.st.route.speedLimits.add(limit);
  struct Tick {
    double positionCm, speedKmh, filmKmh;
    int frame;
  };
  const Tick ticks[] = {
      {1000.4, 0, 20, 10},       // standing at the start
      {1000.4, 0, 20, 10},       // still standing: nothing new
      {1250.6, 12.34, 20, 50},   // moving off
      {5000, 47.96, 31.5, 150},  // in the 45 limit
      {4990, -3, 31.5, 149},     // rolling back: the speed without its direction
  };
  for (const Tick& t : ticks) {
    r.st.positionCm = t.positionCm;
    r.st.speedKmh = t.speedKmh;
    r.st.filmSpeedKmh = t.filmKmh;
    r.st.videoFrame = t.frame;
    updateRunReport(r.st);
  }
  r.st.positionCm = 100000;
  r.st.videoFrame = 10;
  runReportTrainPlaced(r.st, RunLeg::Kind::Move);
  r.st.speedKmh = 0;
  updateRunReport(r.st);
  const std::vector<RunSample> expected = {
      {1000, 0, 200, 80, 0},  {1251, 123, 200, 80, 0}, {5000, 480, 315, 45, 0},
      {4990, 30, 315, 45, 0}, {100000, 0, 315, 80, 1},
  };
  EXPECT_EQ(r.st.report.samples, expected);
}

TEST(RunReportSamples, SignalsPassedGoingForwardWithTheAspectTheyShowed) {
  ReportRun r;
  for (int pass : {100, 200, 300}) {
    SignalRow s;
    s.passFrame = pass;
    s.aspect = pass / 100 + 1;  // 2, 3, 4
    r.st.route.signals.add(s);
  }
  auto tick = [&](int frame, double cm) {
    r.st.videoFrame = frame;
    r.st.positionCm = cm;
    r.st.speedKmh = 40;
    updateRunReport(r.st);
  };
  tick(50, 5000);
  tick(100, 10000);  // the passing point of row 0 reached
  tick(100, 10000);  // standing on it: passed once
  r.st.route.signals[1].aspect = 0;
  r.st.videoFrame = 250;  // put beyond row 1: a jump passes nothing
  runReportTrainPlaced(r.st, RunLeg::Kind::Load);
  tick(250, 25000);
  tick(240, 24000);  // backwards over nothing
  tick(320, 32000);  // row 2 passed
  ASSERT_EQ(r.st.report.signalPassings.size(), 2u);
  const SignalPassing& a = r.st.report.signalPassings[0];
  EXPECT_EQ(a.signal, 0);
  EXPECT_EQ(a.aspect, 2);
  EXPECT_EQ(a.positionCm, 10000);
  EXPECT_EQ(a.leg, 0);
  const SignalPassing& b = r.st.report.signalPassings[1];
  EXPECT_EQ(b.signal, 2);
  EXPECT_EQ(b.aspect, 4);
  EXPECT_EQ(b.positionCm, 32000);
  EXPECT_EQ(b.leg, 1);
}

TEST(RunReportSamples, EachInterventionWhereItBegan) {
  ReportRun r;
  struct Tick {
    double cm;
    flag alarm, pattern, emergency, vigilance;
  };
  const Tick ticks[] = {
      {100, 1, 0, 0, 0},                     // the bell
      {200, 1, 1, 0, 0},                     // then the pattern brake
      {300, 0, 1, 0, 0}, {400, 0, 0, 1, 0},  // the protection's emergency brake
      {500, 0, 0, 0, 1},                     // the vigilance device's, without a release between
      {600, 0, 0, 0, 0}, {700, 0, 0, 0, 1},  // and again
  };
  for (const Tick& t : ticks) {
    r.st.positionCm = t.cm;
    r.st.atsAlarm = t.alarm;
    r.st.atsServiceMax = t.pattern;
    r.st.atsEmergency = t.emergency;
    r.st.ebDeviceEmergency = t.vigilance;
    ++r.st.clockTicks;
    updateRunReport(r.st);
  }
  using K = ProtectionEvent::Kind;
  std::vector<std::pair<K, int32_t>> seen;
  for (const ProtectionEvent& e : r.st.report.interventions)
    seen.emplace_back(e.kind, e.positionCm);
  EXPECT_EQ(seen,
            (std::vector<std::pair<K, int32_t>>{
                {K::Bell, 100}, {K::PatternBrake, 200}, {K::Emergency, 400}, {K::Emergency, 700}}));
  EXPECT_EQ(r.st.report.emergencies, 2);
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
