#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <string>

#include "test_util.h"
#include "view/qt_cab_view.h"

namespace rv {
namespace {

// Fonts need an application object; it lives for the whole test program.
void ensureApp() {
  if (QGuiApplication::instance()) return;
  static int argc = 1;
  static char name[] = "rv_qt_tests";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

constexpr QRgb kMagenta = 0xFFFF00FFu;

struct ViewFixture {
  test::TempDir dir;
  QtPictureLoader pictures;
  SpriteScene scene;
  ViewFixture() { ensureApp(); }

  std::string save(const std::string& name, const QImage& img) {
    std::string path = dir.file(name);
    EXPECT_TRUE(img.save(QString::fromStdString(path)));
    return path;
  }
  // A 35 x 20 strip of 10 x 10 patterns: pattern k is filled with grey level 10 (k + 1), and
  // the trailing 5 pixel column is not a pattern. The bottom-left pixel is magenta.
  std::string patternStrip() {
    QImage img(35, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int k = 0; k < 6; ++k) {
      int g = 10 * (k + 1);
      QPainter p(&img);
      p.fillRect((k % 3) * 10, (k / 3) * 10, 10, 10, QColor(g, g, g));
    }
    img.setPixel(0, 19, kMagenta);
    return save("strip.png", img);
  }
  QImage draw(QtCabView& view) {
    view.compose(scene);
    view.present();
    return view.presented();
  }
};

TEST(QtCabView, PatternsAreCutByColumnsThenRows) {
  ViewFixture f;
  int img = f.scene.addImage(f.pictures, "img_digi", f.patternStrip(), 10, 10, true);
  ASSERT_GE(img, 0);
  EXPECT_EQ(f.scene.image(img)->patternCount(), 6);  // 3 columns x 2 rows
  int id = f.scene.addSprite(img, 5, 5, 0, 10, 10);
  QtCabView view(f.pictures, 40, 40);
  struct Case {
    int pattern;
    QRgb centre;
  } cases[] = {
      {0, qRgb(10, 10, 10)}, {2, qRgb(30, 30, 30)}, {4, qRgb(50, 50, 50)},
      {6, qRgb(0, 0, 0)},  // outside the image: nothing drawn over the black surface
      {-1, qRgb(0, 0, 0)},
  };
  for (const Case& c : cases) {
    f.scene.setPattern(id, c.pattern);
    QImage out = f.draw(view);
    EXPECT_EQ(out.pixel(10, 10), c.centre) << c.pattern;
  }
  // Pattern 3 (column 0, row 1) holds the bottom-left pixel: magenta is transparent there.
  f.scene.setPattern(id, 3);
  QImage out = f.draw(view);
  EXPECT_EQ(out.pixel(5, 14), qRgb(0, 0, 0));
  EXPECT_EQ(out.pixel(6, 14), qRgb(40, 40, 40));
}

TEST(QtCabView, SpritesInZOrderWithVisibilityAndAlpha) {
  ViewFixture f;
  QImage red(10, 10, QImage::Format_RGB32), blue(10, 10, QImage::Format_RGB32);
  red.fill(Qt::red);
  blue.fill(Qt::blue);
  int r = f.scene.addImage(f.pictures, "r", f.save("r.png", red), 0, 0, false);
  int b = f.scene.addImage(f.pictures, "b", f.save("b.png", blue), 0, 0, false);
  int top = f.scene.addSprite(r, 0, 0, 60, 10, 10);  // created first, drawn last
  int under = f.scene.addSprite(b, 0, 0, 20, 10, 10);
  QtCabView view(f.pictures, 20, 20);
  EXPECT_EQ(f.draw(view).pixel(5, 5), qRgb(255, 0, 0));
  f.scene.setVisible(top, false);
  EXPECT_EQ(f.draw(view).pixel(5, 5), qRgb(0, 0, 255));
  f.scene.setVisible(top, true);
  f.scene.setAlpha(top, 64);  // a quarter of red over blue
  QRgb mixed = f.draw(view).pixel(5, 5);
  EXPECT_NEAR(qRed(mixed), 64, 2);
  EXPECT_NEAR(qBlue(mixed), 191, 2);
  // A sprite taller than its picture is stretched (stop lines are set 1 or 2 px high).
  f.scene.setAlpha(top, 255);
  f.scene.sprite(under)->x = 10;
  f.scene.setHeight(under, 2);
  QImage out = f.draw(view);
  EXPECT_EQ(out.pixel(12, 1), qRgb(0, 0, 255));
  EXPECT_EQ(out.pixel(12, 3), qRgb(0, 0, 0));
}

TEST(QtCabView, NeedleTurnsAboutItsCentre) {
  ViewFixture f;
  // A 21 x 21 needle pointing up: a white bar from the centre to the top edge.
  QImage needle(21, 21, QImage::Format_RGB32);
  needle.fill(kMagenta);
  for (int y = 0; y <= 10; ++y) needle.setPixel(10, y, qRgb(255, 255, 255));
  int img = f.scene.addImage(f.pictures, "img_Needle_speed", f.save("n.png", needle), 0, 0, true);
  int id = f.scene.addSprite(img, 20, 20, 64, 21, 21);
  QtCabView view(f.pictures, 60, 60);
  auto whiteAt = [](const QImage& im, int x, int y) { return qRed(im.pixel(x, y)) > 128; };
  QImage upright = f.draw(view);
  EXPECT_TRUE(whiteAt(upright, 30, 22));
  f.scene.setAngle(id, 1023 / 4 + 1);  // a quarter turn clockwise: pointing right
  QImage turned = f.draw(view);
  EXPECT_FALSE(whiteAt(turned, 30, 22));
  EXPECT_TRUE(whiteAt(turned, 38, 30));
  EXPECT_TRUE(whiteAt(turned, 30, 30));  // the pivot stays put
}

TEST(QtCabView, TextWithJapaneseFontAndMeasuredExtent) {
  ViewFixture f;
  ASSERT_FALSE(QFontDatabase::families(QFontDatabase::Japanese).isEmpty());
  QtCabView view(f.pictures, 200, 60);
  FrameBuffer none;
  view.loadSurface(none);
  TextExtent e = view.drawText(10, 10, 13, 0xFFFFFFFFu, "停車 80");
  EXPECT_GT(e.width, 40);
  EXPECT_GE(e.height, 17);  // 13 points at 96 dpi
  // Something white landed inside the measured box and nothing left of it.
  const QImage& s = view.surface();
  int white = 0, outside = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (qRed(s.pixel(x, y)) < 128) continue;
      bool inBox = x >= 10 && x < 10 + e.width + 4 && y >= 10 && y < 10 + e.height;
      (inBox ? white : outside)++;
    }
  }
  EXPECT_GT(white, 20);
  EXPECT_EQ(outside, 0);
  QFont font = QtCabView::textFont(13);
  EXPECT_TRUE(font.bold());
  EXPECT_TRUE(font.italic());
  EXPECT_EQ(font.families().front(), "Meiryo");
}

TEST(QtCabView, SurfaceShowsTheDecodedFrame) {
  ViewFixture f;
  FrameBuffer frame;
  frame.width = 4;
  frame.height = 2;
  frame.stride = 16;
  frame.pixels.assign(32, 0);
  frame.pixels[0] = 200;          // pixel (0, 0) blue
  frame.pixels[4 * 5 + 1] = 100;  // pixel (1, 1) green
  QtCabView view(f.pictures, 4, 2);
  view.loadSurface(frame);
  QImage out = f.draw(view);
  EXPECT_EQ(out.pixel(0, 0), qRgb(0, 0, 200));
  EXPECT_EQ(out.pixel(1, 1), qRgb(0, 100, 0));
  EXPECT_EQ(out.pixel(3, 1), qRgb(0, 0, 0));
}

TEST(QtCabView, WindowAlphaCloseAndClockFace) {
  ViewFixture f;
  QtCabView view(f.pictures, 8, 8);
  std::vector<int> alphas;
  view.onWindowAlpha = [&](int a) { alphas.push_back(a); };
  view.setWindowAlpha(254);
  view.setWindowAlpha(-1);
  EXPECT_EQ(alphas, (std::vector<int>{254, 0}));
  view.closeWindow();
  EXPECT_TRUE(view.closeRequested());

  ClockHands hands;
  hands.minuteX = 25;
  hands.minuteY = 5;  // 12 o'clock
  hands.version = 1;
  QImage face = view.clockFace(hands);
  EXPECT_EQ(face.size(), QSize(50, 50));
  EXPECT_EQ(face.pixel(2, 2), 0xFFF0F0F0u);
  EXPECT_EQ(face.pixel(25, 10), qRgb(0, 0, 0));
  EXPECT_EQ(face.pixel(35, 25), 0xFFF0F0F0u);
  hands.minuteX = 45;
  hands.minuteY = 25;  // 3 o'clock: redrawn because the version moved on
  hands.version = 2;
  face = view.clockFace(hands);
  EXPECT_EQ(face.pixel(35, 25), qRgb(0, 0, 0));
  EXPECT_EQ(face.pixel(25, 10), 0xFFF0F0F0u);
}

TEST(QtCabView, TheClockSpriteShowsTheHandsOverThePanel) {
  ViewFixture f;
  QImage panel(80, 80, QImage::Format_RGB32);
  panel.fill(QColor(90, 90, 90));
  int panelImage = f.scene.addImage(f.pictures, "img_Panel", f.save("p.png", panel), 0, 0, false);
  f.scene.addSprite(panelImage, 0, 0, 0, 80, 80);
  // The clock's image item carries only its size: the view draws it.
  struct Size50 : PictureLoader {
    std::optional<PictureInfo> load(int, const std::string&) override {
      return PictureInfo{50, 50, 0};
    }
    bool setTransparentColor(int, std::optional<Argb>) override { return true; }
  } size;
  int clockImage = f.scene.addImage(size, "img_clock", "", 0, 0, false);
  int clock = f.scene.addSprite(clockImage, 10, 20, 1, 50, 50);
  ClockHands hands;
  hands.minuteX = 25;
  hands.minuteY = 5;  // 12 o'clock
  hands.version = 1;
  QtCabView view(f.pictures, 80, 80);
  const QRgb grey = qRgb(90, 90, 90);
  EXPECT_EQ(f.draw(view).pixel(35, 35), grey);  // not shown yet: nothing drawn
  view.showClock(clock, &hands);
  QImage out = f.draw(view);
  EXPECT_EQ(out.pixel(35, 35), qRgb(0, 0, 0));  // the minute hand, 10 px above the centre
  EXPECT_EQ(out.pixel(12, 22), grey);           // the face colour lets the panel through
  EXPECT_EQ(out.pixel(45, 45), grey);
  // The hands follow the clock: 3 o'clock.
  hands.minuteX = 45;
  hands.minuteY = 25;
  hands.version = 2;
  out = f.draw(view);
  EXPECT_EQ(out.pixel(35, 35), grey);
  EXPECT_EQ(out.pixel(45, 45), qRgb(0, 0, 0));
  // The sprite's place and visibility hold as for any sprite.
  f.scene.setY(clock, 17);
  EXPECT_EQ(f.draw(view).pixel(45, 42), qRgb(0, 0, 0));
  f.scene.setVisible(clock, false);
  EXPECT_EQ(f.draw(view).pixel(45, 42), grey);
}

// A text drawn on the surface lies under the panel; a text drawn over the sprites lies on it,
// cached or drawn in full, at the view's size and scaled.
TEST(QtCabView, TextsOverTheSpritesAreNotCoveredByThePanel) {
  ViewFixture f;
  QImage panel(120, 40, QImage::Format_RGB32);
  panel.fill(QColor(90, 90, 90));
  int panelImage = f.scene.addImage(f.pictures, "img_Panel", f.save("p.png", panel), 0, 0, false);
  f.scene.addSprite(panelImage, 0, 20, 0, 120, 40);
  for (bool caching : {true, false}) {
    for (double scale : {1.0, 2.0}) {
      QtCabView view(f.pictures, 120, 60);
      view.setCaching(caching);
      view.setScale(scale);
      auto whiteInPanel = [&](bool over) {
        FrameBuffer none;
        int white = 0;
        for (int pass = 0; pass < 10; ++pass) {  // long enough for the panel to settle
          view.loadSurface(none);
          if (over) {
            view.drawTextOver(4, 30, 13, 0xFFFFFFFFu, "停車駅");
          } else {
            view.drawText(4, 30, 13, 0xFFFFFFFFu, "停車駅");
          }
          const QImage out = f.draw(view);
          white = 0;
          for (int y = 20 * scale; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) white += qRed(out.pixel(x, y)) > 200;
          }
        }
        return white;
      };
      EXPECT_EQ(whiteInPanel(false), 0) << "caching " << caching << " scale " << scale;
      EXPECT_GT(whiteInPanel(true), 20) << "caching " << caching << " scale " << scale;
    }
  }
}

// A frame of w x h filled with one colour, named by a new version.
FrameBuffer solidFrame(int w, int h, QRgb colour) {
  FrameBuffer f;
  f.width = w;
  f.height = h;
  f.stride = w * 4;
  f.pixels.resize(static_cast<size_t>(f.stride) * h);
  for (size_t i = 0; i < f.pixels.size(); i += 4) {
    f.pixels[i] = qBlue(colour);
    f.pixels[i + 1] = qGreen(colour);
    f.pixels[i + 2] = qRed(colour);
    f.pixels[i + 3] = 255;
  }
  f.version = newFrameVersion();
  return f;
}

// A panel with a see-through window, lamps that switch, a needle that turns, a half-transparent
// line and a digital strip: everything the cache treats differently.
struct PanelScene {
  ViewFixture f;
  int panel, lamps[4], needle, line, digits;
  PanelScene() {
    QImage panelPicture(80, 30, QImage::Format_RGB32);
    panelPicture.fill(QColor(70, 80, 90));
    {
      QPainter p(&panelPicture);
      p.fillRect(10, 0, 30, 12, QColor(kMagenta));  // the window
    }
    panelPicture.setPixel(0, 29, kMagenta);
    QImage lamp(6, 6, QImage::Format_RGB32);
    lamp.fill(Qt::yellow);
    lamp.setPixel(0, 5, kMagenta);
    QImage needlePicture(15, 15, QImage::Format_RGB32);
    needlePicture.fill(kMagenta);
    for (int y = 0; y <= 7; ++y) needlePicture.setPixel(7, y, qRgb(255, 255, 255));
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    const int pi = f.scene.addImage(f.pictures, "p", f.save("p.png", panelPicture), 0, 0, true);
    const int li = f.scene.addImage(f.pictures, "l", f.save("l.png", lamp), 0, 0, true);
    const int ni = f.scene.addImage(f.pictures, "n", f.save("n.png", needlePicture), 0, 0, true);
    const int ri = f.scene.addImage(f.pictures, "r", f.save("r.png", red), 0, 0, false);
    const int di = f.scene.addImage(f.pictures, "d", f.patternStrip(), 10, 10, true);
    panel = f.scene.addSprite(pi, 0, 20, 0, 80, 30);
    for (int i = 0; i < 4; ++i) lamps[i] = f.scene.addSprite(li, 45 + 8 * i, 25, 10 + i, 6, 6);
    needle = f.scene.addSprite(ni, 20, 30, 64, 15, 15);
    line = f.scene.addSprite(ri, 0, 40, 70, 80, 2);
    f.scene.setAlpha(line, 100);
    digits = f.scene.addSprite(di, 60, 36, 30, 10, 10);
  }
  // What changes at pass n: the needle every pass, a lamp now and then, the panel's pitch.
  void step(int n) {
    f.scene.setAngle(needle, n * 37 % 1023);
    if (n % 23 == 0) f.scene.setVisible(lamps[n / 23 % 4], n % 2 == 0);
    if (n % 40 == 20) {
      for (int id : {panel, lamps[0], lamps[1], lamps[2], lamps[3]}) {
        f.scene.setY(id, f.scene.sprite(id)->y + (n % 80 == 20 ? 1 : -1));
      }
    }
    f.scene.setPattern(digits, n / 17 % 6);
  }
};

TEST(QtCabViewCache, CachedCompositionEqualsTheFullRedraw) {
  // Exact but at the turned needle's soft edges, which are filtered from the needle's visible
  // part only (and, scaled, at the edges of the cached layer's sprites).
  struct Case {
    double scale;
    int maxDifference;    // of one colour channel
    int maxSharePercent;  // of the pixels that differ at all
  } cases[] = {{1.0, 24, 2}, {1.5, 96, 4}, {3.0, 96, 4}};
  for (const Case& c : cases) {
    PanelScene s;
    QtCabView cached(s.f.pictures, 80, 50), full(s.f.pictures, 80, 50);
    full.setCaching(false);
    int layered = 0;
    FrameBuffer frame;
    for (int n = 0; n < 200; ++n) {
      s.step(n);
      // The video changes every third pass; texts every tenth.
      if (n % 3 == 0) frame = solidFrame(80, 50, qRgb(n % 256, 100, 200));
      for (QtCabView* v : {&cached, &full}) {
        v->setScale(c.scale);
        v->loadSurface(frame);
        v->drawText(2, 2, 9, 0xFFFFFFFFu, std::to_string(n / 10));
        v->compose(s.f.scene);
        v->present();
      }
      layered += cached.cachedLayersUsed() > 0;
      const QImage &a = cached.presented(), &b = full.presented();
      ASSERT_EQ(a.size(), b.size());
      int largest = 0, differing = 0;
      for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
          const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
          const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))});
          largest = std::max(largest, d);
          differing += d > 0;
        }
      }
      ASSERT_LE(largest, c.maxDifference) << "scale " << c.scale << ", pass " << n;
      ASSERT_LE(differing, a.width() * a.height() * c.maxSharePercent / 100)
          << "scale " << c.scale << ", pass " << n;
    }
    EXPECT_GT(layered, 100) << "scale " << c.scale;
  }
}

TEST(QtCabViewCache, APassThatChangesNothingPresentsNothingNew) {
  PanelScene s;
  QtCabView view(s.f.pictures, 80, 50);
  FrameBuffer frame = solidFrame(80, 50, qRgb(10, 20, 30));
  int presents = 0;
  view.onPresent = [&] { ++presents; };
  auto pass = [&](const std::string& text) {
    view.loadSurface(frame);
    view.drawText(2, 2, 9, 0xFFFFFFFFu, text);
    view.compose(s.f.scene);
    view.present();
    return view.lastPresentChanged();
  };
  EXPECT_TRUE(pass("12:00"));
  const QImage first = view.presented().copy();
  EXPECT_FALSE(pass("12:00"));
  EXPECT_EQ(view.presented(), first);
  EXPECT_EQ(presents, 2);  // the window is still told, and may keep its picture
  // Each kind of change shows.
  EXPECT_TRUE(pass("12:01"));
  EXPECT_FALSE(pass("12:01"));
  s.f.scene.setAngle(s.needle, 100);
  EXPECT_TRUE(pass("12:01"));
  s.f.scene.setVisible(s.lamps[2], false);
  EXPECT_TRUE(pass("12:01"));
  frame = solidFrame(80, 50, qRgb(10, 20, 31));
  EXPECT_TRUE(pass("12:01"));
  EXPECT_EQ(qBlue(view.presented().pixel(79, 0)), 31);
  view.setScale(2);
  EXPECT_TRUE(pass("12:01"));
  EXPECT_EQ(view.presented().size(), QSize(160, 100));
  // A frame without a version is always new.
  frame.version = 0;
  EXPECT_TRUE(pass("12:01"));
  EXPECT_TRUE(pass("12:01"));
}

TEST(QtCabViewCache, ScaledViewDrawsEverythingAtTheComposedSize) {
  ViewFixture f;
  QImage square(10, 10, QImage::Format_RGB32);
  square.fill(Qt::green);
  const int img = f.scene.addImage(f.pictures, "g", f.save("g.png", square), 0, 0, false);
  f.scene.addSprite(img, 20, 10, 0, 10, 10);
  QtCabView view(f.pictures, 100, 50);
  EXPECT_EQ(view.composedSize(), QSize(100, 50));
  view.setScale(2.5);
  EXPECT_EQ(view.composedSize(), QSize(250, 125));
  view.setScale(0.2);  // never below the view's own size
  EXPECT_EQ(view.composedSize(), QSize(100, 50));
  view.setScale(2.0);
  // A frame of the view's own size is scaled up; one of the composed size is taken as it is.
  FrameBuffer small = solidFrame(100, 50, qRgb(0, 0, 255));
  view.loadSurface(small);
  const TextExtent e = view.drawText(0, 20, 9, 0xFFFFFFFFu, "WWWW");
  QImage out = f.draw(view);
  EXPECT_EQ(out.size(), QSize(200, 100));
  EXPECT_EQ(out.pixel(190, 5), qRgb(0, 0, 255));
  EXPECT_EQ(out.pixel(50, 30), qRgb(0, 255, 0));  // the sprite at (40, 20) ... (60, 40)
  EXPECT_EQ(out.pixel(62, 30), qRgb(0, 0, 255));
  // The text is measured in view pixels and drawn twice as large.
  int right = 0;
  for (int y = 40; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (qRed(out.pixel(x, y)) > 200 && qGreen(out.pixel(x, y)) > 200) right = std::max(right, x);
    }
  }
  EXPECT_GT(right, 2 * e.width - 8);
  EXPECT_LT(right, 2 * e.width + 8);
  FrameBuffer big = solidFrame(200, 100, qRgb(255, 0, 0));
  view.loadSurface(big);
  EXPECT_EQ(f.draw(view).pixel(190, 95), qRgb(255, 0, 0));
}

}  // namespace
}  // namespace rv
