/*
 * Mirrors every mixer command from the run onto a software mixer and captures the result.
 * MirrorMixer forwards each call to the in-memory MemoryMixer first and then to the MixerKernel.
 * All read-backs come from the in-memory one, and a map translates its wave numbers into the
 * kernel's. SoundCapture renders the kernel in whole frames up to a simulated time into the WAV
 * writer and an optional 16-bit sink. After each tick it writes one CSV row per changed channel.
 * close() reports any write that failed on either file.
 */
#include "sound_capture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace rv {

// Callers only ever hold the state mixer's wave number, so the kernel's number is stored under it
// for bindWave to translate; when the state mixer returns kNoWave nothing is recorded.
int MirrorMixer::loadWave(const std::string& path) {
  const int wave = state_.loadWave(path);
  if (wave != kNoWave) waves_[wave] = sound_.loadWave(path);
  return wave;
}

// A wave number the map does not hold binds kNoWave on the kernel, so that channel stays silent
// there instead of playing whatever the kernel has under the same number.
void MirrorMixer::bindWave(int channel, int wave) {
  state_.bindWave(channel, wave);
  auto it = waves_.find(wave);
  sound_.bindWave(channel, it == waves_.end() ? kNoWave : it->second);
}

bool MirrorMixer::load(int channel, const std::string& path) {
  // Success is decided by the state mixer alone; if only the kernel fails, its channel is unbound
  // so it cannot keep sounding an earlier wave.
  if (!state_.load(channel, path)) return false;
  if (!sound_.load(channel, path)) sound_.bindWave(channel, kNoWave);
  return true;
}

void MirrorMixer::play(int channel) {
  state_.play(channel);
  sound_.play(channel);
}

void MirrorMixer::loopPlay(int channel) {
  state_.loopPlay(channel);
  sound_.loopPlay(channel);
}

void MirrorMixer::stop(int channel) {
  state_.stop(channel);
  sound_.stop(channel);
}

void MirrorMixer::setVolume(int channel, int v) {
  state_.setVolume(channel, v);
  sound_.setVolume(channel, v);
}

void MirrorMixer::setPan(int channel, int pan) {
  state_.setPan(channel, pan);
  sound_.setPan(channel, pan);
}

void MirrorMixer::setFreqRate(int channel, double ratio) {
  state_.setFreqRate(channel, ratio);
  sound_.setFreqRate(channel, ratio);
}

void MirrorMixer::stopAll() {
  state_.stopAll();
  sound_.stopAll();
}

void MirrorMixer::freeAll() {
  state_.freeAll();
  sound_.freeAll();
  // The kernel's wave numbers are gone after freeAll, so the translations are dropped too.
  waves_.clear();
}

SoundCapture::~SoundCapture() {
  // Only reached with an open log when close() was not called.
  if (log_) std::fclose(log_);
}

bool SoundCapture::openAudio(const std::string& path, std::string& error) {
  return audio_.open(path, kRate, error);
}

bool SoundCapture::openLog(const std::string& path, std::string& error) {
  logPath_ = path;
  log_ = std::fopen(path.c_str(), "w");
  if (!log_) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // Columns follow the fprintf in logTick.
  std::fputs("time_ms,channel,status,volume,pan,rate,clip\n", log_);
  return true;
}

void SoundCapture::renderUntil(double ms) {
  if (!capturing()) return;
  // Whole frames from the start of the run: no drift whatever the pass length.
  const uint64_t until = static_cast<uint64_t>(std::llround(std::max(ms, 0.0) * kRate / 1000.0));
  std::vector<float> buffer(2 * 1024);
  // Interleaved stereo, two samples per frame; the PCM buffer is only allocated when a sink
  // exists.
  std::vector<int16_t> pcm(sink_ ? buffer.size() : 0);
  while (rendered_ < until) {
    const int frames = static_cast<int>(std::min<uint64_t>(1024, until - rendered_));
    sound_.render(buffer.data(), frames, kRate);
    audio_.write(buffer.data(), frames);
    if (sink_) {
      WavWriter::toPcm16(buffer.data(), 2 * static_cast<size_t>(frames), pcm.data());
      sink_(pcm.data(), frames);
    }
    rendered_ += static_cast<uint64_t>(frames);
  }
}

void SoundCapture::logTick(double ms, Mixer& state, const CalloutLogState& callout) {
  if (!log_) return;
  // A changed start count means a new clip, which forces a row for the call-out channel even when
  // its status and settings are unchanged.
  const bool newClip = callout.starts != calloutStarts_;
  calloutStarts_ = callout.starts;
  for (int c = 0; c < Mixer::kChannelCount; ++c) {
    // last_ starts value-initialised, so the first call writes every channel that differs from a
    // default Row.
    Row now{state.status(c), state.settings(c)};
    Row& was = last_[c];
    const bool calloutRow = c == callout.channel;
    if (now.status == was.status && now.set.volume == was.set.volume &&
        now.set.pan == was.set.pan && now.set.ratio == was.set.ratio && !(calloutRow && newClip)) {
      continue;
    }
    was = now;
    const std::string clip = calloutRow ? callout.clip : std::string();
    std::fprintf(log_, "%.0f,%d,%d,%d,%d,%.6g,%s\n", ms, c, now.status, now.set.volume, now.set.pan,
                 now.set.ratio, clip.c_str());
  }
}

bool SoundCapture::close(std::string& error) {
  // The audio file is closed first; if both fail, the message names the log.
  bool ok = audio_.close(error);
  if (log_) {
    // ferror is sticky, so it catches any earlier failed fputs or fprintf as well as a failing
    // fclose.
    const bool failed = std::ferror(log_) != 0;
    if (std::fclose(log_) != 0 || failed) {
      error = "cannot write " + logPath_ + ": a write failed";
      ok = false;
    }
    // Cleared so the destructor does not close the file a second time.
    log_ = nullptr;
  }
  return ok;
}

}  // namespace rv
