#include "platform/memory/memory_mixer.h"

#include <filesystem>

#include "platform/file_resolve.h"

namespace rv {

bool MemoryMixer::load(int channel, const std::string& path) {
  if (!valid(channel)) return false;
  if (!acceptAllFiles && !dataFileExists(path)) return false;
  ch_[channel] = Channel{};
  ch_[channel].wave = true;
  ch_[channel].path = path;
  return true;
}

void MemoryMixer::play(int channel) {
  if (!hasWave(channel)) return;
  ch_[channel].status = kPlaying;
  ch_[channel].playedMs = 0;
  ++ch_[channel].plays;
  log.push_back("play " + std::to_string(channel));
}

void MemoryMixer::loopPlay(int channel) {
  if (!hasWave(channel)) return;
  ch_[channel].status = kPlaying | kLooping;
  ch_[channel].playedMs = 0;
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
  for (auto& c : ch_) {
    if (c.status == kPlaying && c.lengthMs > 0) {
      c.playedMs += ms;
      if (c.playedMs >= c.lengthMs) c.status = 0;
    }
  }
}

}  // namespace rv
