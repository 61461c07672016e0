/*
 * Decodes PCM WAV bytes into mono float samples and mixes them, one wave per channel, into an
 * interleaved stereo buffer. A channel gets its wave through load or bind, which resets its
 * playback settings, and is started by play or loopPlay. The setters change only channels that
 * hold a wave. render advances each playing channel's position by its rate ratio, then stops or
 * wraps it at the end. Every channel method and render take the same mutex, so commands may come
 * from one thread while render runs on another.
 */
#include "sound/mixer_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/file_resolve.h"
#include "platform/text_file.h"
#include "sound/wave_header.h"

namespace rv {
namespace {

// Hundredths of a decibel to an amplitude factor.
float gainOf(int hundredthsDb) {
  // Fully silent at or below -10000; positive values are held to 0, which gives a factor of 1. For
  // example, -2000 gives 10^-1 = 0.1.
  if (hundredthsDb <= -10000) return 0.0f;
  return static_cast<float>(std::pow(10.0, std::min(hundredthsDb, 0) / 2000.0));
}

}  // namespace

std::optional<Wave> decodeWav(const std::string& b) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
    return std::nullopt;
  }
  int format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  size_t dataAt = 0, dataSize = 0;
  // The loop stops at the data chunk, so a fmt chunk placed after it is never read and the file is
  // rejected.
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const uint32_t size = readLe32(b, at + 4);
    const size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= b.size()) {
      format = readLe16(b, body);
      channels = readLe16(b, body + 2);
      rate = readLe32(b, body + 4);
      bits = readLe16(b, body + 14);
    } else if (id == "data") {
      dataAt = body;
      dataSize = std::min<size_t>(size, b.size() - body);  // a cut file keeps what it has
      break;
    }
    // A declared size larger than the whole buffer ends the walk before the next offset could
    // overflow.
    if (size > b.size()) break;
    // Chunks are padded to an even length, so an odd size skips one extra byte.
    at = body + size + (size & 1);
  }
  // Only plain PCM (format 1), mono or stereo, 8 or 16 bit, is accepted. dataAt stays 0 when no
  // data chunk was found, because a real body starts at 20 or later.
  if (format != 1 || channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate == 0 ||
      rate > 384000 || dataAt == 0) {
    return std::nullopt;
  }
  Wave w;
  w.rate = static_cast<int>(rate);
  const size_t bytesPerFrame = static_cast<size_t>(channels) * bits / 8;
  // A trailing partial frame is dropped. For example, 16-bit stereo uses 4 bytes per frame, so 10
  // data bytes give 2 frames.
  const size_t frames = dataSize / bytesPerFrame;
  w.samples.resize(frames);
  for (size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) {
      const size_t at = dataAt + f * bytesPerFrame + static_cast<size_t>(c) * bits / 8;
      // 8-bit samples are unsigned and centred on 128, while 16-bit samples are signed. The
      // channels are averaged into one value.
      sum += bits == 8 ? (static_cast<uint8_t>(b[at]) - 128) / 128.0f
                       : static_cast<int16_t>(readLe16(b, at)) / 32768.0f;
    }
    w.samples[f] = sum / channels;
  }
  return w;
}

bool MixerKernel::load(int channel, const std::string& path) {
  if (!valid(channel)) return false;
  auto bytes = readFileBytes(resolveDataPath(path));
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

// Returns 0 for an invalid channel, a channel with no wave, or one that is stopped.
int MixerKernel::status(int channel) {
  if (!valid(channel)) return 0;
  std::lock_guard<std::mutex> g(lock_);
  const Channel& c = ch_[channel];
  if (!c.wave || !c.playing) return 0;
  return c.looping ? kPlaying | kLooping : kPlaying;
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

// out must hold 2 * frames floats, left and right interleaved. It is zeroed before the early
// return, so a bad rate still yields silence.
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
    // A positive pan lowers only the left side; for example, pan 2000 gives the left a factor of
    // 0.1. A negative pan lowers the right the same way.
    const float left = gain * (c.pan > 0 ? gainOf(-c.pan) : 1.0f);
    const float right = gain * (c.pan < 0 ? gainOf(c.pan) : 1.0f);
    for (int f = 0; f < frames; ++f) {
      if (c.position >= len) {
        if (!c.looping || step <= 0) {
          c.playing = false;
          c.position = 0;
          break;
        }
        // Wrapping keeps the overshoot past the end, so a looping sound stays in step.
        c.position = std::fmod(c.position, len);
      }
      // Truncation takes the sample at or below the position, with no interpolation.
      const size_t i = static_cast<size_t>(c.position);
      const float v = s[i];
      out[2 * f] += v * left;
      out[2 * f + 1] += v * right;
      c.position += step;
    }
  }
  // The clamp is applied after all channels are summed, so it limits the mix, not each channel.
  for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace rv
