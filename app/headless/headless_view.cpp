#include "headless_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/ffmpeg/ffmpeg_video.h"
#include "platform/memory/recording_ui.h"
#include "platform/threaded_video.h"
#include "run/session.h"
#include "view/qt_cab_view.h"
#include "view/video_frames.h"

namespace rv {

HeadlessView::HeadlessView() = default;
HeadlessView::~HeadlessView() = default;

const char* HeadlessView::usage() {
  return "       options of a run: [--video | --video-direct | --video-async]\n"
         "                         [--decoder auto|software] [--snapshot T FILE.png]...\n"
         "                         [--size WxH]\n";
}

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
  std::stable_sort(snapshots_.begin(), snapshots_.end(),
                   [](const Snapshot& a, const Snapshot& b) { return a.ms < b.ms; });
  return true;
}

std::vector<std::string> HeadlessView::snapshotPaths() const {
  std::vector<std::string> paths;
  for (const Snapshot& shot : snapshots_) paths.push_back(shot.path);
  return paths;
}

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
        video_ = std::make_unique<ThreadedVideoSource>(
            makeDecoder, decoding_ == Decoding::Thread
                             ? ThreadedVideoSource::Waiting::EveryFrame
                             : ThreadedVideoSource::Waiting::ShortDecodes);
      }
    }
  }
  return *video_;
}

void HeadlessView::attach(DrivingSession& session, const QtPictureLoader& pictures,
                          RecordingUi& ui) {
  (void)ui;  // the route video was opened with the other loading stages
  if (snapshots_.empty()) return;
  // There are no labels here: the snapshot shows the texts over the view.
  session.st.options.optMoji = 0;
  const auto& set = session.st.settings;
  view_ = std::make_unique<QtCabView>(pictures, set.videoWidth, set.videoHeight);
  view_->sleeps = false;
  view_->showClock(session.st.sprites.clock, &session.st.clockHands);
  if (sizeW_ > 0 && view_->hasSurface()) {
    // The largest scale at which the view fits the size, as the driving window scales it.
    const QSize own = view_->viewSize();
    view_->setScale(std::min(sizeW_ / double(own.width()), sizeH_ / double(own.height())));
    const QSize out = view_->composedSize();
    if (video_) video_->setOutputSize(out.width(), out.height());
  }
  view_->onPresent = [this, &session] {
    for (Snapshot& shot : snapshots_) {
      if (shot.attempted || session.st.lastStepMs + 1e-6 < shot.ms) continue;
      shot.attempted = true;
      shot.written = view_->presented().save(QString::fromStdString(shot.path));
    }
  };
  session.setCabView(view_.get());
}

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
