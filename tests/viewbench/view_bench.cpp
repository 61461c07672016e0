// rv_view_bench [VIDEO.avi] [--scale S]: frames per second of decoding every frame of the
// video in order, of decoding plus composing each frame into the cab view (a panel across the
// lower third with twelve lamps, eight needles and a digital speed that change every frame, the
// stop lines and fourteen shadowed texts of which one changes every frame) with the full redraw
// and with the cached composition, and of `ffmpeg -threads 1 -i VIDEO -f null -` on the same
// file (its own -benchmark time, without the process start). Our decoder runs with one thread
// too. With --scale S the view is also composed at S times its size, the frames scaled while
// they are converted (the full-screen window). Without a video it makes a 1280 x 720 MJPEG test
// video of 600 frames with ffmpeg first.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ffmpeg/ffmpeg_video.h"
#include "platform/sprite_scene.h"
#include "view/qt_cab_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string tempDir() {
  auto dir = std::filesystem::temp_directory_path() / "rv_view_bench";
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::string savePicture(const std::string& dir, const char* name, const QImage& img) {
  std::string path = dir + "/" + name;
  img.save(QString::fromStdString(path));
  return path;
}

// A cab panel of the size a real vehicle file gives: pictures with a colour key.
std::vector<int> needles;
int digital = -1;

// What changes every frame while driving: the needles, the digital speed and the speed text.
void animate(rv::SpriteScene& scene, int n) {
  for (size_t i = 0; i < needles.size(); ++i) scene.setAngle(needles[i], 100 + i * 60 + n % 90);
  scene.setPattern(digital, n % 200);
}

void buildPanel(rv::SpriteScene& scene, rv::QtPictureLoader& pictures, const std::string& dir,
                int W, int H) {
  QImage panel(W, H / 3, QImage::Format_RGB32);
  panel.fill(QColor(60, 70, 80));
  {
    QPainter p(&panel);
    p.fillRect(0, 0, W, 20, Qt::magenta);  // the see-through top edge
    p.setBrush(Qt::black);
    for (int i = 0; i < 4; ++i) p.drawEllipse(40 + i * 200, 40, 160, 160);
  }
  panel.setPixel(0, panel.height() - 1, qRgb(255, 0, 255));
  int img = scene.addImage(pictures, "img_Panel", savePicture(dir, "panel.png", panel), 0, 0, true);
  scene.addSprite(img, 0, H - panel.height(), 0, W, panel.height());

  QImage needle(150, 150, QImage::Format_RGB32);
  needle.fill(Qt::magenta);
  {
    QPainter p(&needle);
    p.fillRect(73, 5, 4, 70, Qt::white);
  }
  int n =
      scene.addImage(pictures, "img_Needle", savePicture(dir, "needle.png", needle), 0, 0, true);
  for (int i = 0; i < 8; ++i) {
    int id = scene.addSprite(n, 45 + (i % 4) * 200, H - panel.height() + 45, 64 + i, 150, 150);
    scene.setAngle(id, 100 + i * 60);
    needles.push_back(id);
  }
  QImage lamp(24, 24, QImage::Format_RGB32);
  lamp.fill(Qt::magenta);
  {
    QPainter p(&lamp);
    p.setBrush(Qt::yellow);
    p.drawEllipse(2, 2, 20, 20);
  }
  int lampImage =
      scene.addImage(pictures, "img_lamp", savePicture(dir, "lamp.png", lamp), 0, 0, true);
  for (int i = 0; i < 12; ++i) {
    scene.addSprite(lampImage, 20 + i * 40, H - panel.height() + 4, 52 + i % 8, 24, 24);
  }
  QImage digits(40 * 10, 60 * 20, QImage::Format_RGB32);
  digits.fill(Qt::darkGreen);
  int d =
      scene.addImage(pictures, "img_digi", savePicture(dir, "digits.png", digits), 40, 60, true);
  digital = scene.addSprite(d, W - 300, H - 120, 37, 40, 60);
  QImage line(8, 8, QImage::Format_RGB32);
  line.fill(Qt::yellow);
  int l = scene.addImage(pictures, "img_line", savePicture(dir, "line.png", line), 0, 0, false);
  for (int i = 0; i < 3; ++i) {
    int id = scene.addSprite(l, 0, H / 2 + 20 * i, 100, W, 2);
    scene.setAlpha(id, 64);
  }
}

void drawTexts(rv::QtCabView& view, int W, int H, int n) {
  char speed[32];
  std::snprintf(speed, sizeof speed, "  %.1f km/h", 40 + (n % 400) / 10.0);
  const char* texts[] = {speed,      "最高95",   "前進", "P3", "B0", "", "ただいま 中央",
                         "12:34:56", "両数 6両", "",     "",   "",   "", ""};
  for (int i = 0; i < 14; ++i) {
    int x = i < 6 ? W * 7 / 10 + (i % 3) * 60 : W / 100;
    int y = H * 8 / 10 + (i % 5) * 20;
    view.drawText(x + 2, y + 2, 13, 0xFF000000u, texts[i]);
    view.drawText(x, y, 13, 0xFFFFFFFFu, texts[i]);
  }
}

}  // namespace

struct Timing {
  double decodeS = 0;
  double fullS = 0;
  double cachedS = 0;
};

// Decodes every frame at the view's composed size, alone and followed by each composition.
Timing measure(const std::string& video, rv::QtPictureLoader& pictures, rv::SpriteScene& scene,
               int W, int H, double scale, const std::string& dir) {
  Timing t;
  rv::FfmpegVideoSource source;
  source.setThreadCount(1);
  source.open(video);
  const int frames = source.length();
  rv::QtCabView probe(pictures, W, H);
  probe.setScale(scale);
  source.setOutputSize(scale == 1.0 ? 0 : probe.composedSize().width(),
                       scale == 1.0 ? 0 : probe.composedSize().height());
  rv::FrameBuffer frame;
  auto t0 = Clock::now();
  for (int n = 0; n < frames; ++n) source.decodeFrame(n, frame);
  t.decodeS = secondsSince(t0);
  for (bool caching : {false, true}) {
    rv::QtCabView view(pictures, W, H);
    view.setScale(scale);
    view.setCaching(caching);
    view.sleeps = false;
    t0 = Clock::now();
    for (int n = 0; n < frames; ++n) {
      source.decodeFrame(n, frame);
      animate(scene, n);
      view.loadSurface(frame);
      drawTexts(view, W, H, n);
      view.compose(scene);
      view.present();
    }
    (caching ? t.cachedS : t.fullS) = secondsSince(t0);
    if (caching) {
      savePicture(dir, scale == 1.0 ? "last_frame.png" : "last_frame_scaled.png", view.presented());
    }
  }
  return t;
}

// FFmpeg's own decoding time of the whole file (-benchmark's rtime), or -1.
double ffmpegSeconds(const std::string& video) {
  std::string cmd =
      "ffmpeg -hide_banner -nostats -benchmark -threads 1 -i '" + video + "' -f null - 2>&1";
  FILE* out = popen(cmd.c_str(), "r");
  if (!out) return -1;
  char line[512];
  double rtime = -1;
  while (std::fgets(line, sizeof line, out)) {
    if (const char* r = std::strstr(line, "rtime=")) rtime = std::atof(r + 6);
  }
  return pclose(out) == 0 ? rtime : -1;
}

void report(const char* what, int frames, const Timing& t, double ffmpegS) {
  std::printf("%s\n", what);
  std::printf("  decode only               %8.1f frames/s\n", frames / t.decodeS);
  std::printf("  decode + full redraw      %8.1f frames/s (compose %.3f ms a frame)\n",
              frames / t.fullS, 1000 * (t.fullS - t.decodeS) / frames);
  std::printf("  decode + cached compose   %8.1f frames/s (compose %.3f ms a frame)\n",
              frames / t.cachedS, 1000 * (t.cachedS - t.decodeS) / frames);
  if (ffmpegS > 0) {
    std::printf(
        "  against ffmpeg's decoding: full redraw %.2f, cached %.2f of its speed; the "
        "cached composition adds %.0f %% to its time\n",
        ffmpegS / t.fullS, ffmpegS / t.cachedS, 100 * (t.cachedS / ffmpegS - 1));
  }
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::string dir = tempDir();
  std::string video;
  double scale = 1.0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
      scale = std::atof(argv[++i]);
    } else {
      video = argv[i];
    }
  }
  if (video.empty()) {
    video = dir + "/test720.avi";
    if (!std::filesystem::exists(video)) {
      std::string cmd =
          "ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -t 20 "
          "-c:v mjpeg -q:v 5 " +
          video;
      if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "cannot make %s\n", video.c_str());
        return 1;
      }
    }
  }

  rv::FfmpegVideoSource source;
  if (const auto r = source.open(video); r != rv::VideoOpenResult::Ok) {
    std::fprintf(stderr, "cannot open %s (%d)\n", video.c_str(), static_cast<int>(r));
    return 1;
  }
  const int frames = source.length();
  rv::FrameBuffer frame;
  source.decodeFrame(0, frame);
  const int W = frame.width, H = frame.height;
  source.close();

  rv::QtPictureLoader pictures;
  rv::SpriteScene scene;
  buildPanel(scene, pictures, dir, W, H);

  const double ffmpegS = ffmpegSeconds(video);
  std::printf("video %s: %d frames of %d x %d; one decoder thread\n", video.c_str(), frames, W, H);
  if (ffmpegS > 0) {
    std::printf("ffmpeg -threads 1 -f null %8.1f frames/s\n", frames / ffmpegS);
  }
  report("at the view's own size", frames, measure(video, pictures, scene, W, H, 1.0, dir),
         ffmpegS);
  if (scale != 1.0) {
    char what[128];
    std::snprintf(what, sizeof what, "composed at %.3g times the size (%ld x %ld)", scale,
                  std::lround(W * scale), std::lround(H * scale));
    report(what, frames, measure(video, pictures, scene, W, H, scale, dir), ffmpegS);
  }
  return 0;
}
