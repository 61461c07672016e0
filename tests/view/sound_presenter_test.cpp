// The sound presenter: the desk's commands reach the mixer in the order asked, and the desk then
// reads every channel as the mixer reports it.
#include "view/sound_presenter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/memory/memory_mixer.h"

namespace rv {
namespace {

using Log = std::vector<std::string>;

TEST(SoundPresenter, AppliesTheCommandsInTheOrderAskedAndClearsThem) {
  MemoryMixer m;
  m.load(1, "a.wav");
  m.load(2, "b.wav");
  const int wave = m.loadWave("c.wav");
  SoundDesk d;
  d.noteWave(wave);
  refreshSoundDesk(d, m);
  m.log.clear();

  d.restart(1);
  d.loopPlay(2);
  d.setVolume(2, -300);
  d.setPan(2, 1500);
  d.setFreqRate(2, 1.25);
  d.bindWave(3, wave);
  d.play(3);
  d.stop(1);
  d.loadAndPlay(4, "d.wav", true);
  EXPECT_TRUE(presentSounds(d, m).empty());

  // The in-memory mixer logs starts, stops and binds; the load of channel 4 shows as its loop.
  EXPECT_EQ(m.log, (Log{"stop 1", "play 1", "loop 2", "bind 3 0", "play 3", "stop 1", "loop 4"}));
  EXPECT_EQ(m.channel(2).volume, -300);
  EXPECT_EQ(m.channel(2).pan, 1500);
  EXPECT_DOUBLE_EQ(m.channel(2).freq, 1.25);
  EXPECT_EQ(m.channel(4).path, "d.wav");
  EXPECT_TRUE(d.commands().empty());
  // Nothing is applied twice.
  EXPECT_TRUE(presentSounds(d, m).empty());
  EXPECT_EQ(m.log.size(), 7u);
}

TEST(SoundPresenter, TheDeskThenReadsTheChannelsAsTheMixerHasThem) {
  MemoryMixer m;
  m.load(1, "a.wav");
  m.channel(1).lengthMs = 200;
  m.load(5, "b.wav");
  m.acceptAllFiles = false;  // the file below is not there
  SoundDesk d;
  refreshSoundDesk(d, m);
  d.play(1);
  d.loopPlay(5);
  d.loadAndPlay(6, "missing.wav", false);
  EXPECT_TRUE(d.hasWave(6));  // until the mixer has been asked
  EXPECT_TRUE(presentSounds(d, m).empty());
  EXPECT_EQ(d.status(1), SoundDesk::kPlaying);
  EXPECT_FALSE(d.hasWave(6));  // the load failed: no wave, nothing plays
  EXPECT_EQ(d.status(6), 0);
  // A sound played once that has ended reads as stopped from the next refresh on, a loop as
  // playing.
  m.advance(250);
  EXPECT_EQ(d.status(1), SoundDesk::kPlaying);
  EXPECT_TRUE(presentSounds(d, m).empty());
  EXPECT_EQ(d.status(1), 0);
  EXPECT_EQ(d.status(5), SoundDesk::kPlaying | SoundDesk::kLooping);
  // Changes made on the mixer behind the desk's back are read too.
  m.setVolume(5, -2000);
  refreshSoundDesk(d, m);
  EXPECT_EQ(d.volume(5), -2000);
}

TEST(SoundPresenter, BetweenBatchesOnlyTheSoundsPlayedOnceAreReadAgain) {
  MemoryMixer m;
  for (int ch : {1, 2, 3}) {
    m.load(ch, "a.wav");
    m.channel(ch).lengthMs = 100;
  }
  SoundDesk d;
  refreshSoundDesk(d, m);
  d.play(1);
  d.loopPlay(2);
  EXPECT_TRUE(presentSounds(d, m).empty());
  m.advance(150);
  refreshEndedSounds(d, m);
  EXPECT_EQ(d.status(1), 0);  // ended
  EXPECT_EQ(d.status(2), SoundDesk::kPlaying | SoundDesk::kLooping);
  // A channel changes by itself in no other way; what is done to the mixer directly needs the
  // full refresh.
  m.loopPlay(3);
  refreshEndedSounds(d, m);
  EXPECT_EQ(d.status(3), 0);
  refreshSoundDesk(d, m);
  EXPECT_EQ(d.status(3), SoundDesk::kPlaying | SoundDesk::kLooping);
}

// Fails on one channel, as a lost sound device would.
class FailingMixer : public MemoryMixer {
 public:
  int failing = -1;
  void play(int channel) override {
    if (channel == failing) throw std::runtime_error("the sound device was lost");
    MemoryMixer::play(channel);
  }
};

TEST(SoundPresenter, ACommandTheMixerFailsOnIsReportedAndTheRestAreApplied) {
  FailingMixer m;
  m.load(1, "a.wav");
  m.load(2, "b.wav");
  m.failing = 1;
  SoundDesk d;
  refreshSoundDesk(d, m);
  d.play(1);
  d.loopPlay(2);
  const std::vector<SoundFailure> failures = presentSounds(d, m);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].command.kind, SoundCommand::Play);
  EXPECT_EQ(failures[0].command.channel, 1);
  EXPECT_EQ(failures[0].message, "the sound device was lost");
  EXPECT_EQ(d.status(1), 0);  // as the mixer has it
  EXPECT_EQ(d.status(2), SoundDesk::kPlaying | SoundDesk::kLooping);
}

}  // namespace
}  // namespace rv
