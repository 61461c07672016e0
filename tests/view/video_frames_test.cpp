#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/memory/memory_mixer.h"
#include "platform/memory/memory_pictures.h"
#include "platform/memory/memory_store.h"
#include "platform/memory/recording_ui.h"
#include "route/run_report.h"
#include "run/session.h"
#include "test_util.h"
#include "view/video_frames.h"

namespace rv {
namespace {

// A video source whose frames carry their number in the first pixel; open results by path.
class FakeVideo : public VideoSource {
 public:
  VideoOpenResult open(const std::string& path) override {
    opened.push_back(path);
    auto it = results.find(path);
    const VideoOpenResult r = it == results.end() ? VideoOpenResult::Ok : it->second;
    current = r == VideoOpenResult::Ok ? path : "";
    return r;
  }
  void close() override { current.clear(); }
  bool isOpen() const override { return !current.empty(); }
  int length() const override {
    if (current.empty()) return 0;
    auto it = lengths.find(current);
    return it == lengths.end() ? 1000 : it->second;
  }
  bool decodeFrame(int n, FrameBuffer& out) override {
    if (!isOpen() || n < 0 || n >= length()) return false;
    decoded.push_back(n);
    out.width = out.height = 1;
    out.stride = 4;
    out.pixels = {static_cast<uint8_t>(n), 0, 0, 0};
    return true;
  }
  // Frames in `seeking` are left in flight by showFrame, as a decoder thread leaves a long
  // seek, and come by deliver() once `arrived` is set.
  FrameStatus showFrame(int n, double framesPerPass, FrameBuffer& out) override {
    asked.push_back({n, framesPerPass});
    if (seeking.count(n)) {
      inFlight = n;
      return FrameStatus::Pending;
    }
    return VideoSource::showFrame(n, framesPerPass, out);
  }
  bool deliver(FrameBuffer& out) override {
    ++delivers;
    if (inFlight < 0 || !arrived) return false;
    const int n = inFlight;
    inFlight = -1;
    return decodeFrame(n, out);
  }
  DecoderInfo decoderInfo() const override { return info; }
  std::map<std::string, VideoOpenResult> results;
  std::map<std::string, int> lengths;
  std::vector<std::string> opened;
  std::vector<int> decoded;
  std::vector<std::pair<int, double>> asked;  // frame, frames per pass
  std::set<int> seeking;
  int inFlight = -1;
  bool arrived = false;
  int delivers = 0;
  DecoderInfo info;
  std::string current;
};

struct VideoFixture {
  RecordingUi ui;
  MemoryMixer mixer;
  MemoryStore store;
  MemoryPictureLoader pictures;
  FakeVideo video;
  DefaultRandom random{1};
  DrivingSession session{Ports{ui, mixer, store, pictures, video, random}};
  DrivingState& st = session.st;

  VideoFixture() {
    mixer.acceptAllFiles = true;
    st.programFolder = "/pack/";
    st.settings.videoFolder = "movie\\";
    st.settings.videoFps = 30;
    st.settings.videoLengthFactor = 1;
    st.route.videoName = "line";
    st.movieReady = 1;
  }
  const std::string mainPath = "/pack/movie\\line.avi";
  // The tick's video switches as the session runs them: the sound desk reads the mixer first,
  // and the sounds they ask for reach it afterwards.
  bool movieSwitches() {
    bool going = false;
    session.handleInput([&] { going = updateMovieSwitches(session.playback()); });
    return going;
  }
};

// Runs `passes` idle passes' worth of frame advance with a fixed frame time.
int framesAfter(VideoFixture& f, int passes, double frameMs) {
  int start = f.st.videoFrame;
  f.st.frameMs = frameMs;
  for (int i = 0; i < passes; ++i) {
    f.session.handleInput([&] { advanceVideoFrame(f.session.playback()); });
  }
  return f.st.videoFrame - start;
}

TEST(VideoFrames, AdvanceFollowsSpeedOverFilmSpeed) {
  // 40 passes of 25 ms are one second; every quantity here is exact in binary.
  struct Case {
    int fps;
    double film, speed;
    int frames;
  } cases[] = {
      {30, 60, 60, 30},    // filmed speed: the natural frame rate
      {30, 60, 30, 15},    // half speed: half the rate
      {15, 60, 60, 15},    // a 15 fps video
      {30, 60, 0, 0},      // standing still
      {30, 60, -60, -30},  // backwards
      {30, 30, 60, 60},    // twice the filmed speed
  };
  for (const Case& c : cases) {
    VideoFixture f;
    f.st.settings.videoFps = c.fps;
    f.st.filmSpeedKmh = c.film;
    f.st.speedKmh = c.speed;
    f.st.videoFrame = 500;
    EXPECT_EQ(framesAfter(f, 40, 25.0), c.frames)
        << c.fps << " fps, film " << c.film << ", speed " << c.speed;
  }
}

TEST(VideoFrames, AtMostOneSecondOfVideoPerPass) {
  VideoFixture f;
  f.st.speedKmh = 60;
  f.st.filmSpeedKmh = 0;  // no profile: counts as 0.1 km/h
  f.st.videoFrame = 100;
  // 30 fps x 1 s x 60 / 0.1 = 18000 frames due; one pass moves 30.
  EXPECT_EQ(framesAfter(f, 1, 1000.0), 30);
  EXPECT_DOUBLE_EQ(f.st.filmSpeedKmh, 0.1);
  EXPECT_DOUBLE_EQ(f.st.frameAccum, 0.0);  // the rest of a whole number of frames
}

TEST(VideoFrames, LongPauseCountsAsTwentyMilliseconds) {
  VideoFixture f;
  f.session.tickTimerRunning = true;
  f.st.speedKmh = 60;
  f.st.filmSpeedKmh = 6;
  f.st.videoFrame = 100;
  // 1500 ms since the last step: counted as 20 ms, 30 / 50 x 60 / 6 = 6 frames (not 30).
  f.session.runIdlePass(1500.0);
  EXPECT_DOUBLE_EQ(f.st.frameMs, 20.0);
  EXPECT_EQ(f.st.videoFrame, 106);
}

TEST(VideoFrames, DecodesTheDueFrameOnceAndNothingBeyondTheVideo) {
  VideoFixture f;
  openRouteVideo(f.session.playback());
  f.video.lengths[f.mainPath] = 600;
  f.st.videoFrameCount = 600;
  f.st.frameMs = 25;
  f.st.filmSpeedKmh = 60;
  f.st.videoFrame = 10;
  advanceVideoFrame(f.session.playback());  // standing: frame 10 is due
  advanceVideoFrame(f.session.playback());  // unchanged: no second decode
  EXPECT_EQ(f.video.decoded, std::vector<int>{10});
  EXPECT_EQ(f.session.frameBitmap.pixels[0], 10);

  f.st.videoFrame = 600;  // at the end of the video: kept picture
  advanceVideoFrame(f.session.playback());
  f.st.videoFrame = -1;
  advanceVideoFrame(f.session.playback());
  EXPECT_EQ(f.video.decoded, std::vector<int>{10});

  // A decode already under way: the frame counts as shown, nothing is decoded.
  f.st.decodeBusy = 1;
  f.st.videoFrame = 20;
  advanceVideoFrame(f.session.playback());
  EXPECT_EQ(f.st.decodedFrame, 20);
  EXPECT_EQ(f.video.decoded, std::vector<int>{10});
}

TEST(VideoFrames, TheSourceHearsHowFastAndWhichWayTheFramesGo) {
  struct Case {
    double speed, film;
    MovieMode movieMode;
    double framesPerPass;  // 25 ms passes of a 30 frames/s video
  } cases[] = {
      {60, 60, MovieMode::RouteVideo, 0.75},     // the filmed speed: 30 frames a second
      {120, 60, MovieMode::RouteVideo, 1.5},     // twice the filmed speed
      {-30, 60, MovieMode::RouteVideo, -0.375},  // backwards at half the filmed speed
      {0, 60, MovieMode::RouteVideo, 0},         // standing
      {0, 60, MovieMode::SideStanding, 0.75},    // a station video plays at its own rate
  };
  for (const Case& c : cases) {
    VideoFixture f;
    openRouteVideo(f.session.playback());
    f.st.videoFrameCount = 1000;
    f.st.frameMs = 25;
    f.st.speedKmh = c.speed;
    f.st.filmSpeedKmh = c.film;
    f.st.videoFrame = 500;
    f.st.movieMode = c.movieMode;
    f.st.subMovieEnd = 100;
    advanceVideoFrame(f.session.playback());
    ASSERT_FALSE(f.video.asked.empty()) << c.speed;
    EXPECT_DOUBLE_EQ(f.video.asked.back().second, c.framesPerPass) << c.speed;
  }
}

TEST(VideoFrames, ASeekInFlightLeavesThePictureAndTheRunAlone) {
  // The same passes with a source that decodes at once and one that leaves the seek to frame
  // 900 in flight: the driving state is the same, only the picture waits.
  DrivingState states[2];
  for (int inFlight = 0; inFlight < 2; ++inFlight) {
    VideoFixture f;
    openRouteVideo(f.session.playback());
    f.st.videoFrameCount = 1000;
    f.st.frameMs = 25;
    f.st.filmSpeedKmh = 60;
    f.st.videoFrame = 10;
    advanceVideoFrame(f.session.playback());
    ASSERT_EQ(f.session.frameBitmap.pixels[0], 10);
    if (inFlight) f.video.seeking.insert(900);
    f.st.videoFrame = 900;  // a jump
    advanceVideoFrame(f.session.playback());
    advanceVideoFrame(f.session.playback());
    if (inFlight) {
      // The last frame stays up while the seek runs; every pass asks whether it has ended.
      EXPECT_EQ(f.session.frameBitmap.pixels[0], 10);
      EXPECT_EQ(f.video.delivers, 1);
      f.video.arrived = true;
      advanceVideoFrame(f.session.playback());
      EXPECT_EQ(f.video.delivers, 2);
    } else {
      advanceVideoFrame(f.session.playback());
    }
    EXPECT_EQ(f.session.frameBitmap.pixels[0], 900 % 256);
    EXPECT_EQ(f.session.frameBitmap.number, -1);  // the fake does not number its pictures
    EXPECT_EQ(f.st.decodedFrame, 900);
    states[inFlight] = f.st;
  }
  EXPECT_EQ(states[0].videoFrame, states[1].videoFrame);
  EXPECT_EQ(states[0].decodedFrame, states[1].decodedFrame);
  EXPECT_EQ(states[0].decodeBusy, states[1].decodeBusy);
  EXPECT_EQ(states[0].frameAccum, states[1].frameAccum);
}

TEST(VideoFrames, TheDecoderIsNamed) {
  struct Case {
    DecoderInfo info;
    const char* english;
    const char* japanese;
  } cases[] = {
      {{DecoderInfo::Kind::Software, "h264", 3},
       "software (h264, 3 threads)",
       "ソフトウェア (h264, 3スレッド)"},
      {{DecoderInfo::Kind::Software, "mjpeg", 1},
       "software (mjpeg, 1 thread)",
       "ソフトウェア (mjpeg, 1スレッド)"},
      {{DecoderInfo::Kind::Vaapi, "h264", 0}, "VA-API (h264)", "VA-API (h264)"},
      {{}, "none", "なし"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decoderName(c.info), c.english);
    EXPECT_EQ(decoderText(c.info), c.japanese);
  }
  // Opening the route video tells the value display.
  VideoFixture f;
  f.video.info = {DecoderInfo::Kind::Software, "h264", 3};
  openRouteVideo(f.session.playback());
  EXPECT_EQ(f.st.videoDecoder, "ソフトウェア (h264, 3スレッド)");
}

TEST(VideoFrames, ForcedStopCrossedAtSpeed) {
  VideoFixture f;
  f.st.route.movieStops.add(1000);
  for (int i = 0; i < 3; ++i) f.st.veh.driveSoundFiles.add("d.wav");
  for (int i = 0; i < 2; ++i) f.st.route.routeSoundFiles.add("r.wav");
  // Channels 1 ... 3 + 2 + 22 call-out clips = 27 are silenced.
  for (int ch : {0, 1, 27, 28}) {
    f.mixer.load(ch, "x.wav");
    f.mixer.loopPlay(ch);
  }
  f.st.speedKmh = 80;
  f.st.powerHandle = 3;
  f.st.powerNotch = 3;
  f.st.filmSpeedKmh = 60;
  f.st.videoFrame = 995;
  f.st.prevVideoFrame = 995;
  // 30 / 10 x 80 / 60 = 4 frames per 100 ms pass: 995, 999, 1003 -> held at 1000.
  framesAfter(f, 2, 100.0);
  EXPECT_EQ(f.st.videoFrame, 1000);
  EXPECT_EQ(f.st.prevVideoFrame, 1000);
  EXPECT_EQ(f.st.speedKmh, 0);
  EXPECT_EQ(f.st.frameAccum, 0);
  EXPECT_EQ(f.st.powerHandle, 0);
  EXPECT_EQ(f.st.powerNotch, 0);
  EXPECT_NE(f.mixer.status(0), 0);
  EXPECT_EQ(f.mixer.status(1), 0);
  EXPECT_EQ(f.mixer.status(27), 0);
  EXPECT_NE(f.mixer.status(28), 0);

  // Running on from the stop frame does not stop again.
  f.st.speedKmh = 80;
  framesAfter(f, 1, 100.0);
  EXPECT_EQ(f.st.videoFrame, 1004);
}

TEST(VideoFrames, ForcedStopsBackwardsOnlyWhenTheDirectionSaysSo) {
  for (int direction : {0, 1}) {
    VideoFixture f;
    f.st.route.movieStops.add(1000);
    f.st.movieDirection = direction;
    f.st.speedKmh = -80;
    f.st.filmSpeedKmh = 60;
    f.st.videoFrame = f.st.prevVideoFrame = 1003;
    framesAfter(f, 1, 100.0);  // 1003 -> 999 crosses 1000 going down
    EXPECT_EQ(f.st.videoFrame, direction == 1 ? 1001 : 999) << direction;
    EXPECT_EQ(f.st.speedKmh, direction == 1 ? 0 : -80) << direction;
  }
}

TEST(VideoFrames, OpenMessagesAndStartFrame) {
  const std::string codec = "DivXビデオコーデックがインストールされていない可能性があります。";
  const std::string named = " /pack/movie\\line.avi";  // every message names the file
  struct Case {
    VideoOpenResult result;
    std::vector<std::string> messages;
  } cases[] = {
      {VideoOpenResult::Ok, {}},
      {VideoOpenResult::BadFormat, {"映像ファイルを開けません/pack/movie\\line.avi"}},
      {VideoOpenResult::NoMemory, {"メモリ不足" + named}},
      {VideoOpenResult::ReadError, {"読み取りエラー" + named}},
      {VideoOpenResult::CannotOpen, {"映像オープンエラー" + named}},
      {VideoOpenResult::NoFileInfo, {"FileInfoエラー" + named}},
      {VideoOpenResult::NoStream, {"GetStreamエラー" + named, codec}},
      {VideoOpenResult::NoDecoder, {"GetFrameOpenエラー" + named, codec}},
      {static_cast<VideoOpenResult>(-12), {"映像オープンエラー" + named}},  // any other failure
  };
  for (const Case& c : cases) {
    VideoFixture f;
    f.video.results[f.mainPath] = c.result;
    f.video.lengths[f.mainPath] = 900;
    f.st.settings.videoLengthFactor = 2;
    f.st.route.startPosition = 77;
    openRouteVideo(f.session.playback());
    EXPECT_EQ(f.ui.messages, c.messages) << static_cast<int>(c.result);
    EXPECT_EQ(f.st.videoFrameCount, c.result == VideoOpenResult::Ok ? 1800 : 0)
        << static_cast<int>(c.result);
    EXPECT_EQ(f.st.videoFrame, 77);
    EXPECT_EQ(f.st.decodedFrame, 1);
  }
}

TEST(VideoFrames, AVideoWithoutFramesIsReportedNamingIt) {
  VideoFixture f;
  f.video.results[f.mainPath] = VideoOpenResult::Ok;
  f.video.lengths[f.mainPath] = 0;
  openRouteVideo(f.session.playback());
  EXPECT_EQ(f.ui.messages,
            std::vector<std::string>{"映像ファイルを開けません/pack/movie\\line.avi (0 frames)"});
  EXPECT_EQ(f.st.videoFrameCount, 0);
}

TEST(VideoFrames, StartStationSetsTheStartFrame) {
  VideoFixture f;
  f.st.route.stations.add(StationData{});
  StationData second;
  second.Start = 4321;
  f.st.route.stations.add(second);
  f.st.startStationIndex = 1;
  openRouteVideo(f.session.playback());
  EXPECT_EQ(f.st.videoFrame, 4321);
  f.st.startStationIndex = 7;  // no such station: the route's start position
  f.st.route.startPosition = 5;
  openRouteVideo(f.session.playback());
  EXPECT_EQ(f.st.videoFrame, 5);
}

TEST(VideoFrames, TheRouteVideoOfARunIsKnownBeforeTheRunIsLoaded) {
  struct Case {
    const char* what;
    std::string folder;  // "[Path]" of the settings file
    std::vector<std::string> route;
    int startStation;
    bool planned;
    int frame;
  };
  const std::vector<std::string> route = {"[StartPos]", "507", "[DataName]", "lumen"};
  const Case cases[] = {
      {"a folder in the pack", "movie\\", route, 0, true, 507},
      {"a folder elsewhere", "/videos/", route, 0, true, 507},
      {"no folder", "", route, 0, true, 507},
      {"a run from a station", "movie\\", route, 2, false, 0},
      {"no video named", "movie\\", {"[StartPos]", "507"}, 0, false, 0},
      {"a start before the video", "movie\\", {"[StartPos]", "-5", "[DataName]", "x"}, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::writeSjisLines(dir.file("railvane.dat"),
                         {"[Disp]", "30,1", "0", "640", "360", "0", "[Path]", c.folder});
    test::writeSjisLines(dir.file("line.dat"), c.route);
    ScenarioChoice choice;
    choice.programFolder = dir.path() + "/";
    choice.routeFileName = "line.dat";
    choice.startStationIndex = c.startStation;
    const std::optional<PlannedVideo> planned = plannedRouteVideo(choice);
    ASSERT_EQ(planned.has_value(), c.planned);
    if (!planned) continue;
    // The very file the run opens.
    DrivingState st;
    st.programFolder = choice.programFolder;
    st.settings.videoFolder = c.folder;
    st.route.videoName = "lumen";
    EXPECT_EQ(planned->path, routeVideoPath(st));
    EXPECT_EQ(planned->frame, c.frame);
  }
  // Without the settings file nothing is known.
  test::TempDir empty;
  test::writeSjisLines(empty.file("line.dat"), route);
  ScenarioChoice choice;
  choice.programFolder = empty.path() + "/";
  choice.routeFileName = "line.dat";
  EXPECT_FALSE(plannedRouteVideo(choice));
}

// A station at index 1 with its stop window 10000 ... 12000 cm, and a station movie row.
void addStationMovie(VideoFixture& f) {
  f.st.route.stations.add(StationData{});
  StationData st1;
  st1.Start = 2000;
  st1.position = 11000;
  st1.position_s = 10000;
  st1.position_e = 12000;
  f.st.route.stations.add(st1);
  MovieSwitchData row;
  row.swtype = 2;
  row.name = "platform";
  row.endf = 90;
  row.next = 1;
  row.time = 3000;
  row.soundf = 40;
  row.sound = 1;
  f.st.route.movieSwitches.add(row);
  f.st.route.routeSoundFiles.add("a.wav");
  f.st.route.routeSoundFiles.add("b.wav");
  f.mixer.load(1, "b.wav");  // route sound 1 on channel 0 drive sounds + 1
}

TEST(VideoFrames, StationMoviePlaysWhileStandingAndResumesAtTheStation) {
  VideoFixture f;
  addStationMovie(f);
  f.st.positionCm = 10500;
  f.st.videoFrame = 1990;
  f.st.clockTicks = 2999;  // not yet after the row's time
  EXPECT_TRUE(f.movieSwitches());
  EXPECT_EQ(f.st.movieMode, MovieMode::RouteVideo);

  f.st.clockTicks = 3001;
  f.st.speedKmh = 0.6;  // rounds to 1: still moving
  EXPECT_TRUE(f.movieSwitches());
  EXPECT_EQ(f.st.movieMode, MovieMode::RouteVideo);

  f.st.speedKmh = 0.4;
  EXPECT_TRUE(f.movieSwitches());
  EXPECT_EQ(f.st.movieMode, MovieMode::SideStanding);
  EXPECT_EQ(f.st.videoFrame, 2000);
  EXPECT_DOUBLE_EQ(f.st.positionCm, 11000);
  EXPECT_EQ(f.st.subMovieOffset, 2000);
  EXPECT_EQ(f.st.subMovieEnd, 90);
  EXPECT_EQ(f.st.decodedFrame, -1);
  EXPECT_EQ(f.video.opened.back(), "/pack/movie\\platform.avi");
  EXPECT_FALSE(f.ui.menuEnabled[MenuItem::Move]);  // no move while a side video plays

  // The idle pass decodes the side video's frame, not the route's.
  f.st.subMovieFrame = 41;
  f.st.frameMs = 16;
  advanceVideoFrame(f.session.playback());
  EXPECT_EQ(f.video.decoded.back(), 41);

  // Its sound starts between frames soundf + 1 and soundf + 9, once.
  EXPECT_TRUE(f.movieSwitches());
  EXPECT_EQ(f.mixer.channel(1).plays, 1);
  EXPECT_TRUE(f.movieSwitches());
  EXPECT_EQ(f.mixer.channel(1).plays, 1);

  // The movie ran out: back to the route video at the station's frame, never again.
  f.st.subMovieFrame = 90;
  f.st.videoFrame = 2003;
  EXPECT_TRUE(f.movieSwitches());
  EXPECT_EQ(f.st.movieMode, MovieMode::RouteVideo);
  EXPECT_EQ(f.st.videoFrame, 2000);
  EXPECT_EQ(f.st.subMovieFrame, 0);
  EXPECT_TRUE(f.st.route.movieSwitches[0].done);
  EXPECT_EQ(f.video.opened.back(), f.mainPath);
  EXPECT_TRUE(f.ui.menuEnabled[MenuItem::Move]);
  EXPECT_TRUE(f.movieSwitches());
  EXPECT_EQ(f.st.movieMode, MovieMode::RouteVideo);
}

TEST(VideoFrames, AStopTheStationMoviePutsOnTheMarkIsReportedWhereTheTrainStopped) {
  VideoFixture f;
  addStationMovie(f);
  f.st.clockTicks = 3001;
  // Creeping the last centimetres, 1.8 m short of the stop position: the movie takes over and
  // puts the train on the mark.
  f.st.positionCm = 10820;
  f.st.speedKmh = 0.4;
  updateRunReport(f.st);
  ASSERT_TRUE(f.movieSwitches());
  ASSERT_DOUBLE_EQ(f.st.positionCm, 11000);
  f.st.speedKmh = 0;
  updateRunReport(f.st);
  ASSERT_EQ(f.st.report.stops.size(), 1u);
  EXPECT_EQ(f.st.report.stops[0].stopErrorCm, -180);
  EXPECT_TRUE(f.st.report.stops[0].inWindow);
  // Departing from the mark and stopping at the next station counts as usual there.
  f.st.speedKmh = 30;
  f.st.positionCm = 30000;
  updateRunReport(f.st);
  EXPECT_EQ(f.st.report.snapShiftCm, 0);
}

TEST(VideoFrames, SwitchDueWhileTheVideoIsNotReadyEndsTheTick) {
  VideoFixture f;
  addStationMovie(f);
  f.st.positionCm = 10500;
  f.st.clockTicks = 3001;
  f.st.movieReady = 0;
  EXPECT_FALSE(f.movieSwitches());
  EXPECT_EQ(f.st.movieMode, MovieMode::RouteVideo);
}

TEST(VideoFrames, RunningSwitchFollowsThePositionAndRejoinsAtNext) {
  VideoFixture f;
  MovieSwitchData row;
  row.swtype = 0;
  row.Start = 100;
  row.Stop = 110;
  row.name = "branch";
  row.endf = 300;
  row.next = 5000;
  f.st.route.movieSwitches.add(row);
  f.st.videoFrame = 104;
  EXPECT_TRUE(f.movieSwitches());
  EXPECT_EQ(f.st.movieMode, MovieMode::SideRunning);
  EXPECT_FALSE(f.ui.menuEnabled[MenuItem::Move]);
  EXPECT_EQ(f.st.subMovieFrame, 4);
  EXPECT_EQ(f.st.subMovieOffset, 100);
  EXPECT_EQ(f.video.decoded, std::vector<int>{1});  // the first picture, kept in both bitmaps
  EXPECT_EQ(f.session.frameBitmap2.pixels, f.session.frameBitmap.pixels);

  // The idle pass shows side frame videoFrame - Start.
  f.st.videoFrame = 250;
  f.st.frameMs = 16;
  advanceVideoFrame(f.session.playback());
  EXPECT_EQ(f.st.subMovieFrame, 150);
  EXPECT_EQ(f.video.decoded.back(), 150);

  // 60 frames past its end it still rejoins; the line continues at frame 5000.
  f.st.videoFrame = 460;
  advanceVideoFrame(f.session.playback());
  EXPECT_EQ(f.st.subMovieFrame, 360);
  EXPECT_TRUE(f.movieSwitches());
  EXPECT_EQ(f.st.movieMode, MovieMode::RouteVideo);
  EXPECT_EQ(f.st.videoFrame, 5000);
  EXPECT_TRUE(f.st.route.movieSwitches[0].done);
  EXPECT_EQ(f.video.opened.back(), f.mainPath);
}

TEST(VideoFrames, SideVideoThatCannotBeOpenedReturnsToTheRouteVideoOnce) {
  VideoFixture f;
  MovieSwitchData row;
  row.swtype = 1;
  row.Start = 100;
  row.Stop = 110;
  row.name = "missing";
  row.endf = 300;
  row.next = 5000;
  f.st.route.movieSwitches.add(row);
  f.video.results["/pack/movie\\missing.avi"] = VideoOpenResult::CannotOpen;
  f.st.videoFrame = 104;
  EXPECT_TRUE(f.movieSwitches());
  EXPECT_TRUE(f.movieSwitches());
  EXPECT_EQ(f.ui.messages, std::vector<std::string>{"映像オープンエラー /pack/movie\\missing.avi"});
  EXPECT_EQ(f.st.movieMode, MovieMode::RouteVideo);
  EXPECT_EQ(f.st.movieReady, 1);
  EXPECT_EQ(f.st.videoFrame, 104);
  EXPECT_TRUE(f.st.route.movieSwitches[0].done);
  EXPECT_EQ(f.video.opened.back(), f.mainPath);
}

}  // namespace
}  // namespace rv
