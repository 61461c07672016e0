// How many times faster than real time an hour of driving runs: the fixture electric train on
// the 10 km fixture line, 60 dynamics passes and 10 ticks per simulated second, no trace.
#include <benchmark/benchmark.h>

#include "dynamics/handles.h"
#include "run/environment.h"
#include "run/idle_step.h"
#include "run/startup.h"
#include "session_fixture.h"

namespace {

void BM_OneHourOfDriving(benchmark::State& state) {
  const std::string pack = std::string(RV_FIXTURES_DIR) + "/dynamics/";
  for (auto _ : state) {
    state.PauseTiming();
    rv::test::SessionFixture f;
    rv::ScenarioChoice c{pack, "train_electric.dat", pack, "line_long.dat", 0, 999};
    if (rv::loadRunData(f.session, c) || rv::setUpEnvironment(f.session)) {
      state.SkipWithError("fixture does not load");
      return;
    }
    f.st.movieReady = 1;
    f.session.tickTimerRunning = true;
    rv::setPowerPosition(f.session, 4);
    state.ResumeTiming();
    // 3600 s: a tick every 100 ms, six passes of 16.667 ms per tick.
    for (int tick = 0; tick < 36000; ++tick) {
      f.session.runTick();
      for (int p = 0; p < 6; ++p) rv::runDynamicsPass(f.session.st, 16.667);
      // Drive to and fro on the line: brake hard near the far end, power again once stopped.
      if (tick % 600 == 0) {
        if (f.st.powerHandle > 0) {
          rv::setBrakePosition(f.session, 7);
        } else {
          rv::setPowerPosition(f.session, 4);
        }
      }
    }
    benchmark::DoNotOptimize(f.st.positionCm);
  }
  state.counters["x_real_time"] =
      benchmark::Counter(3600.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OneHourOfDriving)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
