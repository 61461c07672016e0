#include "platform/mixer_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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

}  // namespace
}  // namespace rv
