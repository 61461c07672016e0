#include "headless_view.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "platform/ffmpeg/ffmpeg_video.h"
#include "platform/memory/recording_ui.h"
#include "run/session.h"
#include "view/qt_cab_view.h"
#include "view/video_frames.h"

namespace rv {

HeadlessView::HeadlessView() = default;
HeadlessView::~HeadlessView() = default;

const char* HeadlessView::usage() {
  return "       options of a run: [--video] [--snapshot T FILE.png]\n";
}

bool HeadlessView::takeOptions(int& argc, char** argv, std::string& error) {
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--video") == 0) {
      decodeVideo_ = true;
    } else if (std::strcmp(argv[i], "--snapshot") == 0) {
      if (i + 2 >= argc) {
        error = "--snapshot needs a time in ms and a file";
        return false;
      }
      char* end = nullptr;
      snapshotMs_ = std::strtod(argv[i + 1], &end);
      if (end == argv[i + 1] || *end != '\0' || !(snapshotMs_ >= 0)) {
        error = "--snapshot needs a time in ms, not \"" + std::string(argv[i + 1]) + "\"";
        return false;
      }
      snapshotPath_ = argv[i + 2];
      i += 2;
    } else {
      argv[out++] = argv[i];
    }
  }
  argc = out;
  argv[argc] = nullptr;
  return true;
}

VideoSource& HeadlessView::videoSource() {
  if (!video_) {
    if (decodeVideo_) {
      video_ = std::make_unique<FfmpegVideoSource>();
    } else {
      video_ = std::make_unique<NullVideoSource>();
    }
  }
  return *video_;
}

void HeadlessView::attach(DrivingSession& session, const QtPictureLoader& pictures,
                          RecordingUi& ui) {
  (void)ui;  // the route video was opened with the other loading stages
  if (snapshotPath_.empty()) return;
  // There are no labels here: the snapshot shows the texts over the view.
  session.st.options.optMoji = 0;
  const auto& set = session.st.settings;
  view_ = std::make_unique<QtCabView>(pictures, set.videoWidth, set.videoHeight);
  view_->sleeps = false;
  view_->showClock(session.st.sprites.clock, &session.st.clockHands);
  view_->onPresent = [this, &session] {
    if (attempted_ || session.st.lastStepMs + 1e-6 < snapshotMs_) return;
    attempted_ = true;
    written_ = view_->presented().save(QString::fromStdString(snapshotPath_));
  };
  session.setCabView(view_.get());
}

bool HeadlessView::finish() {
  if (snapshotPath_.empty() || written_) return true;
  if (attempted_) {
    std::cerr << "cannot write " << snapshotPath_ << "\n";
    return false;
  }
  std::cerr << "no snapshot written: the run ended before " << snapshotMs_ << " ms\n";
  return false;
}

}  // namespace rv
