// What the run report keeps for the chart of a drive of three hours (108 000 ticks), and how long
// the chart's lines take to build from it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "route/run_report.h"
#include "view/run_chart.h"

namespace {

// Three hours on a line of 200 km: up to 100 km/h and down to a stop every 4 km, a signal every
// 1.2 km, the film's speed changing along the line.
rv::DrivingState threeHours() {
  rv::DrivingState st;
  for (int i = 0; i < 100; ++i) {
    rv::SignalRow s;
    s.passFrame = i * 1200;
    s.aspect = i % 5;
    st.route.signals.add(s);
  }
  st.sectionMaxSpeed = 110;
  double cm = 0;
  for (int tick = 0; tick < 108000; ++tick) {
    const double phase = std::fmod(cm, 400000.0) / 400000.0;
    st.speedKmh = 100 * std::sin(phase * M_PI) + 0.5;
    st.filmSpeedKmh = 90 * std::sin(phase * M_PI) + 5;
    cm += st.speedKmh / 3.6 * 10;  // cm in 100 ms
    st.positionCm = cm;
    st.videoFrame = static_cast<int32_t>(cm / 100);
    rv::updateRunReport(st);
  }
  return st;
}

void BM_ReportOfThreeHours(benchmark::State& state) {
  size_t bytes = 0, samples = 0;
  for (auto _ : state) {
    const rv::DrivingState st = threeHours();
    const rv::RunReport& r = st.report;
    samples = r.samples.size();
    bytes = r.samples.capacity() * sizeof(rv::RunSample) +
            r.signalPassings.capacity() * sizeof(rv::SignalPassing) +
            r.interventions.capacity() * sizeof(rv::ProtectionEvent);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["samples"] = static_cast<double>(samples);
  state.counters["kept_MB"] = bytes / 1e6;
}
BENCHMARK(BM_ReportOfThreeHours)->Unit(benchmark::kMillisecond);

void BM_ChartOfThreeHours(benchmark::State& state) {
  const rv::DrivingState st = threeHours();
  size_t points = 0;
  for (auto _ : state) {
    const rv::RunChart c = rv::driveChart(st);
    points = 0;
    for (const auto& piece : c.speed) points += piece.size();
    benchmark::DoNotOptimize(points);
  }
  state.counters["speed_points"] = static_cast<double>(points);
}
BENCHMARK(BM_ChartOfThreeHours)->Unit(benchmark::kMillisecond);

}  // namespace
