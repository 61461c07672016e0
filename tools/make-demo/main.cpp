// make-demo: writes the Railvane demo scenario pack.
//
//   make-demo [--video-size WxH] [--keyint N] [--bframes N] [OUT]
//                              generate the pack into OUT (default build/demo); the options set
//                              the route video's size (default 640x360), the frames from one key
//                              frame to the next (default 25) and the B-frames between reference
//                              frames (default 0)
//   make-demo --verify DIR     check a generated pack and print what is wrong
//   make-demo --stills DIR     write three pictures of the route video (station, tunnel, crossing)
#include <QGuiApplication>
#include <QPainter>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "artwork.h"
#include "data_files.h"
#include "line_layout.h"
#include "pack.h"
#include "routes.h"
#include "scenery.h"
#include "sounds.h"
#include "verify.h"
#include "video_encoder.h"

namespace fs = std::filesystem;
using namespace demo;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Progress lines, from both threads, each with the seconds since the start; flushed at once so
// that a terminal or a log shows them while the work goes on.
const Clock::time_point gStart = Clock::now();
std::mutex gSayMutex;

[[gnu::format(printf, 1, 2)]] void say(const char* format, ...) {
  std::lock_guard<std::mutex> lock(gSayMutex);
  std::printf("[%5.1f s] ", since(gStart));
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
}

constexpr int kStationMovieFrames = 8 * kFps;
constexpr int kOpeningFrames = 5 * kFps;

// The route video's size and coding; the other videos keep the defaults.
struct RouteVideo {
  int width = kVideoWidth;
  int height = kVideoHeight;
  VideoCoding coding = kDemoCoding;
};

int renderRouteVideo(const Pack& pack, const Line& line, const RouteVideo& video) {
  Scenery scenery(line, video.width, video.height);
  VideoEncoder enc(pack.prepare(std::string("movie/") + kVideoName + ".avi").string(), video.width,
                   video.height, kFps, video.coding);
  QImage img(video.width, video.height, QImage::Format_RGB32);
  const int n = line.frameCount();
  int shown = 0;
  for (int f = 0; f < n; ++f) {
    const double step = f + 1 < n ? line.frameM[f + 1] - line.frameM[f] : 0;
    scenery.render(img, line.frameM[f], f, step);
    enc.add(img);
    // Every tenth of the film.
    if (const int tenth = (f + 1) * 10 / n; tenth > shown) {
      shown = tenth;
      say("route video %3d %% (%d of %d frames)", tenth * 10, f + 1, n);
    }
  }
  enc.finish();
  return enc.frames();
}

// The side video of the station stop at Hoshikawa: passengers walk to the doors.
int renderStationMovie(const Pack& pack, const Line& line) {
  Scenery scenery(line, kVideoWidth, kVideoHeight);
  VideoEncoder enc(pack.prepare(std::string("movie/") + kStationMovieName + ".avi").string(),
                   kVideoWidth, kVideoHeight, kFps);
  QImage img(kVideoWidth, kVideoHeight, QImage::Format_RGB32);
  const double m = line.stations[2].stopM;
  for (int f = 0; f < kStationMovieFrames; ++f) {
    SceneExtras extras;
    extras.passengers = true;
    extras.passengerPhase = f / static_cast<double>(kStationMovieFrames - 1);
    scenery.render(img, m, f, 0, extras);
    enc.add(img);
  }
  enc.finish();
  return enc.frames();
}

int renderOpening(const Pack& pack, const Line& line) {
  Scenery scenery(line, kVideoWidth, kVideoHeight);
  VideoEncoder enc(pack.prepare("move/opening.avi").string(), kVideoWidth, kVideoHeight, kFps);
  QImage img(kVideoWidth, kVideoHeight, QImage::Format_RGB32);
  QFont title("IPAGothic");
  title.setPixelSize(40);
  title.setBold(true);
  QFont sub("IPAGothic");
  sub.setPixelSize(20);
  for (int f = 0; f < kOpeningFrames; ++f) {
    const double m = line.crossingM - 260 + f * 0.6;
    scenery.render(img, m, f, 0.6);
    QPainter p(&img);
    const int alpha = std::clamp((f - 20) * 6, 0, 255);
    p.setFont(title);
    p.setPen(QColor(0, 0, 0, alpha * 2 / 3));
    p.drawText(QRect(3, 103, kVideoWidth, 60), Qt::AlignCenter, "鉄道運転シミュレータ");
    p.setPen(QColor(255, 255, 255, alpha));
    p.drawText(QRect(0, 100, kVideoWidth, 60), Qt::AlignCenter, "鉄道運転シミュレータ");
    p.setFont(sub);
    p.drawText(QRect(0, 160, kVideoWidth, 30), Qt::AlignCenter, "Railvane  —  ルーメン線");
    p.end();
    enc.add(img);
  }
  enc.finish();
  return enc.frames();
}

// Three pictures of the route video for the documentation: a station, the tunnel, the crossing.
int stillsMain(const fs::path& dir) {
  const Line line = buildLumenLine();
  Scenery scenery(line, kVideoWidth, kVideoHeight);
  const std::pair<const char*, double> shots[] = {{"demo-station.png", line.stations[2].stopM - 48},
                                                  {"demo-tunnel.png", line.tunnelFromM + 150},
                                                  {"demo-crossing.png", line.crossingM - 22}};
  fs::create_directories(dir);
  for (const auto& [name, m] : shots) {
    QImage img(kVideoWidth, kVideoHeight, QImage::Format_RGB32);
    const int f = line.frameAt(m);
    scenery.render(img, line.frameM[f], f, line.frameM[f + 1] - line.frameM[f]);
    if (!img.save(QString::fromStdString((dir / name).string()))) return 1;
    std::printf("%s: frame %d\n", name, f);
  }
  return 0;
}

int verifyMain(const fs::path& dir) {
  const VerifyReport r = verifyPack(dir);
  std::printf("checked %d files, %d references, %d WAV files, %d pictures\n", r.filesChecked,
              r.referencesChecked, r.wavFiles, r.pictures);
  std::printf("route video: %d frames (profiles reach frame %d); pack size %.1f MB\n",
              r.mainVideoFrames, r.lastProfileFrame, r.packBytes / 1e6);
  for (const std::string& p : r.problems) std::printf("PROBLEM: %s\n", p.c_str());
  std::printf(r.problems.empty() ? "OK\n" : "%zu problems\n", r.problems.size());
  return r.problems.empty() ? 0 : 1;
}

// A whole number within [min, max], or -1.
int wholeNumber(const std::string& text, int min, int max) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  const int v = std::stoi(text);
  return v >= min && v <= max ? v : -1;
}

constexpr const char* kUsage =
    "usage: make-demo [--video-size WxH] [--keyint N] [--bframes N] [OUT]\n"
    "       make-demo --verify DIR\n       make-demo --stills DIR\n";

// The options of a pack: the route video's size and coding, and the folder. False with a
// message when an option is wrong.
bool parsePackOptions(int argc, char** argv, RouteVideo& video, fs::path& out) {
  out = "build/demo";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::string value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--video-size") {
      const size_t x = value.find('x');
      const int w = x == std::string::npos ? -1 : wholeNumber(value.substr(0, x), 64, 7680);
      const int h = x == std::string::npos ? -1 : wholeNumber(value.substr(x + 1), 36, 4320);
      // 4:2:0 pictures have even sides; the scenery keeps the 16:9 view's proportions.
      if (w < 0 || h < 0 || w % 2 != 0 || h % 2 != 0 || w * 9 != h * 16) {
        std::fprintf(stderr, "--video-size takes WIDTHxHEIGHT in 16:9, even, 64x36 to 7680x4320\n");
        return false;
      }
      video.width = w;
      video.height = h;
      ++i;
    } else if (arg == "--keyint" || arg == "--bframes") {
      const bool keyint = arg == "--keyint";
      const int v = keyint ? wholeNumber(value, 1, 1000) : wholeNumber(value, 0, 16);
      if (v < 0) {
        std::fprintf(stderr,
                     keyint ? "--keyint takes 1 to 1000 frames\n" : "--bframes takes 0 to 16\n");
        return false;
      }
      (keyint ? video.coding.keyint : video.coding.bframes) = v;
      ++i;
    } else if (arg.starts_with("-") || i + 1 < argc) {
      std::fprintf(stderr, "%s", kUsage);
      return false;
    } else {
      out = arg;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  try {
    if (argc >= 3 && std::string(argv[1]) == "--verify") return verifyMain(argv[2]);
    if (argc >= 3 && std::string(argv[1]) == "--stills") return stillsMain(argv[2]);
    RouteVideo video;
    fs::path out;
    if (!parsePackOptions(argc, argv, video, out)) return 2;
    const Clock::time_point t0 = Clock::now();
    say("writing the demo pack to %s (about half a minute)", out.string().c_str());
    if (video.width != kVideoWidth || video.coding.keyint != kDemoCoding.keyint ||
        video.coding.bframes != kDemoCoding.bframes) {
      say("route video %d x %d, a key frame every %d frames, %d B-frames", video.width,
          video.height, video.coding.keyint, video.coding.bframes);
    }
    fs::create_directories(out);
    const Pack pack(out);
    const Line line = buildLumenLine();
    const std::vector<RouteInfo> routes = buildRoutes(line);
    const std::vector<VehicleFile> vehicles = vehicleFiles();

    // Sounds are made on a second thread (mostly waiting for espeak-ng) while the videos render.
    std::exception_ptr soundError;
    std::thread soundThread([&] {
      try {
        writeRouteSounds(pack, line);
        say("route sounds, announcements and call-outs written");
        writeVehicleSounds(pack, "", Family::kE233);
        writeVehicleSounds(pack, "", Family::k209);
        writeVehicleSounds(pack, "dc/", Family::kKiha);
        say("vehicle sounds written");
      } catch (...) {
        soundError = std::current_exception();
      }
    });
    const int routeFrames = renderRouteVideo(pack, line, video);
    const double tVideo = since(t0);
    const int movieFrames = renderStationMovie(pack, line);
    say("station video written (%d frames)", movieFrames);
    const int openingFrames = renderOpening(pack, line);
    say("opening movie written (%d frames)", openingFrames);

    pack.writeText("mascon.dat", masconLines());
    pack.writeText("operation.dat", operationLines());
    for (const VehicleFile& v : vehicles) {
      pack.writeText(v.folder + v.file, vehicleLines(v));
      writeVehicleArt(pack, v.folder, v.art);
    }
    say("vehicle files and cab panels written");
    for (const RouteInfo& r : routes) {
      pack.writeText(r.file, routeLines(line, r, r.stationMovie ? movieFrames : 0));
      writeRouteStaffArt(pack, line, r);
    }
    writeRouteSignArt(pack, line);
    writeTitleArt(pack, line, routes);
    pack.writeBytes("readme.html", readmeHtml(line, routes));
    say("route files, pictures and readme.html written");
    soundThread.join();
    if (soundError) std::rethrow_exception(soundError);
    // The settings file comes last: a pack whose making was cut short has none.
    pack.writeText("railvane.dat", settingsLines());

    uintmax_t bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
      if (e.is_regular_file()) bytes += e.file_size();
    }
    std::printf("demo pack written to %s in %.1f s (route video %.1f s)\n", out.string().c_str(),
                since(t0), tVideo);
    std::printf("frames: route video %d, station video %d, opening %d; size %.1f MB\n", routeFrames,
                movieFrames, openingFrames, bytes / 1e6);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-demo: %s\n", e.what());
    return 1;
  }
}
