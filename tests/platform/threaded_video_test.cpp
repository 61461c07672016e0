#include "platform/threaded_video.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace rv {
namespace {

using namespace std::chrono_literals;

// A decoder whose pictures carry their frame number, with a key frame every 100 frames. It logs
// every call with the thread it ran on; frames can be held (their decode waits until released
// or interrupted) or made to fail.
class ScriptedDecoder : public VideoSource {
 public:
  struct Call {
    enum Kind { Decode, Keep } kind;
    int frame;
    std::thread::id thread;
  };

  VideoOpenResult open(const std::string& path) override {
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = path;
    position_ = -1;
    return VideoOpenResult::Ok;
  }
  void close() override {
    std::lock_guard<std::mutex> lock(mutex_);
    path_.clear();
  }
  bool isOpen() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return !path_.empty();
  }
  int length() const override { return isOpen() ? 1000 : 0; }
  bool decodeFrame(int n, FrameBuffer& out) override {
    if (!work(Call::Decode, n)) return false;
    out.width = out.height = 1;
    out.stride = 4;
    out.pixels = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 0, 255};
    out.number = n;
    out.version = newFrameVersion();
    return true;
  }
  bool keepFrame(int n) override { return work(Call::Keep, n); }
  int keyFrameAtOrBefore(int n) const override { return n - n % 100; }
  int decodePosition() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return position_;
  }
  void setInterruptFlag(const std::atomic<bool>* flag) override { interrupt_ = flag; }
  void setOutputSize(int width, int height) override {
    std::lock_guard<std::mutex> lock(mutex_);
    outputWidth_ = width;
    outputHeight_ = height;
  }
  int outputWidth() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outputWidth_;
  }

  void hold(int frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.insert(frame);
  }
  void release(int frame) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_.erase(frame);
    }
    changed_.notify_all();
  }
  void fail(int frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    failing_.insert(frame);
  }
  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  int count(Call::Kind kind, int frame) const {
    int k = 0;
    for (const Call& c : calls()) k += c.kind == kind && c.frame == frame;
    return k;
  }
  // Calls that have returned successfully.
  int finished(Call::Kind kind, int frame) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int k = 0;
    for (const Call& c : finished_) k += c.kind == kind && c.frame == frame;
    return k;
  }
  // Waits (at most five seconds) until the calls satisfy `done`.
  bool waitFor(const std::function<bool()>& done) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] {
      lock.unlock();
      const bool d = done();
      lock.lock();
      return d;
    });
  }

 private:
  bool work(Call::Kind kind, int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    calls_.push_back({kind, n, std::this_thread::get_id()});
    changed_.notify_all();
    while (held_.count(n)) {
      if (interrupt_ && interrupt_->load()) return false;
      changed_.wait_for(lock, 1ms);
    }
    const bool ok = !path_.empty() && n >= 0 && n < 1000 && !failing_.count(n);
    if (ok) finished_.push_back(calls_.back());
    if (ok && kind == Call::Decode) position_ = n;
    changed_.notify_all();
    return ok;
  }

  int outputWidth_ = 0, outputHeight_ = 0;
  int position_ = -1;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string path_;
  std::set<int> held_, failing_;
  std::vector<Call> calls_, finished_;
  const std::atomic<bool>* interrupt_ = nullptr;
};

// The source with its two scripted decoders: the one that follows the train and the one that
// keeps the frames jumps land on.
struct Threaded {
  ScriptedDecoder* decoder = nullptr;
  ScriptedDecoder* jumper = nullptr;
  ThreadedVideoSource source;
  FrameBuffer shown;
  explicit Threaded(ThreadedVideoSource::Waiting waiting)
      : source(
            [this]() -> std::unique_ptr<VideoSource> {
              auto made = std::make_unique<ScriptedDecoder>();
              (decoder ? jumper : decoder) = made.get();
              return made;
            },
            waiting) {
    source.open("route.avi");
  }
  // Polls until `done` holds (at most five seconds).
  bool until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  // Takes the frame of a seek in flight when it has become ready.
  bool deliverWithin5s() {
    return until([&] { return source.deliver(shown); });
  }
};

constexpr auto kEveryFrame = ThreadedVideoSource::Waiting::EveryFrame;
constexpr auto kShortDecodes = ThreadedVideoSource::Waiting::ShortDecodes;

TEST(ThreadedVideo, EveryFrameModeShowsEachFrameAskedFor) {
  Threaded t(kEveryFrame);
  // Long seeks and single steps alike: the pass always gets its own frame.
  for (int n : {550, 551, 10, 999, 998, 0}) {
    SCOPED_TRACE("frame " + std::to_string(n));
    EXPECT_EQ(t.source.showFrame(n, 1, t.shown), FrameStatus::Shown);
    EXPECT_EQ(t.shown.number, n);
  }
  // Frames outside the video are refused and leave the picture alone.
  EXPECT_EQ(t.source.showFrame(1000, 1, t.shown), FrameStatus::Refused);
  EXPECT_EQ(t.source.showFrame(-1, 1, t.shown), FrameStatus::Refused);
  EXPECT_EQ(t.shown.number, 0);
  // Every decode ran on the decoder thread.
  for (const auto& c : t.decoder->calls()) EXPECT_NE(c.thread, std::this_thread::get_id());
}

TEST(ThreadedVideo, ASeekStaysInFlightWhileTheLastFrameStaysUp) {
  Threaded t(kShortDecodes);
  ASSERT_EQ(t.source.showFrame(120, 0, t.shown), FrameStatus::Pending);  // 21 pictures away
  ASSERT_TRUE(t.deliverWithin5s());
  EXPECT_EQ(t.shown.number, 120);

  // A jump to frame 550, 51 pictures from its key frame, is held in the decoder.
  t.decoder->hold(550);
  EXPECT_EQ(t.source.showFrame(550, 0, t.shown), FrameStatus::Pending);
  EXPECT_EQ(t.shown.number, 120);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(t.source.deliver(t.shown));
  EXPECT_EQ(t.shown.number, 120);
  t.decoder->release(550);
  ASSERT_TRUE(t.deliverWithin5s());
  EXPECT_EQ(t.shown.number, 550);
  // Nothing more to hand over.
  EXPECT_FALSE(t.source.deliver(t.shown));
}

TEST(ThreadedVideo, AFrameAFewDecodesAwayIsWaitedForNeverAnOlderOneShown) {
  Threaded t(kShortDecodes);
  ASSERT_EQ(t.source.showFrame(300, 0, t.shown), FrameStatus::Shown);  // a key frame: one picture
  ASSERT_TRUE(
      t.decoder->waitFor([&] { return t.decoder->count(ScriptedDecoder::Call::Decode, 304); }));
  // Frame 307 is three pictures on from where the decoder stands; its decode takes a while.
  t.decoder->hold(307);
  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    t.decoder->release(307);
  });
  EXPECT_EQ(t.source.showFrame(307, 0, t.shown), FrameStatus::Shown);
  EXPECT_EQ(t.shown.number, 307);
  releaser.join();
}

struct Ahead {
  const char* what;
  int from;
  double framesPerPass;
  std::vector<int> decodedNext;
};
void PrintTo(const Ahead& a, std::ostream* os) {
  *os << a.what;
}

class DecodingAhead : public ::testing::TestWithParam<Ahead> {};

TEST_P(DecodingAhead, DecodesTheFramesTheTrainReachesNext) {
  const Ahead& a = GetParam();
  Threaded t(kShortDecodes);
  ASSERT_EQ(t.source.showFrame(a.from, a.framesPerPass, t.shown), FrameStatus::Shown);
  ASSERT_TRUE(t.until([&] {
    const std::vector<int> ready = t.source.readyFrames();
    return std::is_permutation(ready.begin(), ready.end(), a.decodedNext.begin(),
                               a.decodedNext.end());
  }));
  // Ready before they are asked for: the decoder may not even be reached now.
  for (int f : a.decodedNext) t.decoder->hold(f);
  for (int f : a.decodedNext) {
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_EQ(t.source.showFrame(f, a.framesPerPass, t.shown), FrameStatus::Shown);
    EXPECT_EQ(t.shown.number, f);
    EXPECT_EQ(t.decoder->count(ScriptedDecoder::Call::Decode, f), 1);
  }
  for (int f : a.decodedNext) t.decoder->release(f);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, DecodingAhead,
    ::testing::Values(Ahead{"standing", 200, 0, {201, 202, 203, 204}},
                      Ahead{"at_the_film_speed", 200, 0.5, {201, 202, 203, 204}},
                      Ahead{"backwards", 300, -1, {299, 298, 297, 296}},
                      Ahead{"three_frames_a_pass", 200, 3, {203, 206, 209, 212}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ThreadedVideo, FramesAJumpLandsOnAreKeptBeforehandByTheOtherDecoder) {
  Threaded t(kShortDecodes);
  // The train stands at frame 120.
  ASSERT_EQ(t.source.showFrame(120, 0, t.shown), FrameStatus::Pending);
  ASSERT_TRUE(t.deliverWithin5s());
  t.source.expectFrames({750, 250, 1200, -3, 250});
  ASSERT_TRUE(t.until([&] { return t.source.keeps(750) && t.source.keeps(250); }));
  // Frames outside the video are not asked for; each frame once, and only of the other
  // decoder: the one that follows the train keeps its place.
  for (const auto& c : t.jumper->calls()) EXPECT_TRUE(c.frame == 750 || c.frame == 250);
  EXPECT_EQ(t.jumper->count(ScriptedDecoder::Call::Keep, 250), 1);
  for (const auto& c : t.decoder->calls()) EXPECT_LT(c.frame, 130);
  // The jump shows its frame at once: the other decoder only converts the kept picture.
  EXPECT_EQ(t.source.showFrame(750, 0, t.shown), FrameStatus::Shown);
  EXPECT_EQ(t.shown.number, 750);
  EXPECT_EQ(t.jumper->count(ScriptedDecoder::Call::Decode, 750), 1);
  // The frames after it come from the following decoder.
  ASSERT_TRUE(
      t.decoder->waitFor([&] { return t.decoder->count(ScriptedDecoder::Call::Decode, 751); }));

  // A side video and the route video again: the kept frames are still there, and none are
  // kept of the side video.
  t.source.open("side.avi");
  std::this_thread::sleep_for(20ms);
  t.source.open("route.avi");
  EXPECT_TRUE(t.source.keeps(250));
  EXPECT_EQ(t.source.showFrame(250, 0, t.shown), FrameStatus::Shown);
  EXPECT_EQ(t.shown.number, 250);
  EXPECT_EQ(t.jumper->count(ScriptedDecoder::Call::Keep, 250), 1);
}

TEST(ThreadedVideo, TheStartFrameIsReadyBeforeTheFirstPass) {
  Threaded t(kShortDecodes);
  // The run starts at frame 350, 51 pictures from its key frame.
  t.source.expectFrames({350, 750});
  ASSERT_TRUE(t.until([&] { return t.source.readyFrames() == std::vector<int>{350}; }));
  EXPECT_EQ(t.source.showFrame(350, 0, t.shown), FrameStatus::Shown);
  EXPECT_EQ(t.shown.number, 350);
  // Decoded once, by the decoder that follows the train from there.
  EXPECT_EQ(t.decoder->count(ScriptedDecoder::Call::Decode, 350), 1);
  EXPECT_EQ(t.jumper->count(ScriptedDecoder::Call::Decode, 350), 0);
}

TEST(ThreadedVideo, OpeningTheOpenFileAgainKeepsWhatWasDecoded) {
  // The start frame decoded while the run was being chosen; the run opens the same file. (The
  // other decoder, keeping the frame for a jump back to the start, is held: the frame must come
  // from what the following decoder did.)
  Threaded t(kShortDecodes);
  t.jumper->hold(350);
  t.source.expectFrames({350});
  ASSERT_TRUE(t.until([&] { return t.source.readyFrames() == std::vector<int>{350}; }));
  EXPECT_EQ(t.source.open("route.avi"), VideoOpenResult::Ok);
  t.source.expectFrames({350, 750});
  EXPECT_EQ(t.source.showFrame(350, 0, t.shown), FrameStatus::Shown);
  EXPECT_EQ(t.shown.number, 350);
  EXPECT_EQ(t.decoder->count(ScriptedDecoder::Call::Decode, 350), 1);
  t.jumper->release(350);
  // Another file is opened afresh, and so is the first one after it.
  EXPECT_EQ(t.source.open("side.avi"), VideoOpenResult::Ok);
  EXPECT_EQ(t.source.open("route.avi"), VideoOpenResult::Ok);
  EXPECT_TRUE(t.source.readyFrames().empty());
}

TEST(ThreadedVideo, NothingIsKeptBeforeTheRunShowsItsFirstFrame) {
  Threaded t(kShortDecodes);
  // While the run loads, only its start frame is decoded.
  t.source.expectFrames({350, 750});
  ASSERT_TRUE(t.until([&] { return t.source.readyFrames() == std::vector<int>{350}; }));
  std::this_thread::sleep_for(30ms);
  EXPECT_TRUE(t.jumper->calls().empty());
  // Shown, and the train standing, the frames for jumps are kept.
  EXPECT_EQ(t.source.showFrame(350, 0, t.shown), FrameStatus::Shown);
  EXPECT_TRUE(t.until([&] { return t.source.keeps(750) && t.source.keeps(350); }));
}

TEST(ThreadedVideo, NothingIsKeptWhileTheTrainMoves) {
  Threaded t(kShortDecodes);
  ASSERT_EQ(t.source.showFrame(100, 1, t.shown), FrameStatus::Shown);
  t.source.expectFrames({750});
  for (int f = 101; f < 130; ++f) {
    ASSERT_EQ(t.source.showFrame(f, 1, t.shown), FrameStatus::Shown);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(t.jumper->calls().empty());
  // Standing, the frame is kept.
  ASSERT_EQ(t.source.showFrame(130, 0, t.shown), FrameStatus::Shown);
  EXPECT_TRUE(t.until([&] { return t.source.keeps(750); }));
}

TEST(ThreadedVideo, ANewOutputSizeWaitsForNoDecodeAndKeepsTheJumpFrames) {
  Threaded t(kShortDecodes);
  ASSERT_EQ(t.source.showFrame(300, 0, t.shown), FrameStatus::Shown);  // standing at frame 300
  t.jumper->hold(750);
  t.source.expectFrames({750});
  ASSERT_TRUE(t.jumper->waitFor([&] { return t.jumper->count(ScriptedDecoder::Call::Keep, 750); }));
  // The window was made larger while the frame is being kept: the caller goes on at once.
  const auto before = std::chrono::steady_clock::now();
  t.source.setOutputSize(1440, 810);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  t.jumper->release(750);
  ASSERT_TRUE(t.until([&] { return t.source.keeps(750); }));
  // Both decoders hear of the size before their next decode; the kept frame was not decoded
  // again.
  EXPECT_EQ(t.source.showFrame(750, 0, t.shown), FrameStatus::Shown);
  EXPECT_EQ(t.shown.number, 750);
  EXPECT_EQ(t.jumper->outputWidth(), 1440);
  EXPECT_EQ(t.decoder->outputWidth(), 1440);
  EXPECT_EQ(t.jumper->count(ScriptedDecoder::Call::Keep, 750), 1);
}

TEST(ThreadedVideo, AFrameThatCannotBeDecodedIsRefusedOnce) {
  Threaded t(kShortDecodes);
  t.decoder->fail(42);
  EXPECT_EQ(t.source.showFrame(42, 0, t.shown), FrameStatus::Pending);
  ASSERT_TRUE(
      t.decoder->waitFor([&] { return t.decoder->count(ScriptedDecoder::Call::Decode, 42); }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(t.source.showFrame(42, 0, t.shown), FrameStatus::Refused);
  EXPECT_FALSE(t.source.deliver(t.shown));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(t.decoder->count(ScriptedDecoder::Call::Decode, 42), 1);
  EXPECT_TRUE(t.shown.empty());
}

TEST(ThreadedVideo, TheCallersDecodeStopsALongSeekOnTheThread) {
  Threaded t(kShortDecodes);
  t.decoder->hold(580);
  EXPECT_EQ(t.source.showFrame(580, 0, t.shown), FrameStatus::Pending);
  ASSERT_TRUE(
      t.decoder->waitFor([&] { return t.decoder->count(ScriptedDecoder::Call::Decode, 580); }));
  // A side video's first frame, decoded on the caller's thread at once.
  FrameBuffer first;
  EXPECT_TRUE(t.source.decodeFrame(1, first));
  EXPECT_EQ(first.number, 1);
  const auto calls = t.decoder->calls();
  const auto own =
      std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.frame == 1; });
  ASSERT_NE(own, calls.end());
  EXPECT_EQ(own->thread, std::this_thread::get_id());
  // The stopped seek is taken up again: its frame still comes.
  t.decoder->release(580);
  ASSERT_TRUE(t.deliverWithin5s());
  EXPECT_EQ(t.shown.number, 580);
}

TEST(ThreadedVideo, OpeningAnotherFileDropsWhatWasDecoded) {
  Threaded t(kShortDecodes);
  ASSERT_EQ(t.source.showFrame(400, 1, t.shown), FrameStatus::Shown);
  ASSERT_TRUE(
      t.decoder->waitFor([&] { return t.decoder->count(ScriptedDecoder::Call::Decode, 404); }));
  t.decoder->hold(550);
  EXPECT_EQ(t.source.showFrame(550, 0, t.shown), FrameStatus::Pending);
  // Opening does not wait for the seek under way.
  EXPECT_EQ(t.source.open("side.avi"), VideoOpenResult::Ok);
  t.decoder->release(550);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(t.source.deliver(t.shown));
  // Frame 401 was ready for the old file; now it is decoded from the new one.
  EXPECT_EQ(t.source.showFrame(400, 1, t.shown), FrameStatus::Shown);
  EXPECT_EQ(t.source.showFrame(401, 1, t.shown), FrameStatus::Shown);
  EXPECT_EQ(t.decoder->count(ScriptedDecoder::Call::Decode, 401), 2);
  t.source.close();
  EXPECT_FALSE(t.source.isOpen());
  EXPECT_EQ(t.source.showFrame(400, 1, t.shown), FrameStatus::Refused);
}

}  // namespace
}  // namespace rv
