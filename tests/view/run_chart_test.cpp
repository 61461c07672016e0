#include "view/run_chart.h"

#include <gtest/gtest.h>

#include "data/route_reader.h"
#include "state/driving_state.h"

namespace rv {

void PrintTo(const ChartPoint& p, std::ostream* os) {
  *os << "(" << p.km << " km, " << p.kmh << ")";
}
bool operator==(const ChartPoint& a, const ChartPoint& b) {
  return std::abs(a.km - b.km) < 1e-9 && std::abs(a.kmh - b.kmh) < 1e-9;
}

namespace {

StationData station(const char* name, int frame, int maxspeed, StationKind kind) {
  StationData s;
  s.Name = name;
  s.Start = frame;
  s.maxspeed = maxspeed;
  s.trntype = kind;
  return s;
}

// A line of 2.5 km filmed at 30 frames a second: 1 km at 36 km/h (frames 0 ... 3000), then
// 1.5 km speeding up to 72 km/h (frames 3000 ... 6000). Sections of 60 and 90 km/h, a 45 km/h
// limit from 0.5 to 0.8 km, a climb of 10 per mille from 0.2 to 0.8 km and a signal whose view
// ends at frame 4500 (1.625 km).
RouteData smallLine() {
  RouteData r;
  r.lineName = "小さな線";
  r.speedUnits.add({0, 3000, 36, 36, 0});
  r.speedUnits.add({3000, 6000, 36, 72, 0});
  r.stations.add(station("東", 0, 60, StationKind::Stop));
  r.stations.add(station("中", 3000, 90, StationKind::Pass));
  r.stations.add(station("西", 6000, 0, StationKind::Stop));
  SpeedLimit limit;
  limit.limit = 45;
  limit.startFrame = 1500;
  limit.endFrame = 2400;
  r.speedLimits.add(limit);
  Slope climb;
  climb.fromFrame = 600;
  climb.toFrame = 2400;
  climb.gradient = 10.0;
  r.slopes.add(climb);
  SignalRow signal;
  signal.showFrom = 4000;
  signal.showTo = 4500;
  r.signals.add(signal);
  deriveRoutePositions(r, 30);
  return r;
}

TEST(LineChart, TheRouteAloneAlongItsDistance) {
  const RunChart c = lineChart(smallLine(), 30);
  EXPECT_FALSE(c.drive);
  EXPECT_EQ(c.title, "小さな線");
  EXPECT_DOUBLE_EQ(c.fromKm, 0);
  EXPECT_DOUBLE_EQ(c.toKm, 2.5);
  EXPECT_DOUBLE_EQ(c.topKmh, 100);  // 90 with room above, in steps of 20
  // The limit in force, stepping where a section or a limit begins and ends.
  ASSERT_EQ(c.limit.size(), 1u);
  EXPECT_EQ(
      c.limit[0],
      (ChartPiece{
          {0, 60}, {0.5, 60}, {0.5, 45}, {0.8, 45}, {0.8, 60}, {1.0, 60}, {1.0, 90}, {2.5, 90}}));
  // The film's speed along the profile: where the speed grows, the distance grows faster.
  ASSERT_EQ(c.film.size(), 1u);
  const ChartPiece& film = c.film[0];
  EXPECT_EQ(film.front(), (ChartPoint{0, 36}));
  EXPECT_EQ(film.back(), (ChartPoint{2.5, 72}));
  EXPECT_NE(std::find(film.begin(), film.end(), ChartPoint{1.625, 54}), film.end());
  ASSERT_EQ(c.gradients.size(), 1u);
  EXPECT_DOUBLE_EQ(c.gradients[0].fromKm, 0.2);
  EXPECT_DOUBLE_EQ(c.gradients[0].toKm, 0.8);
  EXPECT_DOUBLE_EQ(c.gradients[0].permil, 10);
  ASSERT_EQ(c.signals.size(), 1u);
  EXPECT_DOUBLE_EQ(c.signals[0].km, 1.625);
  EXPECT_EQ(c.signals[0].aspect, -1);
  ASSERT_EQ(c.stations.size(), 3u);
  EXPECT_DOUBLE_EQ(c.stations[1].km, 1.0);
  EXPECT_FALSE(c.stations[1].stop) << "中 is passed";
  EXPECT_TRUE(c.speed.empty() && c.events.empty());
}

TEST(LineChart, ARouteWithoutAProfileOrWithBrokenRowsStillDraws) {
  RouteData r = smallLine();
  r.speedUnits.clear();
  r.speedUnits.add({500, 100, 40, 40, 0});  // backwards
  r.speedUnits.add({100, 100, 40, 40, 0});  // no length
  deriveRoutePositions(r, 30);
  const RunChart c = lineChart(r, 30);
  EXPECT_TRUE(c.toKm > c.fromKm);
  for (const ChartPiece& piece : c.film) {
    for (const ChartPoint& p : piece) EXPECT_TRUE(std::isfinite(p.km) && std::isfinite(p.kmh));
  }
  const RunChart none = lineChart(RouteData{}, 0);
  EXPECT_TRUE(none.toKm > none.fromKm);
}

// A drive on the small line: from 東 to 中, then moved back to 東 and on to 西.
DrivingState smallDrive() {
  DrivingState st;
  st.route = smallLine();
  st.vehicleFileName = "train.dat";
  st.report.legs = {{RunLeg::Kind::Start, "東", 0}, {RunLeg::Kind::Move, "東", 0}};
  auto& s = st.report.samples;
  // Leg 0: 200 ticks of 0.5 m at 18 km/h, then braking to a stand at 1.0013 km.
  for (int i = 0; i < 200; ++i) s.push_back({i * 50, 180, 360, 60, 0});
  s.push_back({10000, 100, 360, 60, 0});
  s.push_back({100013, 0, 360, 90, 0});
  // Leg 1: from the start again.
  s.push_back({0, 0, 360, 60, 1});
  s.push_back({200000, 700, 600, 90, 1});
  StationStopRecord a;
  a.station = 1;
  a.stopErrorCm = 130;
  StationStopRecord b = a;
  b.stopErrorCm = -20;
  st.report.stops = {a, b};
  st.report.signalPassings.push_back({162500, 0, 2, 1});
  st.report.interventions.push_back({ProtectionEvent::Kind::PatternBrake, 1, 150000, 0});
  return st;
}

TEST(DriveChart, EachLegIsAPieceOfItsOwnThinnedToWhatTheLinesShow) {
  const RunChart c = driveChart(smallDrive());
  EXPECT_TRUE(c.drive);
  ASSERT_EQ(c.speed.size(), 2u);
  ASSERT_EQ(c.film.size(), 2u);
  // 200 points at one speed 0.5 m apart are a straight line: its ends are kept.
  EXPECT_EQ(c.speed[0].front(), (ChartPoint{0, 18}));
  EXPECT_EQ(c.speed[0].back(), (ChartPoint{1.00013, 0}));
  EXPECT_LT(c.speed[0].size(), 40u);
  EXPECT_NE(std::find(c.speed[0].begin(), c.speed[0].end(), ChartPoint{0.1, 10}), c.speed[0].end())
      << "a change of speed is kept";
  EXPECT_EQ(c.speed[1], (ChartPiece{{0, 0}, {2.0, 70}}));
  // The limit steps up in the first leg and starts afresh in the second.
  ASSERT_EQ(c.limit.size(), 2u);
  EXPECT_EQ(c.limit[0].back(), (ChartPoint{1.00013, 90}));
  EXPECT_EQ(c.limit[1].front(), (ChartPoint{0, 60}));
  ASSERT_EQ(c.signals.size(), 1u);
  EXPECT_DOUBLE_EQ(c.signals[0].km, 1.625);
  EXPECT_EQ(c.signals[0].aspect, 2);
  ASSERT_EQ(c.events.size(), 1u);
  EXPECT_EQ(c.events[0].kind, ProtectionEvent::Kind::PatternBrake);
  EXPECT_DOUBLE_EQ(c.events[0].km, 1.5);
  // The stations the drive saw (西 lies beyond it) with the stops made there.
  ASSERT_EQ(c.stations.size(), 2u);
  EXPECT_EQ(c.stations[1].name, "中");
  EXPECT_EQ(c.stations[1].note, "+1.30 m / -0.20 m");
  EXPECT_EQ(c.stations[0].note, "");
  EXPECT_LT(c.fromKm, 0);
  EXPECT_GT(c.toKm, 2.0);
  EXPECT_LT(c.toKm, 2.5);
  EXPECT_DOUBLE_EQ(c.topKmh, 100);
}

TEST(DriveChart, ARunWithoutSamplesShowsTheLine) {
  DrivingState st;
  st.route = smallLine();
  const RunChart c = driveChart(st);
  EXPECT_TRUE(c.speed.empty());
  EXPECT_LE(c.fromKm, 0);
  EXPECT_GE(c.toKm, 2.5);
  EXPECT_EQ(c.stations.size(), 3u);
}

TEST(DriveChart, AspectLettersAsDriversNameThem) {
  const std::pair<int, const char*> cases[] = {{0, "R"}, {1, "YY"}, {2, "Y"}, {3, "YG"},
                                               {4, "G"}, {5, "G"},  {7, "G"}, {-1, ""}};
  for (auto [aspect, letters] : cases) EXPECT_STREQ(aspectLetters(aspect), letters) << aspect;
}

}  // namespace
}  // namespace rv
