// Loading a route whose every table is at full capacity, and deriving its positions.
#include <benchmark/benchmark.h>

#include "data/route_reader.h"
#include "platform/random.h"
#include "state/route_data.h"
#include "test_util.h"

namespace {

// Builds the route's lines: 30000 speed-unit rows, 1000 crossing rows, one preceding-train row and
// 501 rows for every other table, each table closed by "#".
std::vector<std::string> fullRoute() {
  std::vector<std::string> l{"[LineName]", "full", "[SpeedUnit]"};
  for (int i = 0; i < 30000; ++i) {
    // Row i covers frames i*10 to i*10+10, so the rows join without gaps up to frame 300000.
    l.push_back(std::to_string(i * 10) + "," + std::to_string(i * 10 + 10) + ",60.5,61.25");
  }
  l.push_back("#");
  auto list = [&](const char* header, int n, auto row) {
    l.push_back(header);
    for (int i = 0; i < n; ++i) l.push_back(row(i));
    l.push_back("#");
  };
  // Stations are 590 apart, and the signal, limit, tunnel, slope and doppler rows use the same
  // spacing.
  list("[Station]", 501, [](int i) {
    return "駅" + std::to_string(i) + ",0," + std::to_string(i * 590) +
           ",200,0,0,0,36000,90,15,0,0,0,0,0,0,50";
  });
  list("[Signal]", 501, [](int i) {
    return "0,0,1,2," + std::to_string(i * 590) + "," + std::to_string(i * 590 + 300) +
           ",5,18,0,0,0,0,1,2,0,0,0,0,0,0,0,0,0,7,8";
  });
  list("[Signal2]", 501, [](int) { return "0123401234"; });
  list("[SpeedLimit]", 501,
       [](int i) { return "45,1,5," + std::to_string(i * 590 + 100) + ",0,2"; });
  list("[Tunnel]", 501, [](int i) { return std::to_string(i * 590) + ",5,1"; });
  list("[Slope]", 501, [](int i) { return "10.5," + std::to_string(i * 590) + ",5"; });
  list("[Sound]", 501, [](int i) { return "1," + std::to_string(i) + ",3,4,5,6,7,8,9"; });
  // Crossings are 290 apart because there are about twice as many of them.
  list("[Cross]", 1000, [](int i) { return "1,2," + std::to_string(i * 290) + ",3,4"; });
  list("[Doppler]", 501, [](int i) { return "1," + std::to_string(i * 590) + ",3,4,5"; });
  list("[TrafficSignal]", 501, [](int i) {
    std::string s = std::to_string(i * 590);
    for (int k = 0; k < 25; ++k) s += ",1";
    return s;
  });
  list("[Pre_Train]", 1, [](int) { return "0,100"; });
  return l;
}

void BM_LoadFullRoute(benchmark::State& state) {
  rv::test::TempDir dir;
  // The file is written once, outside the timed loop, so only loading and deriving are measured.
  rv::test::writeSjisLines(dir.file("line.dat"), fullRoute());
  for (auto _ : state) {
    rv::RouteData route;
    // A fixed seed of 1 makes every iteration load the same route.
    rv::DefaultRandom random(1);
    auto err = rv::loadRoute(dir.file("line.dat"), rv::RouteLoadTarget{route, random, "t.dat"});
    if (err) state.SkipWithError("load failed");
    rv::deriveRoutePositions(route, 30);
    // Keeps the derived data observable, so the derive step cannot be optimised away.
    benchmark::DoNotOptimize(route.patternTargets.data());
  }
}
BENCHMARK(BM_LoadFullRoute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
