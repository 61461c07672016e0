#include "platform/mixer_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/file_resolve.h"
#include "platform/text_file.h"
#include "platform/wave_file.h"

namespace rv {
namespace {

// Hundredths of a decibel to an amplitude factor.
float gainOf(int hundredthsDb) {
  if (hundredthsDb <= -10000) return 0.0f;
  return static_cast<float>(std::pow(10.0, std::min(hundredthsDb, 0) / 2000.0));
}

}  // namespace

std::optional<Wave> decodeWav(const std::string& b) {
  auto layout = parseWaveLayout(b, b.size());
  if (!layout || !playable(*layout)) return std::nullopt;
  const int channels = layout->channels;
  const int bits = layout->bits;
  const uint32_t rate = layout->rate;
  const size_t dataAt = layout->dataAt;
  const size_t dataSize = layout->dataSize;
  Wave w;
  w.rate = static_cast<int>(rate);
  const size_t bytesPerFrame = static_cast<size_t>(channels) * bits / 8;
  const size_t frames = dataSize / bytesPerFrame;
  w.samples.resize(frames);
  for (size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) {
      const size_t at = dataAt + f * bytesPerFrame + static_cast<size_t>(c) * bits / 8;
      sum += bits == 8 ? (static_cast<uint8_t>(b[at]) - 128) / 128.0f
                       : static_cast<int16_t>(readLe16(b, at)) / 32768.0f;
    }
    w.samples[f] = sum / channels;
  }
  return w;
}

bool MixerKernel::load(int channel, const std::string& path) {
  if (!valid(channel)) return false;
  auto bytes = readFileBytes(resolveDataPath(path), kMaxWaveFileBytes);
  if (!bytes) return false;
  auto wave = decodeWav(*bytes);
  if (!wave) return false;
  bind(channel, std::make_shared<const Wave>(std::move(*wave)));
  return true;
}

void MixerKernel::bind(int channel, std::shared_ptr<const Wave> wave) {
  if (!valid(channel)) return;
  std::lock_guard<std::mutex> g(lock_);
  ch_[channel] = Channel{};
  ch_[channel].wave = std::move(wave);
}

bool MixerKernel::hasWave(int channel) {
  if (!valid(channel)) return false;
  std::lock_guard<std::mutex> g(lock_);
  return ch_[channel].wave != nullptr;
}

void MixerKernel::play(int channel) {
  start(channel, false);
}

void MixerKernel::loopPlay(int channel) {
  start(channel, true);
}

void MixerKernel::start(int channel, bool looping) {
  if (!valid(channel)) return;
  std::lock_guard<std::mutex> g(lock_);
  Channel& c = ch_[channel];
  if (!c.wave) return;
  c.position = 0;
  c.playing = true;
  c.looping = looping;
}

void MixerKernel::stop(int channel) {
  if (!valid(channel)) return;
  std::lock_guard<std::mutex> g(lock_);
  ch_[channel].playing = false;
  ch_[channel].position = 0;
}

int MixerKernel::status(int channel) {
  if (!valid(channel)) return 0;
  std::lock_guard<std::mutex> g(lock_);
  const Channel& c = ch_[channel];
  if (!c.wave || !c.playing) return 0;
  return c.looping ? kPlaying | kLooping : kPlaying;
}

int MixerKernel::volume(int channel) {
  if (!valid(channel)) return 0;
  std::lock_guard<std::mutex> g(lock_);
  return ch_[channel].wave ? ch_[channel].volume : 0;
}

void MixerKernel::setVolume(int channel, int hundredthsDb) {
  if (!valid(channel)) return;
  std::lock_guard<std::mutex> g(lock_);
  if (ch_[channel].wave) ch_[channel].volume = std::clamp(hundredthsDb, -10000, 0);
}

void MixerKernel::setPan(int channel, int pan) {
  if (!valid(channel)) return;
  std::lock_guard<std::mutex> g(lock_);
  if (ch_[channel].wave) ch_[channel].pan = std::clamp(pan, -10000, 10000);
}

void MixerKernel::setFreqRate(int channel, double ratio) {
  if (!valid(channel)) return;
  std::lock_guard<std::mutex> g(lock_);
  if (ch_[channel].wave && std::isfinite(ratio) && ratio >= 0) ch_[channel].ratio = ratio;
}

void MixerKernel::stopAll() {
  std::lock_guard<std::mutex> g(lock_);
  for (auto& c : ch_) {
    c.playing = false;
    c.position = 0;
  }
}

void MixerKernel::freeAll() {
  std::lock_guard<std::mutex> g(lock_);
  for (auto& c : ch_) c = Channel{};
}

void MixerKernel::render(float* out, int frames, int outRate) {
  std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(std::max(frames, 0)));
  if (frames <= 0 || outRate <= 0) return;
  std::lock_guard<std::mutex> g(lock_);
  for (Channel& c : ch_) {
    if (!c.playing || !c.wave || c.wave->samples.empty()) continue;
    const auto& s = c.wave->samples;
    const double len = static_cast<double>(s.size());
    // The playback rate is the file's rate times the ratio, in whole hertz.
    const double step = std::floor(c.wave->rate * c.ratio) / outRate;
    const float gain = gainOf(c.volume);
    const float left = gain * (c.pan > 0 ? gainOf(-c.pan) : 1.0f);
    const float right = gain * (c.pan < 0 ? gainOf(c.pan) : 1.0f);
    for (int f = 0; f < frames; ++f) {
      if (c.position >= len) {
        if (!c.looping || step <= 0) {
          c.playing = false;
          c.position = 0;
          break;
        }
        c.position = std::fmod(c.position, len);
      }
      const size_t i = static_cast<size_t>(c.position);
      const float v = s[i];
      out[2 * f] += v * left;
      out[2 * f + 1] += v * right;
      c.position += step;
    }
  }
  for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace rv
