// rv_view_bench [VIDEO.avi]: frames per second of (a) decoding every frame of the video in order,
// (b) decoding plus composing each frame into the cab view (a panel across the lower third,
// eight turning needles, a digital speed pattern, the stop lines and fourteen shadowed texts),
// and (c) `ffmpeg -threads 1 -i VIDEO -f null -` on the same file. Without a video it makes a
// 1280 x 720 MJPEG test video of 600 frames with ffmpeg first.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
  }
  QImage digits(40 * 10, 60 * 20, QImage::Format_RGB32);
  digits.fill(Qt::darkGreen);
  int d =
      scene.addImage(pictures, "img_digi", savePicture(dir, "digits.png", digits), 40, 60, true);
  scene.addSprite(d, W - 300, H - 120, 37, 40, 60);
  QImage line(8, 8, QImage::Format_RGB32);
  line.fill(Qt::yellow);
  int l = scene.addImage(pictures, "img_line", savePicture(dir, "line.png", line), 0, 0, false);
  for (int i = 0; i < 3; ++i) {
    int id = scene.addSprite(l, 0, H / 2 + 20 * i, 100, W, 2);
    scene.setAlpha(id, 64);
  }
}

void drawTexts(rv::QtCabView& view, int W, int H) {
  const char* texts[] = {"  83.4 km/h", "最高95",   "前進", "P3", "B0", "", "ただいま 中央",
                         "12:34:56",    "両数 6両", "",     "",   "",   "", ""};
  for (int i = 0; i < 14; ++i) {
    int x = i < 6 ? W * 7 / 10 + (i % 3) * 60 : W / 100;
    int y = H * 8 / 10 + (i % 5) * 20;
    view.drawText(x + 2, y + 2, 13, 0xFF000000u, texts[i]);
    view.drawText(x, y, 13, 0xFFFFFFFFu, texts[i]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::string dir = tempDir();
  std::string video = argc > 1 ? argv[1] : "";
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
  auto t0 = Clock::now();
  for (int n = 0; n < frames; ++n) source.decodeFrame(n, frame);
  const double decodeS = secondsSince(t0);
  const int W = frame.width, H = frame.height;

  rv::QtPictureLoader pictures;
  rv::SpriteScene scene;
  buildPanel(scene, pictures, dir, W, H);
  rv::QtCabView view(pictures, W, H);
  view.sleeps = false;
  source.decodeFrame(0, frame);
  t0 = Clock::now();
  for (int n = 0; n < frames; ++n) {
    source.decodeFrame(n, frame);
    view.loadSurface(frame);
    drawTexts(view, W, H);
    view.compose(scene);
    view.present();
  }
  const double composedS = secondsSince(t0);
  savePicture(dir, "last_frame.png", view.presented());

  // Composition alone, on a frame that stays the same.
  t0 = Clock::now();
  for (int n = 0; n < frames; ++n) {
    view.loadSurface(frame);
    drawTexts(view, W, H);
    view.compose(scene);
    view.present();
  }
  const double composeOnlyS = secondsSince(t0);

  t0 = Clock::now();
  std::string cmd = "ffmpeg -v error -threads 1 -i '" + video + "' -f null -";
  const int ffmpegStatus = std::system(cmd.c_str());
  const double ffmpegS = secondsSince(t0);

  std::printf("video %s: %d frames of %d x %d\n", video.c_str(), frames, W, H);
  std::printf("decode only          %8.1f frames/s\n", frames / decodeS);
  std::printf("decode + compose     %8.1f frames/s\n", frames / composedS);
  std::printf("compose only         %8.1f frames/s (%.2f ms a frame)\n", frames / composeOnlyS,
              1000 * composeOnlyS / frames);
  if (ffmpegStatus == 0) {
    std::printf("ffmpeg -threads 1    %8.1f frames/s (process start included)\n", frames / ffmpegS);
    std::printf("decode + compose / ffmpeg: %.2f\n", ffmpegS / composedS);
  }
  return 0;
}
