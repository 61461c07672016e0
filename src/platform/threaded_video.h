// A video source whose decoding runs on a thread of its own, ahead of the frames the idle pass
// shows: while the train runs, the frames it will reach next are decoded before they are asked
// for, and a long seek (a jump to another place, a long group of pictures) goes on while the
// last frame stays on show.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/video.h"

namespace rv {

class ThreadedVideoSource : public VideoSource {
 public:
  // When showFrame waits for its frame.
  enum class Waiting {
    // For every frame: what is shown never depends on how fast the decoder is (the headless
    // runner, whose pictures are compared across runs).
    EveryFrame,
    // Only for a frame that needs no seek (it is ready, about to be, or a few decodes on from
    // where the decoder stands); a seek is left in flight and its frame comes by deliver().
    ShortDecodes,
  };
  using DecoderFactory = std::function<std::unique_ptr<VideoSource>()>;

  // Makes two decoders: one follows the train, the other decodes and keeps the frames jumps
  // may land on (opened on the thread when first needed), so that neither loses its place in
  // the video to the other. Every call of a decoder happens on the thread or, with the thread
  // held off, on the caller's.
  ThreadedVideoSource(const DecoderFactory& makeDecoder, Waiting waiting);
  ~ThreadedVideoSource() override;
  ThreadedVideoSource(const ThreadedVideoSource&) = delete;
  ThreadedVideoSource& operator=(const ThreadedVideoSource&) = delete;

  // Opening, closing and decodeFrame wait for the decode under way to stop (a seek is abandoned
  // between two pictures) and run on the caller's thread. Opening the file that is open already
  // changes nothing: what was decoded of it stays (the frame a run starts at, decoded while the
  // run was being chosen). A new output size is handed to the decoders between two decodes:
  // frames ready at the old size are dropped, the frames kept for jumps stay.
  VideoOpenResult open(const std::string& path) override;
  void close() override;
  bool isOpen() const override { return open_; }
  int length() const override { return open_ ? length_ : 0; }
  bool decodeFrame(int n, FrameBuffer& out) override;
  void setOutputSize(int width, int height) override;
  FrameStatus showFrame(int n, double framesPerPass, FrameBuffer& out) override;
  bool deliver(FrameBuffer& out) override;
  // The frames are kept while the train stands with its frame on show (kept then, they cost
  // neither the drive nor the loading of the run anything). Reopening the same file (after a side
  // video) keeps them.
  void expectFrames(const std::vector<int>& frames) override;
  int keyFrameAtOrBefore(int n) const override;
  DecoderInfo decoderInfo() const override;

  // The frames decoded and ready to be handed over, and whether frame n is kept for a jump.
  std::vector<int> readyFrames() const;
  bool keeps(int n) const;
  // How often showFrame waited for its frame since the last call, and the longest wait.
  struct Waits {
    long count = 0;
    double longestMs = 0;
  };
  Waits takeWaits();

  // Frames decoded ahead of the one on show, in the direction of travel.
  static constexpr int kAhead = 4;
  // A frame at most this many decodes away is waited for (ShortDecodes).
  static constexpr int kShortDecode = 4;
  // Frames of the list expectFrames() gives that are kept.
  static constexpr size_t kExpectedFrames = 24;

 private:
  struct Job {
    // Deliver: the following decoder decodes the frame for showing; DeliverKept: the other one
    // converts a frame it keeps; Keep: it decodes one to keep; ForgetKept: it lets all go.
    enum Kind { Deliver, DeliverKept, Keep, ForgetKept };
    Kind kind = Deliver;
    int frame = -1;
  };
  struct Ready {
    int frame = -1;
    FrameBuffer picture;
  };

  void run();
  bool nextJob(Job& job) const;
  bool runJob(const Job& job, FrameBuffer& picture);
  int aheadSpan() const;
  std::vector<int> framesAhead() const;
  bool inWindow(int frame) const;
  int seekCost(int frame) const;
  int followingCost(int frame) const;
  bool isReady(int frame) const;
  void dropStale();
  void handOver(size_t slot, FrameBuffer& out);
  // Holds the thread off the decoders: its decode under way is stopped, no new one starts until
  // release(). Everything: what was decoded and what is known of the file are dropped.
  enum class Reset { Nothing, Everything };
  std::unique_lock<std::mutex> holdDecoder(Reset reset);
  void release(std::unique_lock<std::mutex>& decoder);
  void applyOutputSize();

  std::unique_ptr<VideoSource> decoder_;  // follows the train
  std::unique_ptr<VideoSource> jumper_;   // keeps the frames jumps land on
  const Waiting waiting_;
  const int recent_;         // pictures the decoder keeps after decoding them
  std::mutex decoderMutex_;  // held while a decoder works

  // The caller's view of the open file (written only by the caller's thread).
  bool open_ = false;
  int length_ = 0;

  mutable std::mutex mutex_;      // guards everything below
  std::condition_variable wake_;  // the thread has something to do
  std::condition_variable done_;  // the thread finished a decode
  std::atomic<bool> interrupt_{false};
  bool stop_ = false;
  int holders_ = 0;            // callers holding the thread off the decoders
  long holdings_ = 0;          // how often callers took the decoders over
  int fileLength_ = 0;         // frames of the open file (0: none open)
  std::string path_;           // the open file
  std::string jumperPath_;     // the file the jumper has open
  int generation_ = 0;         // pictures decoded before a new size or file are dropped
  int want_ = -1;              // the frame the pass asks for
  double rate_ = 0;            // frames per pass lately (negative backwards)
  int shown_ = -1;             // the frame last handed over
  int position_ = -1;          // the frame the following decoder stands at
  bool startPending_ = false;  // the first expected frame is the one the run starts at
  int busy_ = -1;              // the frame the thread is decoding now
  int busyCost_ = 0;           // the pictures that decode needed when it began
  int outputWidth_ = 0, outputHeight_ = 0;
  bool outputSizeChanged_ = false;  // the decoders are still to be told the output size
  std::vector<Ready> ready_;
  std::vector<FrameBuffer> spare_;
  std::set<int> failed_;  // frames that cannot be decoded
  std::vector<int> expected_;
  std::string expectedPath_;  // the file the expected frames are of
  std::set<int> kept_;        // expected frames the jumper keeps
  std::set<int> notKept_;     // expected frames it could not keep
  bool forgetKept_ = false;   // the jumper keeps frames no longer expected
  DecoderInfo info_;
  Waits waits_;

  std::thread thread_;  // last: starts when everything above is ready
};

}  // namespace rv
