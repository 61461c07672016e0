#include "platform/mixer_kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "test_util.h"
#include "wav_util.h"

namespace rv {
namespace {

using test::wavBytes;

std::shared_ptr<const Wave> constantWave(int rate, int frames, float value) {
  auto w = std::make_shared<Wave>();
  w->rate = rate;
  w->samples.assign(frames, value);
  return w;
}

TEST(WavDecoding, FormatsAndDamage) {
  auto mono16 = decodeWav(wavBytes(22050, 1, 16, {16384, -32768}));
  ASSERT_TRUE(mono16);
  EXPECT_EQ(mono16->rate, 22050);
  EXPECT_FLOAT_EQ(mono16->samples[0], 0.5f);
  EXPECT_FLOAT_EQ(mono16->samples[1], -1.0f);
  auto stereo8 = decodeWav(wavBytes(8000, 2, 8, {255, 128, 0, 128}));
  ASSERT_TRUE(stereo8);
  ASSERT_EQ(stereo8->samples.size(), 2u);  // mixed down to mono
  EXPECT_NEAR(stereo8->samples[0], 127 / 256.0, 1e-6);
  EXPECT_NEAR(stereo8->samples[1], -0.5, 1e-6);
  std::string cut = wavBytes(22050, 1, 16, {1, 2, 3, 4});
  cut.resize(cut.size() - 3);  // a cut file keeps the whole samples it has
  EXPECT_EQ(decodeWav(cut)->samples.size(), 2u);
  EXPECT_FALSE(decodeWav("not a wave at all"));
  EXPECT_FALSE(decodeWav(wavBytes(22050, 1, 24, {1})));
  EXPECT_FALSE(decodeWav(wavBytes(0, 1, 16, {1})));
}

TEST(MixerKernel, OnceAndLoopPlayAtTheRightRate) {
  MixerKernel m;
  m.bind(1, constantWave(22050, 100, 0.5f));
  std::vector<float> out(2 * 400);
  m.play(1);
  EXPECT_EQ(m.status(1), Mixer::kPlaying);
  // At 44 100 Hz output the 100 samples of a 22 050 Hz wave last 200 frames.
  m.render(out.data(), 150, 44100);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[2 * 149 + 1], 0.5f);
  EXPECT_EQ(m.status(1), Mixer::kPlaying);
  m.render(out.data(), 100, 44100);
  EXPECT_FLOAT_EQ(out[2 * 49], 0.5f);
  EXPECT_FLOAT_EQ(out[2 * 50], 0.0f);  // ended after 200 frames
  EXPECT_EQ(m.status(1), 0);
  // Double the rate: the same wave ends after 100 frames. A loop never ends.
  m.setFreqRate(1, 2.0);
  m.play(1);
  m.render(out.data(), 101, 44100);
  EXPECT_EQ(m.status(1), 0);
  m.loopPlay(1);
  m.render(out.data(), 400, 44100);
  EXPECT_EQ(m.status(1), Mixer::kPlaying | Mixer::kLooping);
  EXPECT_FLOAT_EQ(out[2 * 399], 0.5f);
  m.stop(1);
  EXPECT_EQ(m.status(1), 0);
}

TEST(MixerKernel, ReadsEveryChannelAtOnceAsOneByOne) {
  MixerKernel m;
  m.bind(1, constantWave(22050, 100, 0.5f));  // played once, and ended below
  m.bind(2, constantWave(22050, 100, 0.5f));  // looping, quieter, panned, faster
  m.bind(3, constantWave(22050, 100, 0.5f));  // stopped
  m.play(1);
  m.loopPlay(2);
  m.setVolume(2, -1200);
  m.setPan(2, 3000);
  m.setFreqRate(2, 1.5);
  m.loopPlay(3);
  m.stop(3);
  std::vector<float> out(2 * 400);
  m.render(out.data(), 400, 44100);
  std::vector<Mixer::ChannelState> all(Mixer::kChannelCount);
  m.readChannels(all.data());
  EXPECT_EQ(all[1].status, 0);
  EXPECT_EQ(all[2].status, Mixer::kPlaying | Mixer::kLooping);
  for (int c = 0; c < Mixer::kChannelCount; ++c) {
    EXPECT_EQ(all[c].wave, m.hasWave(c)) << c;
    EXPECT_EQ(all[c].status, m.status(c)) << c;
    EXPECT_EQ(all[c].set.volume, m.settings(c).volume) << c;
    EXPECT_EQ(all[c].set.pan, m.settings(c).pan) << c;
    EXPECT_EQ(all[c].set.ratio, m.settings(c).ratio) << c;
  }
}

TEST(MixerKernel, VolumePanSumAndIgnoredChannels) {
  MixerKernel m;
  m.bind(0, constantWave(44100, 1000, 0.8f));
  m.bind(2, constantWave(44100, 1000, 0.8f));
  std::vector<float> out(2 * 10);
  m.setVolume(0, -600);  // -6 dB: about half the amplitude
  m.play(0);
  m.render(out.data(), 10, 44100);
  EXPECT_NEAR(out[0], 0.8 * std::pow(10.0, -0.3), 1e-5);
  m.setVolume(0, 0);
  m.setPan(0, 10000);  // fully right: the left side is silent once the change has glided
  std::vector<float> ramp(2 * 400);
  m.render(ramp.data(), 400, 44100);
  EXPECT_NEAR(ramp[2 * 399], 0.0, 1e-6);
  EXPECT_NEAR(ramp[2 * 399 + 1], 0.8, 1e-6);
  m.setPan(0, 0);
  m.play(2);
  m.render(ramp.data(), 400, 44100);
  // 0.8 + 0.8 passes the soft limiter: just below full scale, never beyond.
  EXPECT_GT(ramp[2 * 399], 0.95f);
  EXPECT_LE(ramp[2 * 399], 1.0f);
  for (int c : {-1, 5, Mixer::kChannelCount}) {
    m.play(c);
    EXPECT_EQ(m.status(c), 0);
  }
  m.freeAll();
  EXPECT_FALSE(m.hasWave(0));
  m.render(out.data(), 10, 44100);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
}

std::shared_ptr<const Wave> sineWave(int rate, int frames, double hz, float amplitude) {
  auto w = std::make_shared<Wave>();
  w->rate = rate;
  w->samples.resize(frames);
  for (int i = 0; i < frames; ++i) {
    w->samples[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / rate));
  }
  return w;
}

// The largest difference between adjacent samples of one side of a stereo buffer, the first one
// taken against `before`.
float largestStep(const std::vector<float>& out, int side, float before) {
  float worst = 0, last = before;
  for (size_t i = side; i < out.size(); i += 2) {
    worst = std::max(worst, std::fabs(out[i] - last));
    last = out[i];
  }
  return worst;
}

// Frequency from the upward zero crossings of the left side.
double measuredHz(const std::vector<float>& out, int rate) {
  int first = -1, last = -1, crossings = 0;
  for (size_t f = 1; f < out.size() / 2; ++f) {
    if (out[2 * (f - 1)] < 0 && out[2 * f] >= 0) {
      if (first < 0) first = static_cast<int>(f);
      last = static_cast<int>(f);
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * static_cast<double>(rate) / (last - first) : 0;
}

TEST(MixerKernel, VolumeAndPanChangesGlideWithoutSteps) {
  const int ramp = static_cast<int>(44100 * MixerKernel::kRampMs / 1000);
  const float limit = 0.5f / ramp + 1e-5f;  // a 0.5 level moved across full scale in one ramp
  MixerKernel m;
  m.bind(0, constantWave(44100, 44100, 0.5f));
  m.loopPlay(0);
  std::vector<float> out(2 * 1000);
  m.render(out.data(), 1000, 44100);
  float lastL = out[2 * 999], lastR = out[2 * 999 + 1];
  // A level set every tick, as the running sounds do, and the extreme jumps.
  for (int volume : {-10000, 0, -600, -2000, 0, -10000}) {
    m.setVolume(0, volume);
    m.render(out.data(), 1000, 44100);
    EXPECT_LE(largestStep(out, 0, lastL), limit) << volume;
    EXPECT_NEAR(out[2 * 999], volume <= -10000 ? 0 : 0.5 * std::pow(10.0, volume / 2000.0), 1e-5);
    lastL = out[2 * 999];
    lastR = out[2 * 999 + 1];
  }
  m.setVolume(0, 0);
  m.render(out.data(), 1000, 44100);
  lastL = out[2 * 999];
  lastR = out[2 * 999 + 1];
  m.setPan(0, -10000);  // fully left: the right side glides to silence
  m.render(out.data(), 1000, 44100);
  EXPECT_LE(largestStep(out, 1, lastR), limit);
  EXPECT_NEAR(out[2 * 999 + 1], 0.0, 1e-6);
  EXPECT_NEAR(out[2 * 999], 0.5, 1e-6);
  // A stop fades the sound out instead of cutting it.
  lastL = out[2 * 999];
  m.stop(0);
  EXPECT_EQ(m.status(0), 0);
  m.render(out.data(), 1000, 44100);
  EXPECT_LE(largestStep(out, 0, lastL), limit);
  EXPECT_FLOAT_EQ(out[2 * 999], 0.0f);
}

TEST(MixerKernel, RateConversionKeepsThePitchAndInterpolates) {
  struct Case {
    int fileRate;
    double tone, ratio, expected;
  } cases[] = {
      {44100, 1000, 1.5, 1500},
      {22050, 1000, 1.0, 1000},  // a 22 050 Hz file played at 44 100 Hz
      {22050, 400, 2.3, 920},    // a motor layer high up its pitch curve
      {44100, 1000, 0.45, 450},
  };
  for (const Case& c : cases) {
    MixerKernel m;
    m.bind(0, sineWave(c.fileRate, c.fileRate, c.tone, 0.5f));  // one second, whole cycles
    m.setFreqRate(0, c.ratio);
    m.loopPlay(0);
    std::vector<float> out(2 * 44100);
    m.render(out.data(), 44100, 44100);
    EXPECT_NEAR(measuredHz(out, 44100), c.expected, c.expected * 0.002)
        << c.tone << " x " << c.ratio;
    // Interpolated, the wave between its samples stays a sine: no step beyond its own slope.
    const double slope = 0.5 * 2 * M_PI * c.expected / 44100;
    EXPECT_LE(largestStep(out, 0, 0), slope * 1.05 + 1e-4) << c.tone << " x " << c.ratio;
  }
}

TEST(MixerKernel, AnInvalidRateSilencesTheChannelUntilAValidOneIsSet) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {0.0, -1.0, nan, inf, 1e-9}) {
    MixerKernel m;
    m.bind(0, constantWave(22050, 22050, 0.5f));
    m.loopPlay(0);
    m.setFreqRate(0, 1.7);
    m.setFreqRate(0, bad);
    EXPECT_EQ(m.settings(0).ratio, bad == 1e-9 ? 1e-9 : 0.0) << bad;
    std::vector<float> out(2 * 2000);
    m.render(out.data(), 2000, 44100);
    for (float v : out) ASSERT_EQ(v, 0.0f) << bad;  // never the old pitch, never a held level
    EXPECT_EQ(m.status(0), Mixer::kPlaying | Mixer::kLooping);
    m.setFreqRate(0, 1.0);
    m.render(out.data(), 2000, 44100);
    EXPECT_FLOAT_EQ(out[2 * 1999], 0.5f) << bad;
  }
}

TEST(MixerKernel, WavesLoadOnceAndBindToAnyChannelKeepingItsSettings) {
  test::TempDir dir;
  test::writeBytes(dir.file("clip.wav"),
                   test::wavBytes(22050, 1, 16, std::vector<int>(2205, 8000)));
  test::writeBytes(dir.file("bad.wav"), "RIFF....WAVEjunk");
  MixerKernel m;
  const int clip = m.loadWave(dir.file("clip.wav"));
  ASSERT_NE(clip, Mixer::kNoWave);
  EXPECT_EQ(m.loadWave(dir.file("bad.wav")), Mixer::kNoWave);
  EXPECT_EQ(m.loadWave(dir.file("none.wav")), Mixer::kNoWave);
  m.bind(7, constantWave(22050, 10, 0.1f));
  m.setVolume(7, -500);
  m.setFreqRate(7, 1.25);
  m.loopPlay(7);
  m.bindWave(7, clip);        // the call-out channel takes the next clip
  m.bindWave(8, clip);        // and the same wave sounds on another channel
  EXPECT_EQ(m.status(7), 0);  // binding stops
  EXPECT_EQ(m.settings(7).volume, -500);
  EXPECT_EQ(m.settings(7).ratio, 1.25);
  m.play(7);
  m.play(8);
  EXPECT_EQ(m.status(7), Mixer::kPlaying);
  EXPECT_EQ(m.status(8), Mixer::kPlaying);
  std::vector<float> out(2 * 300);
  m.render(out.data(), 300, 44100);  // past the fade of the sound the binding cut off
  EXPECT_NEAR(out[2 * 299], 8000 / 32768.0 * (1 + std::pow(10.0, -0.25)), 1e-5);
  for (int unbind : {Mixer::kNoWave, 99}) {
    m.bindWave(8, clip);
    m.bindWave(8, unbind);
    EXPECT_FALSE(m.hasWave(8)) << unbind;
  }
  m.freeAll();
  m.bindWave(7, clip);  // forgotten with the run
  EXPECT_FALSE(m.hasWave(7));
}

TEST(MixerKernel, TheSoftLimiterNeverExceedsFullScale) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    float in;
    float low, high;
  } cases[] = {{0.5f, 0.5f, 0.5f},      {0.85f, 0.85f, 0.85f}, {-0.6f, -0.6f, -0.6f},
               {1.0f, 0.95f, 0.99f},    {1.6f, 0.99f, 1.0f},   {-40.0f, -1.0f, -0.999f},
               {float(nan), 0.0f, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_GE(softLimit(c.in), c.low) << c.in;
    EXPECT_LE(softLimit(c.in), c.high) << c.in;
  }
  float last = softLimit(0.0f);
  for (float x = 0.01f; x < 3; x += 0.01f) {
    EXPECT_GE(softLimit(x), last) << x;  // monotonic: louder stays louder
    last = softLimit(x);
  }
  // Forty loud channels sum to far beyond full scale and still come out within it.
  MixerKernel m;
  for (int c = 0; c < 40; ++c) {
    m.bind(c, sineWave(44100, 44100, 200, 0.9f));
    m.loopPlay(c);
  }
  std::vector<float> out(2 * 4410);
  m.render(out.data(), 4410, 44100);
  for (float v : out) ASSERT_LE(std::fabs(v), 1.0f);
}

TEST(MixerKernel, TheUserInterfaceThreadNeverWaitsForAWholeBuffer) {
  MixerKernel m;
  for (int c = 0; c < 40; ++c) {
    m.bind(c, sineWave(22050, 22050, 300 + c, 0.1f));
    m.loopPlay(c);
  }
  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<float> out(2 * 1024);
    while (!done) m.render(out.data(), 1024, 44100);
  });
  // Commands as the tick gives them, while the audio thread mixes: every one returns, and what
  // was set is what is read back.
  for (int i = 0; i < 2000; ++i) {
    const int c = i % 40;
    m.setVolume(c, -(i % 3000));
    m.setFreqRate(c, 0.5 + (i % 100) / 50.0);
    if (i % 7 == 0) m.play(c);
    EXPECT_EQ(m.volume(c), -(i % 3000));
  }
  done = true;
  audio.join();
}

}  // namespace
}  // namespace rv
