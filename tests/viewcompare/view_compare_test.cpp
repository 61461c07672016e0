// The cached composition of the cab view must show what the straightforward full redraw shows:
// the demo pack is driven out of its first station with two views receiving the same calls, one
// caching and one redrawing everything, and their pictures are compared pass by pass.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dynamics/handles.h"
#include "platform/ffmpeg/ffmpeg_video.h"
#include "platform/memory/memory_mixer.h"
#include "platform/memory/memory_store.h"
#include "platform/memory/recording_ui.h"
#include "platform/qt/qt_picture_loader.h"
#include "platform/random.h"
#include "run/form_create.h"
#include "run/session.h"
#include "run/simulated_clock.h"
#include "view/qt_cab_view.h"

namespace rv {
namespace {

// Hands every call to both views; answers with the first.
class TeeView : public CabView {
 public:
  TeeView(QtCabView& a, QtCabView& b) : a_(a), b_(b) {}
  bool hasSurface() const override { return a_.hasSurface(); }
  void loadSurface(const FrameBuffer& f) override {
    a_.loadSurface(f);
    b_.loadSurface(f);
  }
  TextExtent drawText(int x, int y, int size, Argb color, const std::string& text) override {
    b_.drawText(x, y, size, color, text);
    return a_.drawText(x, y, size, color, text);
  }
  TextExtent drawTextOver(int x, int y, int size, Argb color, const std::string& text) override {
    b_.drawTextOver(x, y, size, color, text);
    return a_.drawTextOver(x, y, size, color, text);
  }
  bool canDraw() const override { return a_.canDraw(); }
  void compose(const SpriteScene& scene) override {
    a_.compose(scene);
    b_.compose(scene);
  }
  void present() override {
    a_.present();
    b_.present();
    if (onPresent) onPresent();
  }
  void setWindowAlpha(int) override {}
  void closeWindow() override {}
  void idleSleep(int) override {}
  std::function<void()> onPresent;

 private:
  QtCabView& a_;
  QtCabView& b_;
};

struct Difference {
  int pixels = 0;   // pixels that differ at all
  int largest = 0;  // the largest difference of one colour channel
};

Difference compare(const QImage& a, const QImage& b) {
  Difference d;
  if (a.size() != b.size()) return {a.width() * a.height() + 1, 255};
  for (int y = 0; y < a.height(); ++y) {
    const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    if (std::memcmp(la, lb, static_cast<size_t>(a.width()) * 4) == 0) continue;
    for (int x = 0; x < a.width(); ++x) {
      if (la[x] == lb[x]) continue;
      ++d.pixels;
      d.largest = std::max({d.largest, std::abs(qRed(la[x]) - qRed(lb[x])),
                            std::abs(qGreen(la[x]) - qGreen(lb[x])),
                            std::abs(qBlue(la[x]) - qBlue(lb[x]))});
    }
  }
  return d;
}

void ensureApp() {
  if (QGuiApplication::instance()) return;
  static int argc = 1;
  static char name[] = "rv_view_compare_tests";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

struct DemoRun {
  RecordingUi ui;
  MemoryMixer mixer;
  MemoryStore store;
  QtPictureLoader pictures;
  FfmpegVideoSource video;
  DefaultRandom random;
  DrivingSession session{Ports{ui, mixer, store, pictures, video, random}};

  bool load() {
    ScenarioChoice choice;
    choice.programFolder = std::filesystem::absolute(RV_DEMO_DIR).string() + "/";
    choice.vehicleFileName = "train_E233.dat";
    choice.routeFileName = "line_Lumen_up1.dat";
    mixer.setClock([this] { return session.st.lastStepMs; });
    // A run's relative paths start in the program folder, as the runner has it.
    std::filesystem::current_path(choice.programFolder);
    const auto err = startRun(session, choice);
    if (err) {
      for (const auto& m : err->messages) ADD_FAILURE() << m;
    }
    return !err;
  }
};

struct Case {
  double scale;
  int maxDifferentPixels;  // per picture
  int maxChannelDifference;
};

class CachedComposition : public ::testing::TestWithParam<Case> {};

TEST_P(CachedComposition, ShowsWhatTheFullRedrawShows) {
  if (!std::filesystem::exists(std::string(RV_DEMO_DIR) + "/railvane.dat")) {
    GTEST_SKIP() << "no demo pack in " << RV_DEMO_DIR;
  }
  ensureApp();
  const Case c = GetParam();
  DemoRun run;
  ASSERT_TRUE(run.load());
  auto& s = run.session;
  s.st.options.optMoji = 0;  // the texts over the view, as without labels
  const auto& set = s.st.settings;
  QtCabView cached(run.pictures, set.videoWidth, set.videoHeight);
  QtCabView full(run.pictures, set.videoWidth, set.videoHeight);
  full.setCaching(false);
  for (QtCabView* v : {&cached, &full}) {
    v->sleeps = false;
    v->showClock(s.st.sprites.clock, &s.st.clockHands);
    v->setScale(c.scale);
  }
  // The frames arrive at the composed size, as the driving window asks the video for them.
  run.video.setOutputSize(cached.composedSize().width(), cached.composedSize().height());
  TeeView tee(cached, full);
  int passes = 0, compared = 0, layered = 0, unchanged = 0;
  Difference worst;
  tee.onPresent = [&] {
    ++passes;
    layered += cached.cachedLayersUsed() > 0 && cached.lastPresentChanged();
    unchanged += !cached.lastPresentChanged();
    const Difference d = compare(cached.presented(), full.presented());
    ++compared;
    worst.pixels = std::max(worst.pixels, d.pixels);
    worst.largest = std::max(worst.largest, d.largest);
    if (d.pixels > c.maxDifferentPixels || d.largest > c.maxChannelDifference) {
      ADD_FAILURE() << "pass " << passes << " at " << s.st.lastStepMs << " ms: " << d.pixels
                    << " pixels differ, by up to " << d.largest;
    }
  };
  s.setCabView(&tee);
  s.togglePause();
  SimulatedClock clock(s, 16.667);
  // Standing with the doors open, the doors closing, then power out of the station and a brake
  // application: panel lamps switch, needles turn, the cab pitches, the video runs.
  clock.runFor(40);
  setReverser(s.cab(), 1);
  setPowerPosition(s.cab(), 4);
  clock.runFor(25);
  setBrakePosition(s.cab(), 3);
  clock.runFor(10);
  if (HasFailure()) return;
  EXPECT_GT(s.st.speedKmh, 5.0) << "the train did not leave the station";
  EXPECT_GT(compared, 4000);
  // The cache was used, and passes that changed nothing were recognised.
  EXPECT_GT(layered, (compared - unchanged) / 2);
  EXPECT_GT(unchanged, 0);
  std::printf(
      "scale %.2f: %d passes compared, %d with cached layers, %d unchanged; at most %d "
      "pixels differ, by up to %d\n",
      c.scale, compared, layered, unchanged, worst.pixels, worst.largest);
}

// Turned needles are filtered from the visible part of their picture only, which rounds the
// filter's weights a little differently at the needles' soft edges: at the view's own size at
// most a few hundred pixels there differ, by at most 24 levels of a channel (measured: 91 pixels,
// 14 levels); everything else is exact. Scaled, a layer is filtered once where the full redraw
// filters each sprite, so the soft edges of the panel's sprites round differently too (measured:
// 3119 pixels, 23 levels).
INSTANTIATE_TEST_SUITE_P(Scales, CachedComposition,
                         ::testing::Values(Case{1.0, 300, 24}, Case{2.25, 1440 * 810 / 100, 32}));

}  // namespace
}  // namespace rv
