// The film of a headless run: --export-video FILE.mp4 writes the composed cab view (what
// --snapshot writes, at the --size scale) and the run's mixed sound (what --audio renders) at
// simulated time. Frame k shows the view of the first idle pass at or after k / fps seconds, so
// the film is the same on every machine; it lasts as long as the run, and frames after the last
// pass repeat its picture. --fps N sets the frame rate (default 30). --progress prints
// "progress N%" lines on standard error as the run goes on (always when exporting), for a
// program that shows the run's progress.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

namespace rv {

class FfmpegMovieWriter;

class MovieExport {
 public:
  static constexpr int kDefaultFps = 30;
  static constexpr int kMaxFps = 120;

  MovieExport();
  ~MovieExport();  // a film not finished is removed

  // Takes --export-video FILE, --fps N and --progress out of the arguments, leaving the others
  // in order. A relative FILE is the caller's: it is resolved against the current folder now.
  // False, with a message in `error`, when an option is malformed.
  bool takeOptions(int& argc, char** argv, std::string& error);
  bool wanted() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  bool showsProgress() const { return progress_ || wanted(); }

  // Creates the file for pictures of width x height (the composed view) of a run of at most
  // `runMs` of simulated time. False with the reason when it cannot be written.
  bool open(int width, int height, double runMs, std::string& error);
  // Whether a pass at `ms` gives the film a picture.
  bool pictureDue(double ms) const;
  // The picture of the pass at `ms`: the film's frames from the last one written up to `ms`.
  void addPicture(double ms, const QImage& picture);
  void addSound(const int16_t* stereo, int frames);
  // "progress N%" when the run at `ms` has reached a new whole percent of `totalMs`.
  void reportProgress(double ms, double totalMs);
  // After a run that ended at `endMs`: the frames up to its end, the encoders emptied, the file
  // given its name. False with the reason (and no file left) when anything failed.
  bool finish(double endMs, std::string& error);

 private:
  double frameMs(int64_t k) const { return static_cast<double>(k) * 1000.0 / fps_; }
  void writeFrames(int64_t until, const QImage& picture);

  std::string path_;
  int fps_ = kDefaultFps;
  bool fpsGiven_ = false;
  bool progress_ = false;
  int lastPercent_ = -1;
  int width_ = 0, height_ = 0;
  int64_t frameLimit_ = 0;  // frames of the longest run
  int64_t written_ = 0;     // frames written so far
  QImage last_;             // the picture of the last frame written
  std::unique_ptr<FfmpegMovieWriter> writer_;
  bool failed_ = false;
};

}  // namespace rv
