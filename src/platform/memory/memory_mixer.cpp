#include "platform/memory/memory_mixer.h"

#include <cstdint>

#include "platform/file_resolve.h"
#include "platform/wave_file.h"

namespace rv {
namespace {

// The playing time of a WAV file; 0 when unknown.
double fileLengthMs(const std::string& path) {
  auto w = readWaveLayout(path);
  return w ? waveLengthMs(*w) : 0;
}

}  // namespace

int MemoryMixer::status(int channel) {
  if (!valid(channel)) return 0;
  Channel& c = ch_[channel];
  if (c.status == kPlaying && c.lengthMs > 0 && now() - c.startedMs >= c.lengthMs) c.status = 0;
  return c.status;
}

bool MemoryMixer::load(int channel, const std::string& path) {
  if (!valid(channel)) return false;
  // A file the sound output would refuse is refused here too.
  if (!acceptAllFiles && !waveProblem(path).empty()) return false;
  ch_[channel] = Channel{};
  ch_[channel].wave = true;
  ch_[channel].path = path;
  ch_[channel].lengthMs = fileLengthMs(path);
  return true;
}

void MemoryMixer::play(int channel) {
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
  for (int c = 0; c < kChannelCount; ++c) ch_[c].status = 0;
  log.push_back("stopAll");
}

void MemoryMixer::freeAll() {
  for (auto& c : ch_) c = Channel{};
  log.push_back("freeAll");
}

void MemoryMixer::advance(double ms) {
  nowMs_ += ms;
}

}  // namespace rv
