/*
 * Carries the sound desk's queued commands out on the mixer, then copies the mixer's channel
 * states back into the desk. presentSounds takes the whole queue first, applies each command
 * through apply, and records a failure for any command that throws without stopping the rest. Both
 * presentSounds and refreshSoundDesk finish by reading every channel's wave, status, volume, pan
 * and rate into the desk.
 */
#include "view/sound_presenter.h"

#include <array>
#include <exception>
#include <utility>

namespace rv {

// Channel numbers, wave ids and status and volume values pass between desk and mixer unconverted,
// so each pair must be equal.
static_assert(SoundDesk::kChannelCount == Mixer::kChannelCount);
static_assert(SoundDesk::kNoWave == Mixer::kNoWave);
static_assert(SoundDesk::kPlaying == Mixer::kPlaying && SoundDesk::kLooping == Mixer::kLooping);
static_assert(SoundDesk::kSilent == Mixer::kSilent && SoundDesk::kFull == Mixer::kFull);

namespace {

void apply(const SoundCommand& c, Mixer& m) {
  const int ch = c.channel;
  switch (c.kind) {
    case SoundCommand::Play:
      m.play(ch);
      break;
    case SoundCommand::Loop:
      m.loopPlay(ch);
      break;
    case SoundCommand::Restart:
      startSound(m, ch);
      break;
    case SoundCommand::Stop:
      m.stop(ch);
      break;
    case SoundCommand::Volume:
      m.setVolume(ch, c.value);
      break;
    case SoundCommand::Pan:
      m.setPan(ch, c.value);
      break;
    case SoundCommand::Rate:
      m.setFreqRate(ch, c.ratio);
      break;
    // For Bind, value holds a wave id, not a volume.
    case SoundCommand::Bind:
      m.bindWave(ch, c.value);
      break;
    case SoundCommand::LoadPlay:
    case SoundCommand::LoadLoop:
      // A file that does not load leaves the channel as it was, and nothing plays.
      if (m.load(ch, c.path)) {
        if (c.kind == SoundCommand::LoadPlay) {
          m.play(ch);
        } else {
          m.loopPlay(ch);
        }
      }
      break;
  }
}

}  // namespace

std::vector<SoundFailure> presentSounds(SoundDesk& desk, Mixer& mixer) {
  std::vector<SoundFailure> failures;
  // Taken out first: a message box shown for a failure may present again.
  const std::vector<SoundCommand> commands = desk.takeCommands();
  for (const SoundCommand& c : commands) {
    try {
      apply(c, mixer);
    } catch (const std::exception& e) {
      failures.push_back({c, e.what()});
    } catch (...) {
      failures.push_back({c, "不明なエラーが発生しました"});
    }
  }
  // Runs after every command, failed ones included, so the desk matches what the mixer really
  // holds.
  refreshSoundDesk(desk, mixer);
  return failures;
}

void refreshSoundDesk(SoundDesk& desk, Mixer& mixer) {
  std::array<Mixer::ChannelState, Mixer::kChannelCount> seen;
  mixer.readChannels(seen.data());
  for (int ch = 0; ch < Mixer::kChannelCount; ++ch) {
    const Mixer::ChannelState& c = seen[ch];
    desk.setChannel(ch, {c.wave, c.status, c.set.volume, c.set.pan, c.set.ratio});
  }
}

void refreshEndedSounds(SoundDesk& desk, Mixer& mixer) {
  desk.rereadPlayingOnce([&mixer](int ch) { return mixer.status(ch); });
}

}  // namespace rv
