#include "platform/threaded_video.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

namespace rv {

ThreadedVideoSource::ThreadedVideoSource(const DecoderFactory& makeDecoder, Waiting waiting)
    : decoder_(makeDecoder()),
      jumper_(makeDecoder()),
      waiting_(waiting),
      recent_(decoder_->recentPictures()) {
  decoder_->setInterruptFlag(&interrupt_);
  jumper_->setInterruptFlag(&interrupt_);
  thread_ = std::thread([this] { run(); });
}

ThreadedVideoSource::~ThreadedVideoSource() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    interrupt_ = true;
  }
  wake_.notify_all();
  thread_.join();
  decoder_->setInterruptFlag(nullptr);
  jumper_->setInterruptFlag(nullptr);
}

// Tells the decoders a new output size; with the decoders held.
void ThreadedVideoSource::applyOutputSize() {
  int width = 0, height = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!outputSizeChanged_) return;
    outputSizeChanged_ = false;
    width = outputWidth_;
    height = outputHeight_;
  }
  decoder_->setOutputSize(width, height);
  jumper_->setOutputSize(width, height);
}

std::unique_lock<std::mutex> ThreadedVideoSource::holdDecoder(Reset reset) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++holders_;
    ++holdings_;
    interrupt_ = true;
    if (reset == Reset::Everything) {
      ++generation_;
      for (Ready& r : ready_) spare_.push_back(std::move(r.picture));
      ready_.clear();
      shown_ = -1;
      want_ = -1;
      position_ = -1;
      startPending_ = false;
      failed_.clear();
      fileLength_ = 0;
    }
  }
  std::unique_lock<std::mutex> decoder(decoderMutex_);
  // The thread has left the decoders and starts nothing while they are held.
  interrupt_ = false;
  applyOutputSize();
  return decoder;
}

void ThreadedVideoSource::release(std::unique_lock<std::mutex>& decoder) {
  decoder.unlock();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --holders_;
  }
  wake_.notify_all();
}

VideoOpenResult ThreadedVideoSource::open(const std::string& path) {
  {
    // The file open already stays open as it is, with what was decoded of it.
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_ && path == path_) return VideoOpenResult::Ok;
  }
  auto decoder = holdDecoder(Reset::Everything);
  const VideoOpenResult result = decoder_->open(path);
  const int position = decoder_->decodePosition();
  open_ = decoder_->isOpen();
  length_ = decoder_->length();
  const DecoderInfo info = decoder_->decoderInfo();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fileLength_ = length_;
    position_ = position;
    path_ = open_ ? path : std::string();
    info_ = info;
    // The jumper keeps its frames of the file it has open (the route video, while a side video
    // plays and after); it opens another file only when a frame of that one is to be kept.
  }
  release(decoder);
  return result;
}

void ThreadedVideoSource::close() {
  auto decoder = holdDecoder(Reset::Everything);
  decoder_->close();
  jumper_->close();
  open_ = false;
  length_ = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    path_.clear();
    jumperPath_.clear();
    kept_.clear();
    notKept_.clear();
    forgetKept_ = false;
    info_ = {};
  }
  release(decoder);
}

bool ThreadedVideoSource::decodeFrame(int n, FrameBuffer& out) {
  if (!open_) return false;
  auto decoder = holdDecoder(Reset::Nothing);
  const bool ok = decoder_->decodeFrame(n, out);
  const int position = decoder_->decodePosition();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    position_ = position;
  }
  release(decoder);
  return ok;
}

void ThreadedVideoSource::setOutputSize(int width, int height) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outputWidth_ = width;
    outputHeight_ = height;
    outputSizeChanged_ = true;
    ++generation_;
    for (Ready& r : ready_) spare_.push_back(std::move(r.picture));
    ready_.clear();
    shown_ = -1;
  }
  wake_.notify_all();
}

int ThreadedVideoSource::keyFrameAtOrBefore(int n) const {
  return decoder_->keyFrameAtOrBefore(n);
}

std::vector<int> ThreadedVideoSource::readyFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int> frames;
  for (const Ready& r : ready_) frames.push_back(r.frame);
  return frames;
}

bool ThreadedVideoSource::keeps(int n) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return kept_.count(n) > 0;
}

ThreadedVideoSource::Waits ThreadedVideoSource::takeWaits() {
  std::lock_guard<std::mutex> lock(mutex_);
  const Waits w = waits_;
  waits_ = {};
  return w;
}

DecoderInfo ThreadedVideoSource::decoderInfo() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return info_;
}

void ThreadedVideoSource::expectFrames(const std::vector<int>& frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int> wanted;
  for (int f : frames) {
    if (f >= 0 && f < fileLength_ && std::find(wanted.begin(), wanted.end(), f) == wanted.end() &&
        wanted.size() < kExpectedFrames) {
      wanted.push_back(f);
    }
  }
  // Frames kept that are no longer expected take the places of the new ones: all are let go and
  // the list is kept afresh.
  for (int f : kept_) {
    if (std::find(wanted.begin(), wanted.end(), f) == wanted.end()) forgetKept_ = true;
  }
  expected_ = std::move(wanted);
  expectedPath_ = path_;
  // Given before the first frame of the file is asked for, the first frame is where it starts.
  startPending_ = want_ < 0;
  notKept_.clear();
  wake_.notify_all();
}

// How far ahead of the frame on show the following decoder may go: no further than the pictures
// it keeps reach back, so that a frame between two of those shown (the train moves more than a
// frame a pass) never needs a seek.
int ThreadedVideoSource::aheadSpan() const {
  const long span = std::lround(kAhead * std::max(1.0, std::fabs(rate_)));
  return static_cast<int>(recent_ > 1 ? std::min<long>(span, recent_ - 1) : span);
}

// The frames shown next, in the direction of travel: the following ones at up to a frame per
// pass, then the frames the position is likely to land on.
std::vector<int> ThreadedVideoSource::framesAhead() const {
  std::vector<int> frames;
  if (want_ < 0) return frames;
  const int direction = rate_ < 0 ? -1 : 1;
  // Below two frames a pass every frame is likely to be shown.
  const double step = std::fabs(rate_) < 2 ? 1.0 : std::fabs(rate_);
  const int span = aheadSpan();
  for (int i = 1; i <= kAhead; ++i) {
    const long offset = std::min<long>(std::lround(i * step), span);
    const long f = want_ + direction * offset;
    if (f < 0 || f >= fileLength_) break;
    if (frames.empty() || frames.back() != f) frames.push_back(static_cast<int>(f));
  }
  return frames;
}

bool ThreadedVideoSource::inWindow(int frame) const {
  const int direction = rate_ < 0 ? -1 : 1;
  const long ahead = static_cast<long>(frame - want_) * direction;
  return frame == want_ || (ahead > 0 && ahead <= aheadSpan() + 1);
}

// Roughly the pictures a decoder must decode to deliver `frame` from where it stands.
int ThreadedVideoSource::seekCost(int frame) const {
  if (frame == busy_) return busyCost_;
  if (kept_.count(frame) && path_ == jumperPath_) return 0;
  return followingCost(frame);
}

// The same for the decoder that follows the train.
int ThreadedVideoSource::followingCost(int frame) const {
  if (position_ >= 0 && frame <= position_ && frame > position_ - recent_) return 0;
  const int key = decoder_->keyFrameAtOrBefore(frame);
  int cost = frame - key + 1;
  if (position_ >= 0 && frame > position_ && key <= position_) {
    cost = std::min(cost, frame - position_);
  }
  return cost;
}

bool ThreadedVideoSource::isReady(int frame) const {
  return std::any_of(ready_.begin(), ready_.end(),
                     [frame](const Ready& r) { return r.frame == frame; });
}

// Pictures that the position has left behind, or that lie beyond where it heads, go back to the
// spare buffers.
void ThreadedVideoSource::dropStale() {
  for (size_t i = 0; i < ready_.size();) {
    if (inWindow(ready_[i].frame) && ready_[i].frame != shown_) {
      ++i;
      continue;
    }
    spare_.push_back(std::move(ready_[i].picture));
    ready_.erase(ready_.begin() + static_cast<long>(i));
  }
}

void ThreadedVideoSource::handOver(size_t slot, FrameBuffer& out) {
  std::swap(out, ready_[slot].picture);
  spare_.push_back(std::move(ready_[slot].picture));
  ready_.erase(ready_.begin() + static_cast<long>(slot));
  shown_ = out.number;
  // Only a few buffers are worth keeping for reuse.
  if (spare_.size() > static_cast<size_t>(kAhead)) spare_.resize(kAhead);
}

FrameStatus ThreadedVideoSource::showFrame(int n, double framesPerPass, FrameBuffer& out) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (n < 0 || n >= fileLength_) return FrameStatus::Refused;
  want_ = n;
  startPending_ = false;
  rate_ = std::isfinite(framesPerPass) ? framesPerPass : 0;
  dropStale();
  if (failed_.count(n)) return FrameStatus::Refused;
  if (shown_ == n && out.number == n) return FrameStatus::Shown;
  auto slot = [&] {
    return std::find_if(ready_.begin(), ready_.end(),
                        [n](const Ready& r) { return r.frame == n; }) -
           ready_.begin();
  };
  if (static_cast<size_t>(slot()) == ready_.size()) {
    const bool wait = waiting_ == Waiting::EveryFrame || seekCost(n) <= kShortDecode;
    // A long decode of another frame gives way: to a frame that is waited for, and to a jump
    // (a frame kept for a jump, a frame the position left behind).
    if (busy_ >= 0 && busy_ != n && busyCost_ > kShortDecode && (wait || !inWindow(busy_))) {
      interrupt_ = true;
    }
    wake_.notify_all();
    if (!wait) return FrameStatus::Pending;
    const auto began = std::chrono::steady_clock::now();
    done_.wait(lock,
               [&] { return stop_ || fileLength_ == 0 || isReady(n) || failed_.count(n) > 0; });
    ++waits_.count;
    waits_.longestMs =
        std::max(waits_.longestMs,
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                     .count());
    if (!isReady(n)) return FrameStatus::Refused;
  }
  handOver(static_cast<size_t>(slot()), out);
  wake_.notify_all();
  return FrameStatus::Shown;
}

bool ThreadedVideoSource::deliver(FrameBuffer& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (want_ < 0 || want_ == shown_) return false;
  const auto it = std::find_if(ready_.begin(), ready_.end(),
                               [this](const Ready& r) { return r.frame == want_; });
  if (it == ready_.end()) return false;
  handOver(static_cast<size_t>(it - ready_.begin()), out);
  wake_.notify_all();
  return true;
}

// What the thread does next, most urgent first: the frame asked for, the frames ahead of it,
// and, while the train stands, the frames jumps may land on.
bool ThreadedVideoSource::nextJob(Job& job) const {
  if (holders_ > 0 || fileLength_ == 0) return false;
  auto usable = [&](int f) { return f != shown_ && !isReady(f) && !failed_.count(f); };
  if (want_ >= 0 && usable(want_)) {
    const bool kept = kept_.count(want_) && path_ == jumperPath_;
    job = {kept ? Job::DeliverKept : Job::Deliver, want_};
    return true;
  }
  // Before the first pass the frame the run starts at (the first one expected) is decoded by the
  // decoder that will follow the train from there, while the run's other files load.
  const bool start = startPending_ && want_ < 0 && !expected_.empty() && path_ == expectedPath_;
  if (start && usable(expected_.front()) && ready_.empty()) {
    job = {Job::Deliver, expected_.front()};
    return true;
  }
  if (want_ >= 0 && ready_.size() <= static_cast<size_t>(kAhead)) {
    for (int f : framesAhead()) {
      if (usable(f)) {
        job = {Job::Deliver, f};
        return true;
      }
    }
  }
  // Frames are kept while the train stands and its frame is on show: not while the run is still
  // loading (its files would wait for the processor), nor during a seek.
  if (path_ != expectedPath_ || want_ < 0 || shown_ != want_ || rate_ != 0) return false;
  if (forgetKept_) {
    job = {Job::ForgetKept, -1};
    return true;
  }
  for (int f : expected_) {
    if (!kept_.count(f) && !notKept_.count(f)) {
      job = {Job::Keep, f};
      return true;
    }
  }
  return false;
}

// Runs a job with the decoders held; true when it did what it was for.
bool ThreadedVideoSource::runJob(const Job& job, FrameBuffer& picture) {
  applyOutputSize();
  if (job.kind == Job::Deliver) return decoder_->decodeFrame(job.frame, picture);
  std::string path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    path = path_;
    if (jumperPath_ == path) path.clear();
  }
  if (!path.empty()) {
    // The jumper opens the file its frames are of; what it kept of another is gone.
    const bool opened = jumper_->open(path) == VideoOpenResult::Ok;
    std::lock_guard<std::mutex> lock(mutex_);
    jumperPath_ = opened ? path : std::string();
    kept_.clear();
    notKept_.clear();
    forgetKept_ = false;
    if (!opened) return false;
  }
  switch (job.kind) {
    case Job::DeliverKept:
      return jumper_->decodeFrame(job.frame, picture);
    case Job::Keep:
      return jumper_->keepFrame(job.frame);
    case Job::ForgetKept:
      jumper_->forgetKeptFrames();
      return true;
    default:
      return false;
  }
}

void ThreadedVideoSource::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Job job;
    wake_.wait(lock, [&] { return stop_ || nextJob(job); });
    if (stop_) return;
    const int generation = generation_;
    const long held = holdings_;
    const std::string path = path_;
    switch (job.kind) {
      case Job::Deliver:
        busyCost_ = followingCost(job.frame);
        break;
      case Job::Keep:
        busyCost_ = job.frame - decoder_->keyFrameAtOrBefore(job.frame) + 1;
        break;
      default:
        busyCost_ = 0;  // a kept picture converted, or let go
    }
    busy_ = job.frame;
    interrupt_ = false;
    FrameBuffer picture;
    const bool delivers = job.kind == Job::Deliver || job.kind == Job::DeliverKept;
    if (delivers && !spare_.empty()) {
      picture = std::move(spare_.back());
      spare_.pop_back();
    }
    lock.unlock();

    bool ok = false;
    bool stopped = false;
    DecoderInfo info;
    int position = -1;
    {
      std::lock_guard<std::mutex> decoder(decoderMutex_);
      ok = runJob(job, picture);
      info = decoder_->decoderInfo();
      position = decoder_->decodePosition();
      // Read before the decoders are let go: a caller that takes them over clears the flag.
      stopped = interrupt_.load();
    }

    lock.lock();
    busy_ = -1;
    info_ = info;
    // A picture of an old size is dropped; a kept frame only with its file.
    if (delivers ? generation == generation_ : path == path_) {
      if (job.kind == Job::ForgetKept) {
        kept_.clear();
        forgetKept_ = false;
      } else if (ok) {
        if (job.kind == Job::Keep) {
          kept_.insert(job.frame);
        } else {
          ready_.push_back({job.frame, std::move(picture)});
          picture = FrameBuffer{};
        }
      } else if (!stopped) {
        // A decode that was stopped is done again when it is still wanted; a frame the jumper
        // could not deliver is decoded by the following decoder.
        if (job.kind == Job::Deliver) failed_.insert(job.frame);
        if (job.kind == Job::DeliverKept) kept_.erase(job.frame);
        if (job.kind == Job::Keep) notKept_.insert(job.frame);
      }
    }
    // Where the following decoder stands, unless a caller has used it since.
    if (held == holdings_) position_ = position;
    if (!picture.pixels.empty() && spare_.size() < static_cast<size_t>(kAhead)) {
      spare_.push_back(std::move(picture));
    }
    done_.notify_all();
  }
}

}  // namespace rv
