/*
 * Each command records a SoundCommand for the presenter, then changes the desk's own copy of the
 * channel the way the mixer would, so a later rule in the same batch reads the result. An
 * out-of-range channel records nothing. A channel without a wave still records its command, but
 * its copy stays unchanged.
 */
#include "state/sound_desk.h"

#include <algorithm>

namespace rv {

const SoundDesk::Channel SoundDesk::kNoChannel{};

void SoundDesk::play(int ch) {
  if (!valid(ch)) return;
  ask(SoundCommand::Play, ch);
  if (ch_[ch].wave) ch_[ch].status = kPlaying;
}

void SoundDesk::loopPlay(int ch) {
  if (!valid(ch)) return;
  ask(SoundCommand::Loop, ch);
  if (ch_[ch].wave) ch_[ch].status = kPlaying | kLooping;
}

void SoundDesk::restart(int ch) {
  if (!valid(ch)) return;
  ask(SoundCommand::Restart, ch);
  if (ch_[ch].wave) ch_[ch].status = kPlaying;
}

void SoundDesk::stop(int ch) {
  if (!valid(ch)) return;
  ask(SoundCommand::Stop, ch);
  if (ch_[ch].wave) ch_[ch].status = 0;
}

void SoundDesk::setVolume(int ch, int hundredthsDb) {
  if (!valid(ch)) return;
  ask(SoundCommand::Volume, ch, hundredthsDb);
  if (ch_[ch].wave) ch_[ch].volume = std::clamp(hundredthsDb, kSilent, kFull);
}

void SoundDesk::setPan(int ch, int pan) {
  if (!valid(ch)) return;
  ask(SoundCommand::Pan, ch, pan);
  if (ch_[ch].wave) ch_[ch].pan = std::clamp(pan, -kPanLimit, kPanLimit);
}

void SoundDesk::setFreqRate(int ch, double ratio) {
  if (!valid(ch)) return;
  ask(SoundCommand::Rate, ch, 0, ratio);
  if (ch_[ch].wave) ch_[ch].ratio = validRatio(ratio);
}

void SoundDesk::bindWave(int ch, int wave) {
  if (!valid(ch)) return;
  ask(SoundCommand::Bind, ch, wave);
  // Even a failed bind clears the status, while volume, pan and ratio stay as they were.
  ch_[ch].wave = knownWave(wave);
  ch_[ch].status = 0;
}

void SoundDesk::loadAndPlay(int ch, const std::string& path, bool looping) {
  if (!valid(ch)) return;
  ask(looping ? SoundCommand::LoadLoop : SoundCommand::LoadPlay, ch, 0, 0, path);
  // Settings go back to the defaults, and the wave counts as loaded until the presenter's refresh
  // says otherwise.
  ch_[ch] = Channel{};
  ch_[ch].wave = true;
  ch_[ch].status = looping ? kPlaying | kLooping : kPlaying;
}

void SoundDesk::noteWave(int wave) {
  if (wave == kNoWave || knownWave(wave)) return;
  // Inserting at upper_bound keeps waves_ sorted for knownWave's binary_search, and the check
  // above skips duplicates.
  waves_.insert(std::upper_bound(waves_.begin(), waves_.end(), wave), wave);
}

bool SoundDesk::knownWave(int wave) const {
  return wave != kNoWave && std::binary_search(waves_.begin(), waves_.end(), wave);
}

std::vector<SoundCommand> SoundDesk::takeCommands() {
  // Swapping empties commands_, so the next batch starts fresh.
  std::vector<SoundCommand> taken;
  taken.swap(commands_);
  return taken;
}

}  // namespace rv
