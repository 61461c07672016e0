/*
 * Turns a headless run's command line and its simulated-time passes into a film. takeOptions
 * strips the export options from the arguments, and open sizes the frame count from the run's
 * length and starts the writer. Each later addPicture fills every frame whose time has come with
 * the latest picture; written_ counts the frames, so one picture stands for all frames from the
 * last one written up to its pass. finish pads the rest with last_. A writer failure sets failed_,
 * after which no pictures or sound reach the writer; progress lines go to standard error once per
 * new percent.
 */
#include "movie_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/ffmpeg/ffmpeg_export.h"
#include "platform/text_file.h"

namespace rv {
namespace {

// Frames of a run of `ms`: those whose time k / fps lies before its end.
int64_t framesBefore(double ms, int fps) {
  // The 1e-6 keeps an exact multiple from rounding up by float error, and a negative `ms` gives 0.
  // Example: 1000 ms at 30 fps gives 30 frames (times 0 to 29/30 s), while 1010 ms gives 31.
  return std::max<int64_t>(0, static_cast<int64_t>(std::ceil(ms * fps / 1000.0 - 1e-6)));
}

}  // namespace

MovieExport::MovieExport() = default;
MovieExport::~MovieExport() = default;

bool MovieExport::takeOptions(int& argc, char** argv, std::string& error) {
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--export-video") == 0) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        error = "--export-video needs a file name (FILE.mp4)";
        return false;
      }
      // The caller's file, whatever folder the run then works in.
      path_ = std::filesystem::absolute(argv[i + 1]).string();
      ++i;
    } else if (std::strcmp(argv[i], "--fps") == 0) {
      // A missing value becomes the empty string, which fails the check below.
      const std::string value = i + 1 < argc ? argv[i + 1] : "";
      int fps = 0;
      size_t used = 0;
      try {
        fps = std::stoi(value, &used);
      } catch (const std::exception&) {
        // std::stoi throws on text with no number and on values out of int range; used = 0 makes
        // the check below reject both.
        used = 0;
      }
      // used != size rejects trailing text such as "30fps", and the sign tests reject "+30", which
      // std::stoi would accept.
      if (value.empty() || used != value.size() || value[0] == '+' || value[0] == '-' || fps < 1 ||
          fps > kMaxFps) {
        error = "--fps takes a whole number of frames a second from 1 to " +
                std::to_string(kMaxFps) + ", not \"" + excerpt(value, 40) + "\"";
        return false;
      }
      fps_ = fps;
      fpsGiven_ = true;
      ++i;
    } else if (std::strcmp(argv[i], "--progress") == 0) {
      progress_ = true;
    } else {
      // Kept arguments are compacted in place in their order; out never passes i.
      argv[out++] = argv[i];
    }
  }
  argc = out;
  // Keeps argv null-terminated at its new end, as main's argv is.
  argv[argc] = nullptr;
  // Checked after the loop, so --fps may come before or after --export-video.
  if (fpsGiven_ && path_.empty()) {
    error = "--fps is the frame rate of --export-video, which is not given";
    return false;
  }
  return true;
}

bool MovieExport::open(int width, int height, double runMs, std::string& error) {
  width_ = width;
  height_ = height;
  // Example: a 60000 ms run at 30 fps allows 1800 frames.
  frameLimit_ = framesBefore(runMs, fps_);
  writer_ = std::make_unique<FfmpegMovieWriter>();
  MovieWriter::Format format;
  format.width = width;
  format.height = height;
  format.fps = fps_;
  format.sampleRate = 44100;
  if (!writer_->open(path_, format, error)) {
    // Without a writer, pictureDue is false and addSound does nothing.
    writer_.reset();
    return false;
  }
  // Black, so the frames that finish pads before any picture has come stay black.
  last_ = QImage(width, height, QImage::Format_RGB32);
  last_.fill(Qt::black);
  return true;
}

bool MovieExport::pictureDue(double ms) const {
  // True when the next unwritten frame's time has come. Example at 30 fps with 3 frames written:
  // frame 3 is at 100 ms, so a pass at 99 ms gives nothing and one at 100 ms gives a picture.
  return writer_ && written_ < frameLimit_ && frameMs(written_) <= ms + 1e-6;
}

void MovieExport::writeFrames(int64_t until, const QImage& picture) {
  // Clamped so a run longer than `runMs` never writes past the limit.
  until = std::min(until, frameLimit_);
  for (; written_ < until && !failed_; ++written_) {
    if (!writer_->addPicture(picture.constBits(), static_cast<int>(picture.bytesPerLine()))) {
      failed_ = true;
    }
  }
}

void MovieExport::addPicture(double ms, const QImage& picture) {
  if (!pictureDue(ms)) return;
  // The composed view keeps its size and format; anything else is made to fit.
  if (picture.size() != QSize(width_, height_) || picture.format() != QImage::Format_RGB32) {
    last_ = picture.convertToFormat(QImage::Format_RGB32)
                .scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  } else {
    last_ = picture;
  }
  int64_t until = written_;
  while (frameMs(until) <= ms + 1e-6) ++until;
  writeFrames(until, last_);
}

void MovieExport::addSound(const int16_t* stereo, int frames) {
  if (writer_ && !failed_ && !writer_->addSound(stereo, frames)) failed_ = true;
}

void MovieExport::reportProgress(double ms, double totalMs) {
  if (!showsProgress() || totalMs <= 0) return;
  // floor gives 100 only once `ms` reaches `totalMs`, and the clamp keeps a time outside the run
  // within 0 to 100.
  const int percent = static_cast<int>(std::clamp(std::floor(ms * 100.0 / totalMs), 0.0, 100.0));
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  std::fprintf(stderr, "progress %d%%\n", percent);
  std::fflush(stderr);
}

bool MovieExport::finish(double endMs, std::string& error) {
  if (!writer_) {
    // A run without a film still ends on one "progress 100%" line when --progress asked for them.
    if (progress_ && lastPercent_ < 100) reportProgress(1, 1);
    return true;
  }
  // The frames after the last pass show its picture.
  writeFrames(framesBefore(endMs, fps_), last_);
  const bool ok = writer_->finish(error);
  // The writer is released whether or not finish succeeded; a second finish then returns true.
  writer_.reset();
  if (ok && lastPercent_ < 100) reportProgress(1, 1);
  return ok;
}

}  // namespace rv
