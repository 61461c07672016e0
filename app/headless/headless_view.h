// The cab view of the headless runner: --video decodes the real route video (instead of a
// source that opens nothing) on a decoder thread, every pass waiting for its frame;
// --video-direct decodes on the pass's own thread, as the program once did; --video-async lets
// a seek run on while the passes go on, as the desktop does; --decoder auto|software chooses
// whether VA-API is tried. --snapshot T FILE.png writes the composed cab view of the first idle
// pass at or after T ms of simulated time (the option may be given several times), and
// --size WxH composes the view scaled to fit W x H pixels, as a window of that size shows it.
// The film of --export-video takes the same pictures. The view is composed only in the passes
// whose picture is written: a run composes nothing it does not keep.
#pragma once

#include <QSize>

#include <memory>
#include <string>
#include <vector>

#include "platform/video.h"

namespace rv {

class CabView;
class DrivingSession;
class MovieExport;
class QtCabView;
class QtPictureLoader;
class RecordingUi;

class HeadlessView {
 public:
  HeadlessView();
  ~HeadlessView();

  // Takes --video, --video-direct, --video-async, --decoder, --snapshot T FILE and --size WxH
  // out of the arguments, leaving the others in order. A relative FILE is the caller's: it is
  // resolved against the current folder now.
  // False, with a message in `error`, when an option is malformed.
  bool takeOptions(int& argc, char** argv, std::string& error);
  // The files the snapshots are written to.
  std::vector<std::string> snapshotPaths() const;
  static const char* usage();

  // How the route video is decoded: not at all (the default), on a decoder thread that every
  // pass waits for (--video), on the pass's thread (--video-direct), or on a decoder thread
  // that leaves seeks in flight (--video-async).
  enum class Decoding { None, Thread, Direct, Async };
  // Decode the real route video (as --video asks) unless an option chose how; before
  // videoSource() is first called.
  void decodeVideo() {
    if (decoding_ == Decoding::None) decoding_ = Decoding::Thread;
  }
  // The video source the session is built with.
  VideoSource& videoSource();
  // The film that takes the view's pictures too (before attach).
  void exportTo(MovieExport* movie) { movie_ = movie; }
  // After the run's files are loaded: for a snapshot or a film, gives the session a view that
  // composes, without sleeping, the passes whose picture is written, and opens the film for a
  // run of at most `runMs`. False with the reason when the film cannot be written.
  bool attach(DrivingSession& session, const QtPictureLoader& pictures, RecordingUi& ui,
              double runMs, std::string& error);
  // After the run: false (with a message on stderr) when a snapshot was asked for but not
  // written.
  bool finish();

 private:
  struct Snapshot {
    double ms = 0;
    std::string path;
    bool attempted = false;
    bool written = false;
  };
  Decoding decoding_ = Decoding::None;
  DecoderChoice decoder_ = DecoderChoice::Auto;
  std::vector<Snapshot> snapshots_;  // in the order of their times
  int sizeW_ = 0, sizeH_ = 0;        // --size; 0: the view's own size
  QSize pictureSize_;                // of the snapshots and the film's frames
  std::unique_ptr<VideoSource> video_;
  std::unique_ptr<QtCabView> view_;
  std::unique_ptr<CabView> dueView_;  // view_ where a picture is due, else nothing composed
  MovieExport* movie_ = nullptr;
};

}  // namespace rv
