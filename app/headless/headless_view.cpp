/*
 * Wraps the headless runner's cab view and video decoding. takeOptions strips this class's options
 * from argv, videoSource() builds the decoder those options chose, and attach() installs a
 * composing view only when a snapshot or a film needs pictures. The session then draws into a
 * DueCabView, which forwards everything to a QtCabView but composes and presents only when its
 * `due` test finds a snapshot time reached or a film frame due. Each present scales the picture to
 * pictureSize_ and hands it to the pending snapshots and the film, and finish() reports snapshots
 * never written. The calls run in order: takeOptions, decodeVideo or exportTo, videoSource,
 * attach, the run, then finish.
 */
#include "headless_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <utility>

#include "movie_export.h"
#include "platform/ffmpeg/ffmpeg_video.h"
#include "platform/memory/recording_ui.h"
#include "platform/threaded_video.h"
#include "run/session.h"
#include "view/qt_cab_view.h"
#include "view/video_frames.h"

namespace rv {
namespace {

// The view of a pass whose picture nobody keeps is not composed: texts and the surface are given
// to the view every pass (they are measured and kept for the next composition), but composing
// and presenting happen only where `due` says a picture is written.
class DueCabView : public CabView {
 public:
  // `due` is asked once per compose; the wrapped view must outlive this wrapper, which keeps only
  // a reference to it.
  DueCabView(CabView& view, std::function<bool()> due) : view_(view), due_(std::move(due)) {}
  bool hasSurface() const override { return view_.hasSurface(); }
  void loadSurface(const FrameBuffer& frame) override { view_.loadSurface(frame); }
  TextExtent drawText(int x, int y, int pointSize, Argb color, const std::string& text) override {
    return view_.drawText(x, y, pointSize, color, text);
  }
  TextExtent drawTextOver(int x, int y, int pointSize, Argb color,
                          const std::string& text) override {
    return view_.drawTextOver(x, y, pointSize, color, text);
  }
  bool canDraw() const override { return view_.canDraw(); }
  // The decision is kept in composed_ so that the matching present() forwards only a picture that
  // was actually composed in this pass.
  void compose(const SpriteScene& scene) override {
    composed_ = due_();
    if (composed_) view_.compose(scene);
  }
  void present() override {
    if (composed_) view_.present();
    // Reset so that a present() with no compose in the same pass presents nothing.
    composed_ = false;
  }
  void setWindowAlpha(int alpha) override { view_.setWindowAlpha(alpha); }
  void closeWindow() override { view_.closeWindow(); }
  void idleSleep(int ms) override { view_.idleSleep(ms); }

 private:
  CabView& view_;
  std::function<bool()> due_;
  bool composed_ = false;
};

}  // namespace

HeadlessView::HeadlessView() = default;
HeadlessView::~HeadlessView() = default;

const char* HeadlessView::usage() {
  return "       options of a run: [--video | --video-direct | --video-async]\n"
         "                         [--decoder auto|software] [--snapshot T FILE.png]...\n"
         "                         [--size WxH]\n";
}

// Compacts argv in place: `out` is the next free slot, so kept arguments stay in their order and
// argv[0] is untouched. Writing argv[argc] stays in bounds because argv has its terminating slot.
// The first malformed option stops parsing and leaves argc unchanged.
bool HeadlessView::takeOptions(int& argc, char** argv, std::string& error) {
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--video") == 0) {
      decoding_ = Decoding::Thread;
    } else if (std::strcmp(argv[i], "--video-direct") == 0) {
      decoding_ = Decoding::Direct;
    } else if (std::strcmp(argv[i], "--video-async") == 0) {
      decoding_ = Decoding::Async;
    } else if (std::strcmp(argv[i], "--decoder") == 0) {
      // A missing value reads as empty and is refused below like any other wrong word.
      const std::string value = i + 1 < argc ? argv[i + 1] : "";
      if (value != "auto" && value != "software") {
        error = "--decoder takes auto or software";
        return false;
      }
      decoder_ = value == "auto" ? DecoderChoice::Auto : DecoderChoice::Software;
      ++i;
    } else if (std::strcmp(argv[i], "--snapshot") == 0) {
      if (i + 2 >= argc) {
        error = "--snapshot needs a time in ms and a file";
        return false;
      }
      char* end = nullptr;
      Snapshot shot;
      shot.ms = std::strtod(argv[i + 1], &end);
      // `end` must have moved and must have reached the string's end, so "12ms" and "" are
      // refused; !(ms >= 0) also rejects NaN.
      if (end == argv[i + 1] || *end != '\0' || !(shot.ms >= 0) || !std::isfinite(shot.ms)) {
        error = "--snapshot needs a time in ms, not \"" + std::string(argv[i + 1]) + "\"";
        return false;
      }
      shot.path = argv[i + 2];
      if (shot.path.empty()) {
        error = "--snapshot needs a file name";
        return false;
      }
      // The caller's file, whatever folder the run then works in.
      shot.path = std::filesystem::absolute(shot.path).string();
      snapshots_.push_back(shot);
      i += 2;
    } else if (std::strcmp(argv[i], "--size") == 0) {
      int w = 0, h = 0;
      char x = 0, rest = 0;
      // Exactly three conversions means nothing follows the height: "640x480" passes, "640x480p"
      // yields four conversions and is refused, and "640" yields one.
      if (i + 1 >= argc || std::sscanf(argv[i + 1], "%d%c%d%c", &w, &x, &h, &rest) != 3 ||
          x != 'x' || w < 1 || h < 1 || w > 16384 || h > 16384) {
        error = "--size needs WIDTHxHEIGHT in pixels (1 to 16384)";
        return false;
      }
      sizeW_ = w;
      sizeH_ = h;
      ++i;
    } else {
      argv[out++] = argv[i];
    }
  }
  argc = out;
  argv[argc] = nullptr;
  // Sorted by time; the stable sort keeps snapshots with equal times in the order they were given.
  std::stable_sort(snapshots_.begin(), snapshots_.end(),
                   [](const Snapshot& a, const Snapshot& b) { return a.ms < b.ms; });
  return true;
}

std::vector<std::string> HeadlessView::snapshotPaths() const {
  std::vector<std::string> paths;
  for (const Snapshot& shot : snapshots_) paths.push_back(shot.path);
  return paths;
}

// Built once, on the first call; a later decodeVideo() no longer changes it. The decoder choice is
// copied into the factory so that the threaded source can build its decoder itself.
VideoSource& HeadlessView::videoSource() {
  if (!video_) {
    if (decoding_ == Decoding::None) {
      video_ = std::make_unique<NullVideoSource>();
    } else {
      const DecoderChoice choice = decoder_;
      auto makeDecoder = [choice]() -> std::unique_ptr<VideoSource> {
        auto decoder = std::make_unique<FfmpegVideoSource>();
        decoder->setDecoderChoice(choice);
        return decoder;
      };
      if (decoding_ == Decoding::Direct) {
        video_ = makeDecoder();
      } else {
        // --video waits for every frame, while --video-async waits only for short decodes and lets
        // longer seeks run on.
        video_ = std::make_unique<ThreadedVideoSource>(
            makeDecoder, decoding_ == Decoding::Thread
                             ? ThreadedVideoSource::Waiting::EveryFrame
                             : ThreadedVideoSource::Waiting::ShortDecodes);
      }
    }
  }
  return *video_;
}

bool HeadlessView::attach(DrivingSession& session, const QtPictureLoader& pictures, RecordingUi& ui,
                          double runMs, std::string& error) {
  (void)ui;  // the route video was opened with the other loading stages
  // Without a snapshot or a film the session keeps the view it already has, and no QtCabView is
  // made.
  const bool filming = movie_ && movie_->wanted();
  if (snapshots_.empty() && !filming) return true;
  // There are no labels here: the snapshot shows the texts over the view.
  session.st.options.optMoji = 0;
  const auto& set = session.st.settings;
  view_ = std::make_unique<QtCabView>(pictures, set.videoWidth, set.videoHeight);
  view_->sleeps = false;
  view_->showClock(session.st.sprites.clock, &session.st.clockHands);
  pictureSize_ = view_->composedSize();
  // Scaling applies only when --size was given and the view has a surface. Example: a 640x480 view
  // with --size 1280x720 gives fit = min(2.0, 1.5) = 1.5; with --size 320x240 fit is 0.5, and the
  // picture becomes 320x240 from lround(640*0.5) and lround(480*0.5).
  if (sizeW_ > 0 && view_->hasSurface()) {
    // The largest scale at which the view fits the size, as the driving window scales it.
    const QSize own = view_->viewSize();
    const double fit = std::min(sizeW_ / double(own.width()), sizeH_ / double(own.height()));
    view_->setScale(fit);
    const QSize out = view_->composedSize();
    // Only a video source that is already built learns the composed size.
    if (video_) video_->setOutputSize(out.width(), out.height());
    // No window is smaller than the view's own size, so the view is never composed smaller;
    // a smaller picture is the composed one scaled down.
    pictureSize_ = fit >= 1 ? out
                            : QSize(std::max(1, static_cast<int>(std::lround(own.width() * fit))),
                                    std::max(1, static_cast<int>(std::lround(own.height() * fit))));
  }
  if (filming) {
    // An empty picture size, as when the view had no surface, opens the film at 2x2.
    const QSize out = pictureSize_.isEmpty() ? QSize(2, 2) : pictureSize_;
    if (!movie_->open(out.width(), out.height(), runMs, error)) return false;
  }
  // Runs on every present. The picture is scaled only when the composed size differs from
  // pictureSize_. Each snapshot whose time has come is tried exactly once, whether or not the save
  // succeeds. The 1e-6 ms slack lets a pass at exactly T count despite floating-point rounding.
  view_->onPresent = [this, &session] {
    const double now = session.st.lastStepMs;
    const QImage& composed = view_->presented();
    const QImage picture =
        composed.size() == pictureSize_
            ? composed
            : composed.scaled(pictureSize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (Snapshot& shot : snapshots_) {
      if (shot.attempted || now + 1e-6 < shot.ms) continue;
      shot.attempted = true;
      shot.written = picture.save(QString::fromStdString(shot.path));
    }
    if (movie_) movie_->addPicture(now, picture);
  };
  // Mirrors the present callback's test, so the view is composed exactly in the passes whose
  // picture a snapshot or the film will take.
  dueView_ = std::make_unique<DueCabView>(*view_, [this, &session] {
    const double now = session.st.lastStepMs;
    for (const Snapshot& shot : snapshots_) {
      if (!shot.attempted && now + 1e-6 >= shot.ms) return true;
    }
    return movie_ && movie_->pictureDue(now);
  });
  session.setCabView(dueView_.get());
  return true;
}

// Every snapshot must be written; a snapshot that failed to save and one whose time the run never
// reached get different messages.
bool HeadlessView::finish() {
  bool ok = true;
  for (const Snapshot& shot : snapshots_) {
    if (shot.written) continue;
    ok = false;
    if (shot.attempted) {
      std::cerr << "cannot write " << shot.path << "\n";
    } else {
      std::cerr << "no snapshot written: the run ended before " << shot.ms << " ms\n";
    }
  }
  return ok;
}

}  // namespace rv
