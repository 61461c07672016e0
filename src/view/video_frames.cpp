#include "view/video_frames.h"

#include <algorithm>
#include <cmath>

#include "data/route_reader.h"
#include "data/settings.h"
#include "state/channels.h"

namespace rv {
namespace {

bool isAbsolute(const std::string& p) {
  if (p.empty()) return false;
  if (p[0] == '/' || p[0] == '\\') return true;
  return p.size() >= 2 && p[1] == ':';  // a drive letter
}

std::string videoPath(const std::string& programFolder, const std::string& folder,
                      const std::string& name) {
  std::string path = folder + name + ".avi";
  return isAbsolute(folder) ? path : programFolder + path;
}

std::string sideVideoPath(const DrivingState& st, const std::string& name) {
  return videoPath(st.programFolder, st.settings.videoFolder, name);
}

// Opens a video and shows the message of a failed open; every message names the file. Returns
// the result code.
VideoOpenResult openWithMessages(VideoPlayback s, const std::string& path) {
  const VideoOpenResult result = s.video.open(path);
  const std::string named = " " + path;
  switch (result) {
    case VideoOpenResult::Ok:
      // A file that opens but holds no frame shows nothing at all.
      if (s.video.isOpen() && s.video.length() <= 0) {
        s.ui.showMessage("映像ファイルを開けません" + path + " (0 frames)");
      }
      return result;
    case VideoOpenResult::BadFormat:
      s.ui.showMessage("映像ファイルを開けません" + path);
      break;
    case VideoOpenResult::NoMemory:
      s.ui.showMessage("メモリ不足" + named);
      break;
    case VideoOpenResult::ReadError:
      s.ui.showMessage("読み取りエラー" + named);
      break;
    case VideoOpenResult::NoFileInfo:
      s.ui.showMessage("FileInfoエラー" + named);
      break;
    case VideoOpenResult::NoStream:
      s.ui.showMessage("GetStreamエラー" + named);
      break;
    case VideoOpenResult::NoDecoder:
      s.ui.showMessage("GetFrameOpenエラー" + named);
      break;
    default:
      s.ui.showMessage("映像オープンエラー" + named);
      break;  // 4 and anything unexpected
  }
  if (result == VideoOpenResult::NoStream || result == VideoOpenResult::NoDecoder) {
    s.ui.showMessage("DivXビデオコーデックがインストールされていない可能性があります。");
  }
  return result;
}

// Reopens the route video after a side video. Its failures were reported at start-up.
void reopenRouteVideo(VideoPlayback s) {
  s.video.open(routeVideoPath(s.st));
}

// Asks the video source to show `frame`, moving `framesPerPass` lately. A source with a decoder
// thread may leave a seek in flight; its frame comes with a later pass.
void showFrame(VideoPlayback s, int frame, double framesPerPass) {
  s.st.decodeBusy = 1;
  s.video.showFrame(frame, framesPerPass, s.frame);
  s.st.decodeBusy = 0;
}

int32_t addFrames(int32_t frame, int64_t delta) {
  return saturateToInt32(static_cast<int64_t>(frame) + delta);
}

// Stops the train on a forced-stop frame: power off, every running sound silenced.
void forceStop(VideoPlayback s, int32_t frame) {
  auto& st = s.st;
  st.videoFrame = frame;
  st.speedKmh = 0;
  st.frameAccum = 0;
  st.powerHandle = 0;
  st.powerNotch = 0;
  const int last =
      std::min(st.veh.driveSoundCount() + st.route.routeSoundCount() + st.route.calloutClipCount(),
               SoundDesk::kChannelCount - 1);
  for (int ch = 1; ch <= last; ++ch) st.sound.stop(ch);
}

void applyForcedStops(VideoPlayback s) {
  auto& st = s.st;
  if (st.movieMode > MovieMode::RouteVideo) return;
  for (int f : st.route.movieStops) {
    if (st.movieDirection == 0) {
      if (st.speedKmh > 0 && f <= st.videoFrame && f > st.prevVideoFrame) forceStop(s, f);
    } else if (st.movieDirection == 1) {
      if (st.speedKmh < 0 && f >= st.videoFrame && f < st.prevVideoFrame) {
        forceStop(s, addFrames(f, 1));
      }
    }
  }
}

// Back to the route video at `frame` after a side video ended (or could not be opened).
void returnToRouteVideo(VideoPlayback s, MovieSwitchData& row, int32_t frame) {
  auto& st = s.st;
  st.movieMode = MovieMode::Switching;
  st.movieReady = 0;
  reopenRouteVideo(s);
  st.videoFrame = frame;
  st.subMovieFrame = 0;
  st.movieReady = 1;
  st.decodedFrame = -1;
  row.done = true;
  st.movieMode = MovieMode::RouteVideo;
  s.ui.setMenuEnabled(MenuItem::Move, true);
}

}  // namespace

std::string routeVideoPath(const DrivingState& st) {
  return sideVideoPath(st, st.route.videoName);
}

std::optional<PlannedVideo> plannedRouteVideo(const ScenarioChoice& choice) {
  if (choice.startStationIndex != 0) return std::nullopt;
  SettingsData settings;
  if (loadSettings(choice.programFolder + "railvane.dat", settings)) return std::nullopt;
  const std::optional<RouteVideoStart> start =
      readRouteVideoStart(choice.programFolder + choice.routeFileName);
  if (!start || start->startFrame < 0) return std::nullopt;
  return PlannedVideo{videoPath(choice.programFolder, settings.videoFolder, start->videoName),
                      start->startFrame};
}

void openRouteVideo(VideoPlayback s) {
  auto& st = s.st;
  openWithMessages(s, routeVideoPath(s.st));
  st.videoDecoder = decoderText(s.video.decoderInfo());
  const StationData* start = st.route.stations.at(st.startStationIndex);
  st.videoFrame = st.startStationIndex >= 1 && start ? start->Start : st.route.startPosition;
  st.videoFrameCount =
      saturateToInt32(static_cast<int64_t>(s.video.length()) * st.settings.videoLengthFactor);
  st.decodedFrame = 1;
  st.movieMode = MovieMode::RouteVideo;
}

void advanceVideoFrame(VideoPlayback s) {
  auto& st = s.st;
  const extended v = st.speedKmh;
  const int fps = st.settings.videoFps;
  st.frameAccum += std::fabs(fps / (1000.0 / st.frameMs) * v);
  if (!std::isfinite(st.frameAccum)) st.frameAccum = 0;
  if (st.filmSpeedKmh == 0) st.filmSpeedKmh = 0.1;
  // A negative filming speed from a broken profile would run the video backwards.
  const extended film = st.filmSpeedKmh > 0 ? st.filmSpeedKmh : 0.1;
  if (st.frameAccum >= film) {
    const extended frames = st.frameAccum / film;
    const int64_t n = saturateToInt64(std::trunc(frames));
    st.frameAccumRest = st.frameAccum - static_cast<extended>(n) * film;
    // At most one second of video per pass.
    const int64_t step = frames < 10.0 * fps ? n : fps;
    if (v > 0) st.videoFrame = addFrames(st.videoFrame, step);
    if (v < 0) st.videoFrame = addFrames(st.videoFrame, -step);
    st.frameAccum = st.frameAccumRest;
  }

  // How fast the frames go by, for a source that decodes ahead: the route video's frames follow
  // the train; a station video plays a frame per 33.3 ms of clock time.
  const double framesPerPass = st.movieMode == MovieMode::SideStanding
                                   ? st.frameMs / (1000.0 / 30)
                                   : fps * st.frameMs / 1000.0 * v / film;
  const CabView* view = s.view;
  const bool surface = view == nullptr || view->hasSurface();
  if (st.movieMode <= MovieMode::SideRunning && surface && st.videoFrame >= 0) {
    bool asked = false;
    if (st.movieMode == MovieMode::RouteVideo) {
      if (st.videoFrame < st.videoFrameCount && st.videoFrame != st.decodedFrame) {
        if (!st.decodeBusy) showFrame(s, st.videoFrame, framesPerPass);
        st.decodedFrame = st.videoFrame;
        asked = true;
      }
    } else if (st.movieMode == MovieMode::SideStanding || st.movieMode == MovieMode::SideRunning) {
      if (st.movieMode == MovieMode::SideRunning)
        st.subMovieFrame = addFrames(st.videoFrame, -int64_t{st.subMovieOffset});
      if (st.subMovieFrame != st.decodedFrame && st.subMovieFrame < st.subMovieEnd) {
        if (!st.decodeBusy && st.movieReady == 1) showFrame(s, st.subMovieFrame, framesPerPass);
        st.decodedFrame = st.subMovieFrame;
        asked = true;
      }
    }
    // The frame of a seek that was still under way when it was asked for.
    if (!asked) s.video.deliver(s.frame);
  }

  applyForcedStops(s);
  st.prevVideoFrame = st.videoFrame;
}

std::string decoderName(const DecoderInfo& info) {
  switch (info.kind) {
    case DecoderInfo::Kind::Software:
      return "software (" + info.codec + ", " + std::to_string(info.threads) +
             (info.threads == 1 ? " thread)" : " threads)");
    case DecoderInfo::Kind::Vaapi:
      return "VA-API (" + info.codec + ")";
    default:
      return "none";
  }
}

std::string decoderText(const DecoderInfo& info) {
  switch (info.kind) {
    case DecoderInfo::Kind::Software:
      return "ソフトウェア (" + info.codec + ", " + std::to_string(info.threads) + "スレッド)";
    case DecoderInfo::Kind::Vaapi:
      return "VA-API (" + info.codec + ")";
    default:
      return "なし";
  }
}

bool updateMovieSwitches(VideoPlayback s) {
  auto& st = s.st;
  auto& route = st.route;
  for (MovieSwitchData& row : route.movieSwitches) {
    const StationData* station = route.stations.at(row.next);
    const bool inStation = station != nullptr && station->position_s <= st.positionCm &&
                           st.positionCm <= station->position_e;

    // The sound that goes with a station movie.
    if (st.movieMode == MovieMode::SideStanding && inStation && row.soundf < st.subMovieFrame &&
        st.subMovieFrame < row.soundf + 10) {
      int ch = routeChannel(st, row.sound);
      if (ch >= 0 && (st.sound.status(ch) & SoundDesk::kPlaying) == 0) st.sound.play(ch);
    }

    const bool standing = Round(st.speedKmh) == 0;
    if (row.swtype == 2 && standing) {
      // A station movie: plays at a fixed rate while the train stands at the station.
      if (!inStation || !(row.time < st.clockTicks)) continue;
      if (st.movieMode == MovieMode::RouteVideo && !row.done) {
        if (st.movieReady == 0) return false;
        st.movieReady = 0;
        st.movieMode = MovieMode::SideStanding;
        st.videoFrame = station->Start;
        st.report.trainSnapped(row.next, st.positionCm, station->position);
        st.positionCm = station->position;
        st.subMovieFrame = 0;
        st.subMovieOffset = st.videoFrame;
        st.subMovieEnd = row.endf;
        if (openWithMessages(s, sideVideoPath(s.st, row.name)) != VideoOpenResult::Ok) {
          returnToRouteVideo(s, row, station->Start);
          continue;
        }
        st.movieReady = 1;
        st.decodedFrame = -1;
        // No move to a station while a side video plays.
        s.ui.setMenuEnabled(MenuItem::Move, false);
      } else if (st.movieMode == MovieMode::SideStanding && st.subMovieFrame >= st.subMovieEnd) {
        st.movieMode = MovieMode::Switching;
        if (st.movieReady == 0) return false;
        returnToRouteVideo(s, row, station->Start);
      }
      continue;
    }

    // A side video that follows the position; only rows of type 0 and 1 start one.
    const bool startsSwitch = row.swtype == 0 || row.swtype == 1;
    if (startsSwitch && row.Start <= st.videoFrame && st.videoFrame <= row.Stop) {
      if (st.movieMode != MovieMode::RouteVideo || row.done) continue;
      st.movieMode = MovieMode::Switching;
      if (st.movieReady == 0) return false;
      st.subMovieFrame = st.videoFrame - row.Start;
      st.subMovieOffset = row.Start;
      st.movieReady = 0;
      if (openWithMessages(s, sideVideoPath(s.st, row.name)) != VideoOpenResult::Ok) {
        returnToRouteVideo(s, row, st.videoFrame);
        continue;
      }
      st.subMovieEnd = row.endf;
      s.video.decodeFrame(1, s.frame);
      s.sideFrame = s.frame;
      st.movieReady = 1;
      st.decodedFrame = -1;
      st.movieMode = MovieMode::SideRunning;
      s.ui.setMenuEnabled(MenuItem::Move, false);
    } else if (st.movieMode == MovieMode::SideRunning && !row.done &&
               st.subMovieEnd <= st.subMovieFrame && st.subMovieFrame <= st.subMovieEnd + 60 &&
               st.videoFrame < row.next) {
      // The side video has run out: the line continues at frame `next` of the route video.
      returnToRouteVideo(s, row, row.next);
    }
  }
  return true;
}

}  // namespace rv
