// The call-outs in a session: the Enter key queues, the tick plays; a playing error shows its two
// message boxes; the first power notch after a station stop and the door closing raise their
// station events.
#include <gtest/gtest.h>

#include <stdexcept>

#include "controls/keyboard.h"
#include "dynamics/handles.h"
#include "session_fixture.h"
#include "sound/callouts.h"
#include "state/channels.h"

namespace rv {
namespace {

// Fails to play on one channel, as a lost sound device would.
class FailingMixer : public MemoryMixer {
 public:
  int failingChannel = -1;  // none
  void play(int channel) override {
    if (channel >= 0 && channel == failingChannel)
      throw std::runtime_error("the sound device was lost");
    MemoryMixer::play(channel);
  }
};

struct CalloutSession {
  RecordingUi ui;
  FailingMixer mixer;
  MemoryStore store;
  MemoryPictureLoader pictures;
  NullVideoSource video;
  DefaultRandom random{1};
  DrivingSession session{Ports{ui, mixer, store, pictures, video, random}};
  DrivingState& st = session.st;
  CalloutSession() {
    st.calloutWaves.assign(500, Mixer::kNoWave);
    for (int i = 0; i < 25; ++i) {
      st.calloutWaves[i] = mixer.loadWave("k" + std::to_string(i) + ".wav");
      mixer.waves.back().lengthMs = 800;
    }
    st.veh.powerNotchCount = 4;
    st.veh.brakeNotchCount = 8;
    st.crossingQueue.fill(-1);
  }
  std::vector<std::string> queued() const {
    std::vector<std::string> out;
    for (const CalloutClip& c : st.calloutQueue) {
      if (c.filled()) out.push_back(calloutClipName(c));
    }
    return out;
  }
  const MemoryMixer::Channel& calloutChannel() { return mixer.channel(rv::calloutChannel(st)); }
};

using Names = std::vector<std::string>;

TEST(CalloutSession, EnterQueuesTheSignalsCalloutAndTheTickPlaysIt) {
  CalloutSession f;
  f.st.signalShown.set(4);  // a signal showing caution, no signal clips on this route
  handleKeyDown(f.session, Key::Enter, false);
  EXPECT_EQ(f.queued(), Names{"2"});
  f.session.runTick();
  EXPECT_EQ(f.calloutChannel().path, "k2.wav");
  EXPECT_EQ(f.calloutChannel().status, Mixer::kPlaying);
  EXPECT_TRUE(f.ui.messages.empty());
}

TEST(CalloutSession, APlayingErrorShowsTwoMessagesAndTheClipIsTriedAgain) {
  CalloutSession f;
  f.mixer.failingChannel = calloutChannel(f.st);
  f.session.callouts().queueClip(19);
  f.session.runTick();
  EXPECT_EQ(f.ui.messages, (Names{"喚呼の再生エラー", "the sound device was lost"}));
  EXPECT_EQ(f.queued(), Names{"19"});
  f.mixer.failingChannel = -1;
  f.session.runTick();
  EXPECT_EQ(f.calloutChannel().plays, 1);
}

TEST(CalloutSession, TheFirstPowerNotchAfterAStationStopCallsTheDeparture) {
  CalloutSession f;
  f.st.route.stationCallouts.add({0, 3, 7});
  f.st.brakeHandle = 0;
  f.st.stoppedAtStation = 1;
  f.st.doorsNotClosed = 1;  // the doors are still open: not yet
  powerStep(f.session);
  EXPECT_TRUE(f.queued().empty());
  f.st.doorsNotClosed = 0;
  powerStep(f.session);
  EXPECT_EQ(f.queued(), (Names{"20", "7"}));
  EXPECT_EQ(f.st.stoppedAtStation, 0);
  powerStep(f.session);  // the next notch says nothing
  EXPECT_EQ(f.queued().size(), 2u);
}

TEST(CalloutSession, TheDoorsClosingQueueTheirClipBeforeTheEventsRows) {
  CalloutSession f;
  f.st.route.stationCallouts.add({0, 2, 5});
  f.st.doorsNotClosed = 1;  // closing: the pilot lamp is dark and no door sound plays
  f.st.display.setLamp(PanelLamp::Door, false);
  f.session.runTick();  // the doors count as closed
  EXPECT_EQ(f.st.doorsNotClosed, 0);
  ASSERT_GE(f.queued().size(), 1u);
  EXPECT_EQ(f.calloutChannel().path, "k19.wav");
  EXPECT_EQ(f.queued(), (Names{"19", "5"}));
  EXPECT_TRUE(f.ui.messages.empty());
}

}  // namespace
}  // namespace rv
