/*
 * Implements the software mixer in two halves that meet only under lock_. Calls from the
 * user-interface thread edit each channel's Control and advance its serial. render() on the audio
 * thread copies all controls into seen_, and sync() turns the changes into Voice state and fading
 * Tails. render() then mixes voices and tails into the buffer and soft-limits the sum. A changed
 * serial is how sync() tells a start, stop or bind apart from a mere settings change. A once-play
 * that runs out is written back with the serial it ended under, so status() reports 0 only when no
 * later start or stop has come.
 */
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
  // Anything at or below kSilent is exact silence; otherwise the amplitude is 10^(h/2000), the
  // decibel rule with h in hundredths, capped at 0 dB: -600 gives 10^-0.3, about 0.50, and any
  // positive value gives 1.
  if (hundredthsDb <= -10000) return 0.0f;
  return static_cast<float>(std::pow(10.0, std::min(hundredthsDb, 0) / 2000.0));
}

// The sample at a fractional position, interpolated linearly. Past the last sample a loop
// continues with its first, a once-play holds its last.
inline float sampleAt(const std::vector<float>& s, double position, bool looping) {
  const size_t n = s.size();
  // Clamping the index keeps a position just past the last sample in range: with n = 4 and
  // position 3.5, a loop blends s[3] and s[0] half and half.
  const size_t i = std::min(static_cast<size_t>(position), n - 1);
  const float frac = static_cast<float>(position - static_cast<double>(i));
  const float a = s[i];
  const float b = i + 1 < n ? s[i + 1] : looping ? s[0] : a;
  return a + (b - a) * frac;
}

}  // namespace

float softLimit(float x) {
  const float m = std::fabs(x);
  // The negated comparison also lets NaN through to this branch, and since NaN != NaN it comes out
  // as 0.
  if (!(m > kLimiterKnee)) return m == m ? x : 0.0f;  // NaN never reaches the output
  const float room = 1.0f - kLimiterKnee;
  // The excess over the knee is squeezed by tanh scaled to the room left, so the curve leaves the
  // knee with slope 1 and tends to 1.0: an input of 2.0 gives 0.85 + 0.15 * tanh(7.67),
  // practically 1.0.
  const float y = kLimiterKnee + room * std::tanh((m - kLimiterKnee) / room);
  return x < 0 ? -y : y;
}

std::optional<Wave> decodeWav(const std::string& b) {
  auto layout = parseWaveLayout(b, b.size());
  // Only the channel count, bit depth, rate and the data chunk's offset and size are taken from
  // the parsed layout.
  if (!layout || !playable(*layout)) return std::nullopt;
  const int channels = layout->channels;
  const int bits = layout->bits;
  const uint32_t rate = layout->rate;
  const size_t dataAt = layout->dataAt;
  const size_t dataSize = layout->dataSize;
  Wave w;
  w.rate = static_cast<int>(rate);
  const size_t bytesPerFrame = static_cast<size_t>(channels) * bits / 8;
  // A trailing partial frame is dropped: with 4-byte frames (16-bit stereo) and a data size of 10,
  // two frames are decoded.
  const size_t frames = dataSize / bytesPerFrame;
  w.samples.resize(frames);
  for (size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) {
      const size_t at = dataAt + f * bytesPerFrame + static_cast<size_t>(c) * bits / 8;
      // 8-bit samples are unsigned around 128 and 16-bit ones signed little-endian; both scale to
      // about -1 ... 1.
      sum += bits == 8 ? (static_cast<uint8_t>(b[at]) - 128) / 128.0f
                       : static_cast<int16_t>(readLe16(b, at)) / 32768.0f;
    }
    // Stereo becomes mono by averaging, so a left of 1 and a right of -1 give 0.
    w.samples[f] = sum / channels;
  }
  return w;
}

int MixerKernel::loadWave(const std::string& path) {
  // The file is read and decoded before any lock is taken; only addWave() holds lock_, and only
  // briefly.
  auto bytes = readFileBytes(resolveDataPath(path), kMaxWaveFileBytes);
  if (!bytes) return kNoWave;
  auto wave = decodeWav(*bytes);
  if (!wave) return kNoWave;
  return addWave(std::make_shared<const Wave>(std::move(*wave)));
}

int MixerKernel::addWave(std::shared_ptr<const Wave> wave) {
  std::lock_guard<std::mutex> g(lock_);
  waves_.push_back(std::move(wave));
  // A wave's number is its index in waves_, valid until freeAll() clears the list.
  return static_cast<int>(waves_.size()) - 1;
}

void MixerKernel::bindWave(int channel, int wave) {
  if (!valid(channel)) return;
  std::lock_guard<std::mutex> g(lock_);
  Control& c = ctl_[channel];
  // Any number outside waves_, kNoWave included, leaves the channel without a wave; its settings
  // are kept, unlike in bind().
  c.wave = wave >= 0 && wave < static_cast<int>(waves_.size()) ? waves_[wave] : nullptr;
  c.playing = false;
  // The new serial makes sync() restart the voice, so whatever it was sounding fades out as a
  // tail.
  ++c.serial;
}

bool MixerKernel::load(int channel, const std::string& path) {
  if (!valid(channel)) return false;
  auto bytes = readFileBytes(resolveDataPath(path), kMaxWaveFileBytes);
  if (!bytes) return false;
  auto wave = decodeWav(*bytes);
  if (!wave) return false;
  // The wave is not added to waves_, so no other channel can be bound to it.
  bind(channel, std::make_shared<const Wave>(std::move(*wave)));
  return true;
}

void MixerKernel::bind(int channel, std::shared_ptr<const Wave> wave) {
  if (!valid(channel)) return;
  std::lock_guard<std::mutex> g(lock_);
  Control& c = ctl_[channel];
  c.wave = std::move(wave);
  c.playing = false;
  c.set = Settings{};
  ++c.serial;
}

bool MixerKernel::hasWave(int channel) {
  if (!valid(channel)) return false;
  std::lock_guard<std::mutex> g(lock_);
  return ctl_[channel].wave != nullptr;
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
  Control& c = ctl_[channel];
  if (!c.wave) return;
  c.playing = true;
  c.looping = looping;
  // Clearing ended together with the new serial keeps an earlier run-out from reading as stopped.
  c.ended = false;
  ++c.serial;
}

void MixerKernel::stop(int channel) {
  if (!valid(channel)) return;
  std::lock_guard<std::mutex> g(lock_);
  Control& c = ctl_[channel];
  // A channel without a wave keeps its serial, so stopping it costs the audio side nothing.
  if (!c.wave) return;
  c.playing = false;
  ++c.serial;
}

int MixerKernel::statusOf(const Control& c) {
  // ended counts only while endedSerial equals the serial: a start after the run-out advances the
  // serial, so a stale report from render() is ignored.
  if (!c.wave || !c.playing || (c.ended && c.endedSerial == c.serial)) return 0;
  return c.looping ? kPlaying | kLooping : kPlaying;
}

int MixerKernel::status(int channel) {
  if (!valid(channel)) return 0;
  std::lock_guard<std::mutex> g(lock_);
  return statusOf(ctl_[channel]);
}

void MixerKernel::readChannels(ChannelState* out) {
  std::lock_guard<std::mutex> g(lock_);
  for (int c = 0; c < kChannelCount; ++c) {
    const Control& ctl = ctl_[c];
    // One lock for all channels; each entry matches what hasWave(), status() and settings() would
    // report one by one.
    out[c] = {ctl.wave != nullptr, statusOf(ctl), ctl.set};
  }
}

void MixerKernel::setVolume(int channel, int hundredthsDb) {
  if (!valid(channel)) return;
  std::lock_guard<std::mutex> g(lock_);
  if (ctl_[channel].wave) ctl_[channel].set.volume = std::clamp(hundredthsDb, kSilent, kFull);
}

void MixerKernel::setPan(int channel, int pan) {
  if (!valid(channel)) return;
  std::lock_guard<std::mutex> g(lock_);
  if (ctl_[channel].wave) ctl_[channel].set.pan = std::clamp(pan, -10000, 10000);
}

void MixerKernel::setFreqRate(int channel, double ratio) {
  if (!valid(channel)) return;
  std::lock_guard<std::mutex> g(lock_);
  // An invalid ratio is stored as 0, which sync() turns into a step of 0: the voice holds its
  // position in silence.
  if (ctl_[channel].wave) ctl_[channel].set.ratio = validRatio(ratio);
}

Mixer::Settings MixerKernel::settings(int channel) {
  if (!valid(channel)) return Settings{};
  std::lock_guard<std::mutex> g(lock_);
  return ctl_[channel].set;
}

void MixerKernel::stopAll() {
  std::lock_guard<std::mutex> g(lock_);
  for (Control& c : ctl_) {
    // Idle channels keep their serial; only the sounding ones are restarted into a stop.
    if (c.wave && c.playing) {
      c.playing = false;
      ++c.serial;
    }
  }
}

void MixerKernel::freeAll() {
  std::lock_guard<std::mutex> g(lock_);
  for (Control& c : ctl_) {
    // The serial keeps advancing across the reset, so sync() sees every channel as changed,
    // although Control{} alone would start it at 0.
    const uint32_t serial = c.serial + 1;
    c = Control{};
    c.serial = serial;
  }
  waves_.clear();
  // The next render() then drops voices and tails at once instead of fading them.
  cutAll_ = true;
}

// Takes over what the user-interface thread set since the last buffer. A start or stop cuts the
// old sound into a fading tail; the new sound begins at its full gain (its file begins where it
// begins), and level changes of a sounding channel glide.
void MixerKernel::sync(int outRate, bool cut) {
  // At 48000 Hz the 5 ms ramp is 240 frames; at least 1, so the ramp deltas never divide by 0.
  rampFrames_ = std::max(1, static_cast<int>(outRate * kRampMs / 1000.0));
  if (cut) {
    // Voices marked silent here leave no tail when their restart is handled below.
    for (Voice& v : voice_) v.playing = false;
    tails_.clear();
  }
  for (int i = 0; i < kChannelCount; ++i) {
    const Control& c = seen_[i];
    Voice& v = voice_[i];
    v.endedNow = false;
    // A voice counts as restarted on its first buffer (synced false) and after any start, stop or
    // bind.
    const bool restarted = !v.synced || v.serial != c.serial;
    if (!restarted && !v.playing) continue;  // silent until its next start
    const float gain = gainOf(c.set.volume);
    // Pan attenuates only the far side: pan 600 keeps the right at full gain and scales the left
    // by gainOf(-600), about 0.50.
    const float left = gain * (c.set.pan > 0 ? gainOf(-c.set.pan) : 1.0f);
    const float right = gain * (c.set.pan < 0 ? gainOf(c.set.pan) : 1.0f);
    if (restarted) {
      // Only a voice that was really sounding (moving and not silent) leaves a tail, fading
      // linearly from its current gains to 0 over rampFrames_.
      if (v.playing && v.wave && v.step > 0 && (v.gainL > 0 || v.gainR > 0)) {
        Tail t;
        t.wave = v.wave;
        t.looping = v.looping;
        t.position = v.position;
        t.step = v.step;
        t.gainL = v.gainL;
        t.gainR = v.gainR;
        t.left = rampFrames_;
        t.deltaL = -v.gainL / rampFrames_;
        t.deltaR = -v.gainR / rampFrames_;
        tails_.push_back(std::move(t));
      }
      v.synced = true;
      v.serial = c.serial;
      v.wave = c.wave;
      // A wave without samples never plays, so mixVoice() can always index its samples.
      v.playing = c.playing && c.wave && !c.wave->samples.empty();
      v.looping = c.looping;
      v.position = 0;
      // A new start takes its levels at once, since its sound begins at its own first sample.
      v.gainL = v.targetL = left;
      v.gainR = v.targetR = right;
      v.rampLeft = 0;
    } else if (left != v.targetL || right != v.targetR) {
      v.targetL = left;
      v.targetR = right;
      v.rampLeft = rampFrames_;
      v.deltaL = (left - v.gainL) / rampFrames_;
      v.deltaR = (right - v.gainR) / rampFrames_;
    }
    // The rate in whole hertz; 0 Hz (an invalid ratio) is silence, the position held.
    v.step = v.wave ? std::floor(v.wave->rate * c.set.ratio) / outRate : 0;
  }
}

void MixerKernel::mixVoice(Voice& v, float* out, int frames) {
  const auto& s = v.wave->samples;
  const double len = static_cast<double>(s.size());
  // With a step of 0 nothing moves and playing stays set, so the channel still reports as playing.
  if (v.step <= 0) return;
  for (int f = 0; f < frames; ++f) {
    // A once-play ends as soon as its position passes the last sample and flags endedNow for
    // render(); a loop wraps and keeps the fraction, so the pitch runs on smoothly.
    if (v.position >= len) {
      if (!v.looping) {
        v.playing = false;
        v.endedNow = true;
        return;
      }
      v.position = std::fmod(v.position, len);
    }
    if (v.rampLeft > 0) {
      v.gainL += v.deltaL;
      v.gainR += v.deltaR;
      // The last ramp frame snaps to the target, so rounding in the deltas leaves no residue.
      if (--v.rampLeft == 0) {
        v.gainL = v.targetL;
        v.gainR = v.targetR;
      }
    }
    const float x = sampleAt(s, v.position, v.looping);
    out[2 * f] += x * v.gainL;
    out[2 * f + 1] += x * v.gainR;
    v.position += v.step;
  }
}

void MixerKernel::mixTail(Tail& t, float* out, int frames) {
  const auto& s = t.wave->samples;
  const double len = static_cast<double>(s.size());
  // A tail stops after its remaining frames even if the buffer has room, and carries over into the
  // next buffer if it does not.
  for (int f = 0; f < frames && t.left > 0; ++f) {
    if (t.position >= len) {
      if (!t.looping) {
        t.left = 0;
        return;
      }
      t.position = std::fmod(t.position, len);
    }
    // Clamped at 0, so rounding never turns a fading gain negative.
    t.gainL = std::max(0.0f, t.gainL + t.deltaL);
    t.gainR = std::max(0.0f, t.gainR + t.deltaR);
    --t.left;
    const float x = sampleAt(s, t.position, t.looping);
    out[2 * f] += x * t.gainL;
    out[2 * f + 1] += x * t.gainR;
    t.position += t.step;
  }
}

void MixerKernel::render(float* out, int frames, int outRate) {
  // The buffer is zeroed first, so the early return below still outputs silence.
  std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(std::max(frames, 0)));
  if (frames <= 0 || outRate <= 0) return;
  // The lock is held only for the copy; the user-interface thread never waits for a mix.
  bool cut = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    // The copy holds its own shared_ptrs to the waves, so a wave unbound meanwhile stays alive
    // while it is mixed.
    seen_ = ctl_;
    cut = cutAll_;
    cutAll_ = false;
  }
  sync(outRate, cut);
  bool anyEnded = false;
  for (Voice& v : voice_) {
    if (!v.playing) continue;
    mixVoice(v, out, frames);
    anyEnded = anyEnded || v.endedNow;
  }
  for (Tail& t : tails_) mixTail(t, out, frames);
  tails_.erase(
      std::remove_if(tails_.begin(), tails_.end(), [](const Tail& t) { return t.left <= 0; }),
      tails_.end());
  for (int i = 0; i < 2 * frames; ++i) out[i] = softLimit(out[i]);
  if (!anyEnded) return;
  std::lock_guard<std::mutex> g(lock_);
  for (int i = 0; i < kChannelCount; ++i) {
    // A run-out is reported only if no start, stop or bind has advanced the serial since this
    // buffer's copy; a newer call wins.
    if (voice_[i].endedNow && ctl_[i].serial == voice_[i].serial) {
      ctl_[i].ended = true;
      ctl_[i].endedSerial = voice_[i].serial;
    }
  }
}

}  // namespace rv
