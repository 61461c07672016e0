// The driver's call-outs: the queue and its playing step, the time call-out, the signal and
// station call-out rows and the call-out key. Clips are waves of the in-memory mixer named after
// their number ("k22.wav"), so the channel shows which clip it was given.
#include "sound/callouts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/memory/memory_mixer.h"
#include "state/channels.h"
#include "view/sound_presenter.h"

namespace rv {
namespace {

constexpr int kClipMs = 350;  // a clip started in one tick has ended four ticks later

// A mixer whose play fails while `failing` is set, as a lost sound device would.
class FailingMixer : public MemoryMixer {
 public:
  bool failing = false;
  void play(int channel) override {
    if (failing) throw std::runtime_error("the sound device was lost");
    MemoryMixer::play(channel);
  }
};

struct Callouts {
  DrivingState st;
  FailingMixer m;
  CalloutQueue queue{st};
  Cab cab() { return Cab{st, queue}; }

  Callouts() {
    // Clips 0 ... 29 of the call-out list have files, the rest of the 500 none.
    st.calloutWaves.assign(500, Mixer::kNoWave);
    for (int i = 0; i < 30; ++i) st.calloutWaves[i] = wave("k" + std::to_string(i));
    st.otherCalloutWaves = {Mixer::kNoWave, wave("o1"), wave("o2")};
    st.limitCalloutWaves = {Mixer::kNoWave, wave("l1"), wave("l2")};
    for (const char* f : {"", "l1.wav", "l2.wav"}) st.route.limitCalloutFiles.add(f);
    st.crossingQueue.fill(-1);
  }
  int wave(const std::string& name) {
    const int w = m.loadWave(name + ".wav");
    m.waves[w].lengthMs = kClipMs;
    st.sound.noteWave(w);
    return w;
  }
  // The clips waiting, head first, as the sound log names them.
  std::vector<std::string> queued() const {
    std::vector<std::string> out;
    for (const CalloutClip& c : st.calloutQueue) {
      if (c.filled()) out.push_back(calloutClipName(c));
    }
    return out;
  }
  // One tick of 100 ms: the mixer's clock moves on, then the playing step, between the sound
  // presenter's refresh and its applying the commands.
  void tick() {
    m.advance(100);
    refreshSoundDesk(st.sound, m);
    EXPECT_EQ(playCalloutQueue(cab()), std::nullopt);
    EXPECT_TRUE(presentSounds(st.sound, m).empty());
  }
  int channel() const { return calloutChannel(st); }
  // The clips the channel played, in order ("k22.wav" -> "22").
  std::vector<std::string> played() const {
    std::vector<std::string> out;
    std::string bound;
    for (const std::string& line : m.log) {
      if (line.rfind("bind " + std::to_string(channel()) + " ", 0) == 0) {
        const int w = std::stoi(line.substr(line.rfind(' ') + 1));
        bound = m.waves[w].path;
      } else if (line == "play " + std::to_string(channel())) {
        std::string name = bound.substr(0, bound.size() - 4);
        out.push_back(name[0] == 'k' ? name.substr(1) : name);
      }
    }
    return out;
  }
};

using Names = std::vector<std::string>;

TEST(CalloutQueue, ThirteenClipsQueuedInOneTickLoseTheThirteenthAndPlayOneAfterAnother) {
  Callouts c;
  for (int clip = 0; clip < 13; ++clip) c.queue.queueClip(clip);
  EXPECT_EQ(c.queued().size(), 12u);
  EXPECT_EQ(c.queued().back(), "11");
  for (int t = 0; t < 12 * 6; ++t) c.tick();
  EXPECT_EQ(c.played(), (Names{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
  EXPECT_TRUE(c.queued().empty());
}

TEST(CalloutQueue, TheHeadStaysWhilePlayingAndLeavesTheTickAfterItEnded) {
  Callouts c;
  c.queue.queueClip(22);
  c.queue.queueClip(4);
  c.tick();  // 22 starts
  EXPECT_EQ(c.played(), Names{"22"});
  EXPECT_EQ(c.queued(), (Names{"22", "4"}));
  EXPECT_EQ(c.st.calloutHeadStarted, 1);
  // 350 ms: it plays through the next three ticks and has ended at the fourth.
  for (int t = 0; t < 3; ++t) c.tick();
  EXPECT_EQ(c.queued(), (Names{"22", "4"}));
  c.tick();
  EXPECT_EQ(c.played(), (Names{"22", "4"}));
  EXPECT_EQ(c.queued(), Names{"4"});
  EXPECT_EQ(calloutClipName(c.st.calloutClipStarted), "4");
  EXPECT_EQ(c.st.calloutStarts, 2);
}

TEST(CalloutQueue, AClipWithoutFileIsSilentAndTheQueueMovesOnNextTick) {
  Callouts c;
  c.queue.queueClip(40);  // in the list, but no file was given
  c.queue.queueClip(3);
  c.tick();
  EXPECT_EQ(c.queued(), (Names{"40", "3"}));
  EXPECT_FALSE(c.m.hasWave(c.channel()));
  c.tick();
  EXPECT_EQ(c.played(), Names{"3"});
  // A number beyond the list is no clip at all.
  c.queue.queueClip(500);
  c.queue.queueClip(-1);
  EXPECT_EQ(c.queued(), Names{"3"});
}

TEST(CalloutQueue, WhileAClipIsBeingAddedThePlayingStepWaits) {
  Callouts c;
  c.queue.queueClip(5);
  c.st.calloutQueueBusy = 1;
  c.tick();
  EXPECT_TRUE(c.played().empty());
  c.st.calloutQueueBusy = 0;
  c.tick();
  EXPECT_EQ(c.played(), Names{"5"});
}

TEST(CalloutQueue, MutedClipsLeaveTheQueueOnePerTickWithoutSound) {
  Callouts c;
  c.st.options.optCallouts = 1;
  for (int clip : {0, 1, 2}) c.queue.queueClip(clip);
  std::vector<size_t> waiting;
  for (int t = 0; t < 4; ++t) {
    c.tick();
    waiting.push_back(c.queued().size());
  }
  // Each clip is given to the channel in one tick and gone in the next.
  EXPECT_EQ(waiting, (std::vector<size_t>{3, 2, 1, 0}));
  EXPECT_EQ(c.m.channel(c.channel()).plays, 0);
  EXPECT_EQ(c.st.calloutStarts, 0);
}

TEST(CalloutQueue, APlayingErrorKeepsTheHeadAndTriesAgain) {
  Callouts c;
  c.queue.queueClip(19);
  c.m.failing = true;
  c.m.advance(100);
  refreshSoundDesk(c.st.sound, c.m);
  EXPECT_EQ(playCalloutQueue(c.cab()), std::nullopt);  // asking for the clip does not fail
  const std::vector<SoundFailure> failures = presentSounds(c.st.sound, c.m);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].command.kind, SoundCommand::Play);
  EXPECT_EQ(failures[0].command.channel, c.channel());
  EXPECT_EQ(failures[0].message, "the sound device was lost");
  calloutRefused(c.st);  // what the session does with a failure on the call-out channel
  EXPECT_EQ(c.st.calloutHeadStarted, 0);
  EXPECT_EQ(c.queued(), Names{"19"});
  c.m.failing = false;
  c.tick();
  EXPECT_EQ(c.played(), Names{"19"});
}

TEST(queueTimeCallout, LateAndEarlyInTenSecondSteps) {
  struct Case {
    int64_t lateTicks;  // 1/30 s
    const char* clip;   // nullptr: nothing
  } cases[] = {
      {15 * 30, "6"}, {125 * 30, "17"}, {131 * 30, nullptr}, {-12 * 30, nullptr}, {-9 * 30, "18"},
      {0, "18"},      {300, "18"},      {-300, "18"},        {301, "6"},          {600, "6"},
      {601, "7"},     {3900, "17"},     {3901, nullptr},     {-301, nullptr},
  };
  for (const Case& k : cases) {
    Callouts c;
    c.st.clockTicks = 36000;
    queueTimeCallout(c.st, c.st.clockTicks - k.lateTicks);
    EXPECT_EQ(c.queued(), k.clip ? Names{k.clip} : Names{}) << k.lateTicks;
  }
}

// Signal row 3 in view with image `image`; its call-out id 0 (clip 22).
void signalInView(Callouts& c, int image) {
  c.st.signalInView = 3;
  c.st.signalShown.set(image);
  c.st.signalCalloutNow = 0;
  for (const char* f : {"s0.wav", "s1.wav"}) c.st.route.calloutClips.add(CalloutClipFile{0, f});
}

TEST(SignalCallouts, AModeOneRowRefusesTheStopAspectForAllLaterRows) {
  Callouts c;
  auto& rows = c.st.route.signalCallouts;
  rows.add({3, 2, 25, 0});
  rows.add({3, 2, 26, 1});
  rows.add({3, 2, 27, 0});
  rows.add({4, 2, 28, 0});  // another signal's row
  signalInView(c, 7);       // a stop image
  queueSignalCallouts(c.st, 2);
  EXPECT_EQ(c.queued(), Names{"25"});  // the rows before the refusing one have spoken

  Callouts p;
  p.st.route.signalCallouts = rows;
  signalInView(p, 4);  // proceed
  queueSignalCallouts(p.st, 2);
  EXPECT_EQ(p.queued(), (Names{"25", "26", "27"}));
}

TEST(SignalCallouts, KindsBeforeAndAfterTheSignalsOwnClipAndATimeValue) {
  Callouts c;
  auto& rows = c.st.route.signalCallouts;
  rows.add({3, 1, 2000, 0});  // kind 1 with a clock time: the time call-out, after
  rows.add({3, 0, 25, 0});    // kind 0: before
  rows.add({3, 1, 27, 0});    // kind 1 with a clip: after
  rows.add({3, 2, 26, 0});    // kind 2: after
  signalInView(c, 4);
  c.st.clockTicks = 2000 + 15 * 30;
  driverCallout(c.cab());
  // Before: 25; the signal's clip 22 and its aspect's clip 2; after: the rows in order.
  EXPECT_EQ(c.queued(), (Names{"25", "22", "2", "6", "27", "26"}));
}

TEST(DriverCallout, EnterTwiceInViewOfOneSignalCallsItOutTwice) {
  Callouts c;
  signalInView(c, 3);
  driverCallout(c.cab());
  driverCallout(c.cab());
  EXPECT_EQ(c.queued(), (Names{"22", "4", "22", "4"}));
}

TEST(DriverCallout, TheAspectClassOfEverySignalImage) {
  struct Case {
    std::vector<int> images;
    const char* clip;
  } cases[] = {
      {{1, 7, 10, 13, 17, 21, 26, 30}, "0"},
      {{18, 22}, "1"},
      {{4, 8, 11, 14, 19, 23, 27, 31}, "2"},
      {{5, 15, 24}, "3"},
      {{3, 6, 9, 12, 16, 20, 25, 28, 33}, "4"},
      {{2}, "5"},
      {{29, 34}, "21"},
      {{32, 0, 999}, nullptr},
  };
  for (const Case& k : cases) {
    for (int image : k.images) {
      Callouts c;
      c.st.signalShown.set(image);
      driverCallout(c.cab());
      EXPECT_EQ(c.queued(), k.clip ? Names{k.clip} : Names{}) << image;
    }
  }
}

TEST(DriverCallout, CabSignalImagesAreNotCalledOutWhenTheRouteHasSignalClips) {
  Callouts c;
  c.st.route.signalCallouts.add({3, 2, 26, 0});
  signalInView(c, 36);
  driverCallout(c.cab());
  EXPECT_TRUE(c.queued().empty());
  // Without "[KankoSound2]" lines the test never runs: the rows after the signal still speak.
  Callouts w;
  w.st.route.signalCallouts.add({3, 2, 26, 0});
  w.st.signalInView = 3;
  w.st.signalShown.set(36);
  driverCallout(w.cab());
  EXPECT_EQ(w.queued(), Names{"26"});
}

TEST(DriverCallout, ASignIsCalledOutOnceUntilASignBecomesActiveAgain) {
  Callouts c;
  signalInView(c, 3);
  c.st.signImageShown = 1;
  driverCallout(c.cab());
  EXPECT_EQ(c.queued(), Names{"sign 1"});
  // Pressed again at the same sign: the sign is not repeated, the signal beyond is called out.
  driverCallout(c.cab());
  EXPECT_EQ(c.queued(), (Names{"sign 1", "22", "4"}));
  c.st.lastCalloutId = -1;  // the next sign became active
  driverCallout(c.cab());
  EXPECT_EQ(c.queued().back(), "sign 1");
  // A sign without clip is not the key's case.
  Callouts n;
  n.st.signImageShown = 0;
  driverCallout(n.cab());
  EXPECT_TRUE(n.queued().empty());
}

TEST(DriverCallout, TheTimeSignCallsTheTimeOfTheTimeRowsInRange) {
  Callouts c;
  c.st.signImageShown = 900;
  c.st.route.timeEvents.add({100, 200, 30000});
  c.st.route.timeEvents.add({300, 400, 40000});
  c.st.videoFrame = 150;
  c.st.clockTicks = 30000 + 25 * 30;  // 25 s late
  driverCallout(c.cab());
  EXPECT_EQ(c.queued(), Names{"7"});
}

TEST(DriverCallout, LimitSignAheadAndEndOfLimit) {
  Callouts c;
  c.st.speedKmh = 50;
  c.st.limitSignImage = 1;
  c.st.limitSignBlink = 1;
  driverCallout(c.cab());
  driverCallout(c.cab());  // refused: the same limit
  EXPECT_EQ(c.queued(), Names{"limit 1"});
  // The end of the limit shows its own picture.
  c.st.limitSignBlink = 0;
  c.st.limitEndSign = 1;
  c.st.limitSignImage = 2;
  driverCallout(c.cab());
  EXPECT_EQ(c.queued(), (Names{"limit 1", "limit 2"}));
  // Standing, or with a sign beside the line, the limit is not the key's case.
  Callouts s;
  s.st.limitSignImage = 1;
  s.st.limitSignBlink = 1;
  s.st.speedKmh = 0.4;
  driverCallout(s.cab());
  EXPECT_TRUE(s.queued().empty());
}

TEST(DriverCallout, TheLevelCrossingAtTheHeadOfTheQueueLeavesIt) {
  Callouts c;
  c.st.speedKmh = 40;
  c.st.route.crossings.add({1, 25, 100, 200, 0});
  c.st.route.crossings.add({1, 26, 300, 400, 0});
  c.st.crossingQueue[0] = 0;
  c.st.crossingQueue[1] = 1;
  c.st.crossingShown = 0;
  // The warning lamp of a crossing waiting for a departure is lit: no call-out then.
  c.st.display.crossingWarning = true;
  driverCallout(c.cab());
  EXPECT_TRUE(c.queued().empty());
  c.st.display.crossingWarning = false;
  driverCallout(c.cab());
  EXPECT_EQ(c.queued(), Names{"25"});
  EXPECT_EQ(c.st.crossingQueue[0], 1);
  EXPECT_EQ(c.st.crossingShown, 0);
  driverCallout(c.cab());
  EXPECT_EQ(c.queued(), (Names{"25", "26"}));
  EXPECT_EQ(c.st.crossingQueue[0], -1);
  EXPECT_EQ(c.st.crossingShown, -1);
}

TEST(StationCallout, EventsChooseTheirRowsOfTheCurrentStation) {
  struct Case {
    int event;
    Names clips;
  } cases[] = {
      {0, {"8"}},         // kind 4: the clip
      {1, {"9"}},         // kind 0
      {2, {"6"}},         // kind 1: a clock time 15 s ago
      {3, {"22", "4"}},   // kind 2: 999, the call-out key (a signal showing proceed)
      {4, {"20", "18"}},  // kind 3: clip 20 first, then a time on the dot
      {5, {}},            // kind 5: a clock time 50 s ahead, too early to call
      {6, {}},            // no such event
  };
  for (const Case& k : cases) {
    Callouts c;
    signalInView(c, 3);
    c.st.currentStation = 2;
    c.st.clockTicks = 50000;
    auto& rows = c.st.route.stationCallouts;
    rows.add({2, 4, 8});
    rows.add({2, 0, 9});
    rows.add({2, 1, 50000 - 15 * 30});
    rows.add({2, 2, 999});
    rows.add({2, 3, 50000});
    rows.add({2, 5, 50000 + 50 * 30});
    rows.add({1, 0, 10});  // another station's row
    c.queue.stationEvent(k.event);
    EXPECT_EQ(c.queued(), k.clips) << k.event;
  }
}

TEST(StationCallout, EventFourWithoutRowsSaysNothingNotEvenTheDeparture) {
  Callouts c;
  c.queue.stationEvent(4);
  EXPECT_TRUE(c.queued().empty());
  // With rows of other stations only, the departure clip is still called.
  c.st.route.stationCallouts.add({5, 3, 7});
  c.queue.stationEvent(4);
  EXPECT_EQ(c.queued(), Names{"20"});
}

}  // namespace
}  // namespace rv
