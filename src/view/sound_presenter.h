// The sound presenter: carries out on the mixer what the rules asked of the sound desk, and tells
// the desk what the mixer then reports. The session runs it after every tick, idle pass and input
// handler, and before the tick and the idle pass, so that the rules read the channels as they
// are and every command reaches the mixer within the batch that asked for it.
#pragma once

#include <string>
#include <vector>

#include "platform/mixer.h"
#include "state/sound_desk.h"

namespace rv {

// A command the mixer failed on (it threw; the mixer's contract has no such failure, but a lost
// sound device may), with the mixer's message.
struct SoundFailure {
  SoundCommand command;
  std::string message;
};

// Applies the desk's commands to the mixer in the order asked and clears them, then refreshes the
// desk. A command the mixer fails on is reported and the rest are applied all the same.
std::vector<SoundFailure> presentSounds(SoundDesk& desk, Mixer& mixer);

// Reads every channel's wave, status and settings from the mixer into the desk (a sound played
// once that has ended reads as stopped from then on).
void refreshSoundDesk(SoundDesk& desk, Mixer& mixer);

// Reads again only the channels the desk knows as playing once. Between two batches a channel
// changes by itself only when a sound played once ends (platform/mixer.h), so after a full
// refresh and the commands since, this brings the desk up to date at a fraction of the cost;
// whatever calls the mixer directly (loading, pause, shutdown) refreshes every channel after it.
void refreshEndedSounds(SoundDesk& desk, Mixer& mixer);

}  // namespace rv
