/*
 * Keeps a soundless mixer's channel state: each command updates ch_, and most also append a line
 * to log. A sound's length is read from its WAV header when it is loaded. status() ends a
 * once-played sound lazily, once the mixer clock (nowMs_, or the setClock function) reaches
 * startedMs plus lengthMs, so a test moves the clock before it reads a status. Waves from
 * loadWave() are numbered by their place in waves and can be shared by channels through
 * bindWave().
 */
#include "platform/memory/memory_mixer.h"

#include <cstdint>

#include "platform/file_resolve.h"
#include "platform/wave_file.h"

namespace rv {
namespace {

// The playing time of a WAV file; 0 when unknown.
double fileLengthMs(const std::string& path) {
  // A missing or unreadable header gives 0, and a channel with length 0 plays until it is stopped.
  auto w = readWaveLayout(path);
  return w ? waveLengthMs(*w) : 0;
}

}  // namespace

int MemoryMixer::status(int channel) {
  if (!valid(channel)) return 0;
  Channel& c = ch_[channel];
  // The exact comparison leaves a looping sound (kPlaying | kLooping) playing for ever. Example:
  // started at 100 with length 250, the sound still plays at 349 and has ended at 350; the stored
  // 0 keeps it ended.
  if (c.status == kPlaying && c.lengthMs > 0 && now() - c.startedMs >= c.lengthMs) c.status = 0;
  return c.status;
}

void MemoryMixer::readChannels(ChannelState* out) {
  for (int c = 0; c < kChannelCount; ++c) {
    const Channel& ch = ch_[c];
    // Goes through status() so that expired sounds are reported, and stored, as stopped.
    out[c] = {ch.wave, status(c), Settings{ch.volume, ch.pan, ch.freq}};
  }
}

bool MemoryMixer::load(int channel, const std::string& path) {
  if (!valid(channel)) return false;
  // A file the sound output would refuse is refused here too.
  if (!acceptAllFiles && !waveProblem(path).empty()) return false;
  // A fresh Channel also clears volume, pan, the play and stop counts and the wave number.
  ch_[channel] = Channel{};
  ch_[channel].wave = true;
  ch_[channel].path = path;
  ch_[channel].lengthMs = fileLengthMs(path);
  return true;
}

int MemoryMixer::loadWave(const std::string& path) {
  if (!acceptAllFiles && !waveProblem(path).empty()) return kNoWave;
  waves.push_back(LoadedWave{path, fileLengthMs(path)});
  return static_cast<int>(waves.size()) - 1;
}

void MemoryMixer::bindWave(int channel, int wave) {
  if (!valid(channel)) return;
  Channel& c = ch_[channel];
  // Unlike load(), binding keeps volume, pan and the counters; an index outside waves unbinds the
  // channel.
  c.status = 0;
  if (wave < 0 || wave >= static_cast<int>(waves.size())) {
    c.wave = false;
    c.path.clear();
    c.waveNumber = kNoWave;
    return;
  }
  c.wave = true;
  c.path = waves[wave].path;
  c.lengthMs = waves[wave].lengthMs;
  c.waveNumber = wave;
  log.push_back("bind " + std::to_string(channel) + " " + std::to_string(wave));
}

void MemoryMixer::play(int channel) {
  // A command on a channel without a wave does nothing and is not logged; playing again restarts
  // the timing.
  if (!hasWave(channel)) return;
  ch_[channel].status = kPlaying;
  ch_[channel].startedMs = now();
  ++ch_[channel].plays;
  log.push_back("play " + std::to_string(channel));
}

void MemoryMixer::loopPlay(int channel) {
  if (!hasWave(channel)) return;
  ch_[channel].status = kPlaying | kLooping;
  ch_[channel].startedMs = now();
  ++ch_[channel].plays;
  log.push_back("loop " + std::to_string(channel));
}

void MemoryMixer::stop(int channel) {
  if (!hasWave(channel)) return;
  ch_[channel].status = 0;
  ++ch_[channel].stops;
  log.push_back("stop " + std::to_string(channel));
}

void MemoryMixer::stopAll() {
  // Unlike stop(), this counts no stops on the channels.
  for (int c = 0; c < kChannelCount; ++c) ch_[c].status = 0;
  log.push_back("stopAll");
}

void MemoryMixer::freeAll() {
  // Every wave number loadWave() has returned becomes invalid; the log is kept.
  for (auto& c : ch_) c = Channel{};
  waves.clear();
  log.push_back("freeAll");
}

void MemoryMixer::advance(double ms) {
  nowMs_ += ms;
}

}  // namespace rv
