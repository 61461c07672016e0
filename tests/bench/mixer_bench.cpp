// The cost of mixing: 320 channels holding waves, 40 of them playing at their own rates and
// levels (running bands, motor layers, air and brake sounds of a busy moment), rendered in the
// 1024-frame buffers of the sound output at 44 100 Hz stereo, with the levels changed every tick
// as the running sounds change them. "core%" is the share of one core the mixing takes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/mixer_kernel.h"

namespace {

void BM_MixFortyOfThreeHundredTwenty(benchmark::State& state) {
  constexpr int kRate = 44100, kFrames = 1024;
  rv::MixerKernel m;
  for (int c = 0; c < rv::Mixer::kChannelCount; ++c) {
    auto w = std::make_shared<rv::Wave>();
    w->rate = 22050;
    w->samples.resize(22050);
    for (size_t i = 0; i < w->samples.size(); ++i) {
      w->samples[i] = static_cast<float>(0.3 * std::sin(i * (0.01 + c * 0.001)));
    }
    m.bind(c, w);
  }
  const int playing = static_cast<int>(state.range(0));
  for (int c = 0; c < playing; ++c) {
    m.setFreqRate(c, 0.5 + c * 0.05);
    m.setVolume(c, -100 * c);
    m.loopPlay(c);
  }
  std::vector<float> out(2 * kFrames);
  long buffers = 0;
  for (auto _ : state) {
    // A tick every 4.3 buffers sets every playing channel's level and rate again.
    if (buffers % 4 == 0) {
      for (int c = 0; c < playing; ++c) {
        m.setVolume(c, -((buffers / 4 + c) % 30) * 100);
        m.setFreqRate(c, 0.5 + ((buffers / 4 + c) % 40) * 0.05);
      }
    }
    m.render(out.data(), kFrames, kRate);
    benchmark::DoNotOptimize(out.data());
    ++buffers;
  }
  // Core time per buffer over the buffer's own duration, in percent.
  state.counters["core%"] =
      benchmark::Counter(kFrames / (100.0 * kRate), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixFortyOfThreeHundredTwenty)->Arg(40)->Arg(320);

}  // namespace
