#include "view/qt_window_pictures.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <string>

#include "view/aux_window_contents.h"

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

constexpr QRgb kWindowColour = 0xFFEFEFEFu;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kAqua = 0xFF00FFFFu;
constexpr QRgb kRed = 0xFFFF0000u, kLime = 0xFF00FF00u, kYellow = 0xFFFFFF00u;

// Pixels of text (or another dark mark) inside `r`.
int ink(const QImage& img, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (qGray(img.pixel(x, y)) < 110) ++n;
    }
  }
  return n;
}

// The rightmost column of `r` with text in it (r.left() - 1 when there is none).
int inkRight(const QImage& img, const QRect& r) {
  for (int x = r.right(); x >= r.left(); --x) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      if (qGray(img.pixel(x, y)) < 110) return x;
    }
  }
  return r.left() - 1;
}

// The smallest rectangle holding every pixel in which the pictures differ.
QRect difference(const QImage& a, const QImage& b) {
  QRect r;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) r |= QRect(x, y, 1, 1);
    }
  }
  return r;
}

// The sound grid's cell of channel 10 r + c: 48 x 18 pixels inside the grid's frame at (588, 11).
QRect soundCell(int channel) {
  return QRect(589 + (channel % 10) * 48, 12 + (channel / 10) * 18, 47, 17);
}

// The value display as the tick fills it: 加速度 has two lines, so the rows beside the sound grid
// end at y 215 as on the desktop.
ValueWindow filledByTheTick() {
  ValueWindow w;
  w.values.values = {{"加速度", "0.00 km/h/s\n0.00 km/h/s"}, {"先行列車", "0Frame\n"}};
  return w;
}

TEST(WindowPictures, EachPictureHasItsWindowsSize) {
  ensureApp();
  EXPECT_EQ(paintValueDisplay({}).size(), QSize(1089, 528));
  EXPECT_EQ(paintSimpleCab({}).size(), QSize(241, 376));
  EXPECT_EQ(paintTrainSettings({}).size(), QSize(193, 178));
  EXPECT_EQ(paintHelpWindow({"■ 逆転ハンドル", "f：前進"}).size(), QSize(420, 480));
  const QImage overrun = paintOverrun();
  EXPECT_GE(overrun.width(), 390);
  EXPECT_EQ(overrun.height(), 104);
}

TEST(WindowPictures, JapaneseTextHasGlyphsInThePictureFont) {
  ensureApp();
  const QFontMetrics metrics(windowPictureFont());
  for (const char* text : {kOverrunLines[0], kOverrunLines[2], kSimpleCabButtons[2].caption,
                           kEngineCaption, "惰行（ニュートラル）数値表示BC圧(T車)"}) {
    for (uint c : QString::fromUtf8(text).toUcs4()) {
      EXPECT_TRUE(metrics.inFontUcs4(c)) << text << " U+" << std::hex << c;
    }
  }
  // The first line of the overrun dialog is written where its label stands.
  EXPECT_GT(ink(paintOverrun(), QRect(11, 11, 200, 14)), 40);
}

TEST(WindowPictures, SoundCellsShowWhetherTheirChannelPlays) {
  ensureApp();
  ValueWindow w;
  w.grids.sounds[3] = {true, false, -500};   // loaded, silent
  w.grids.sounds[42] = {true, true, -1500};  // playing
  w.grids.sounds[99] = {true, true, 0};      // playing, the last cell
  w.grids.sounds[57] = {false, true, -100};  // no sound: never drawn
  const QImage img = paintValueDisplay(w);
  struct Case {
    int channel;
    QRgb colour;
    bool volumeShown;
  };
  const Case cases[] = {{3, kWindowColour, false},
                        {42, kAqua, true},
                        {99, kAqua, true},
                        {57, kWhite, false},
                        {0, kWhite, false}};
  for (const Case& c : cases) {
    const QRect cell = soundCell(c.channel);
    EXPECT_EQ(img.pixel(cell.left() + 1, cell.top() + 1), c.colour) << c.channel;
    EXPECT_EQ(img.pixel(cell.right() - 1, cell.bottom() - 1), c.colour) << c.channel;
    EXPECT_EQ(ink(img, cell) > 10, c.volumeShown) << c.channel;
  }
  // A channel that stops changes its own cell and nothing else.
  ValueWindow stopped = w;
  stopped.grids.sounds[42].playing = false;
  const QRect changed = difference(img, paintValueDisplay(stopped));
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_TRUE(soundCell(42).contains(changed))
      << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
}

TEST(WindowPictures, ValueLabelsAndBarsShowTheirValues) {
  ensureApp();
  ValueWindow w;
  const QImage empty = paintValueDisplay(w);
  // The captions are there before the first fill; the values are not.
  EXPECT_GT(ink(empty, QRect(11, 11, 84, 14)), 20);    // 速度
  EXPECT_EQ(ink(empty, QRect(101, 11, 150, 14)), 0);   // its value
  EXPECT_GT(ink(empty, QRect(257, 11, 169, 14)), 20);  // 電制, the second column's first
  w.values.values = {{"速度", "88.8 km/h"}, {"電制", "120A"}, {"no such caption", "1"}};
  w.values.barTrailer = 250;  // half of the full scale
  w.values.barMotor = 900;    // beyond it: full
  const QImage filled = paintValueDisplay(w);
  EXPECT_GT(ink(filled, QRect(101, 11, 150, 14)), 20);
  EXPECT_GT(ink(filled, QRect(432, 11, 150, 14)), 10);
  // The bars along the bottom: 571 pixels from x 11, one under the other from y 447.
  auto blue = [&](int x, int y) {
    const QColor c = QColor::fromRgb(filled.pixel(x, y));
    return c.blue() > 150 && c.red() < 100;
  };
  EXPECT_TRUE(blue(11 + 100, 447 + 11));
  EXPECT_TRUE(blue(11 + 270, 447 + 4));
  EXPECT_FALSE(blue(11 + 300, 447 + 4));
  EXPECT_TRUE(blue(11 + 560, 471 + 4));
  EXPECT_FALSE(blue(11 + 20, 495 + 4));
}

TEST(WindowPictures, SignalGridHasOneColumnPerSignal) {
  ensureApp();
  ValueWindow w = filledByTheTick();
  w.grids.signalIndex = {"0", "1", "2"};
  w.grids.signalAspect = {"R", "○G", "●YY"};
  const QImage img = paintValueDisplay(w);
  // Columns of 30 pixels in the grid at (588, 217); rows 30 high.
  for (int i = 0; i < 3; ++i) {
    EXPECT_GT(ink(img, QRect(589 + 30 * i, 218, 29, 29)), 5) << i;
    EXPECT_GT(ink(img, QRect(589 + 30 * i, 248, 29, 29)), 5) << i;
  }
  EXPECT_EQ(ink(img, QRect(589 + 90, 218, 29, 59)), 0);
  // Before the first fill every row is one line high, and the grid stands higher.
  ValueWindow empty;
  empty.grids = w.grids;
  EXPECT_GT(ink(paintValueDisplay(empty), QRect(589, 204, 29, 29)), 5);
}

TEST(WindowPictures, LogListFollowsItsLastLine) {
  ensureApp();
  // The list at (588, 289) shows twelve lines of 14 pixels from y 294.
  auto row = [](int i) { return QRect(593, 294 + 14 * i, 460, 14); };
  ValueWindow few = filledByTheTick();
  for (int i = 0; i < 3; ++i) few.log.push_back(std::string(i + 1, 'W'));
  few.logLines = 3;
  const QImage a = paintValueDisplay(few);
  EXPECT_LT(inkRight(a, row(0)), inkRight(a, row(2)));
  EXPECT_EQ(ink(a, row(3)), 0);
  // Fifty lines: the last twelve are shown, line 38 (9 W) above line 49 (20 W).
  ValueWindow many = filledByTheTick();
  for (int i = 0; i < 50; ++i) {
    many.log.push_back(std::string(i % 30 + 1, 'W'));
    if (many.log.size() > 20) many.log.pop_front();
  }
  many.logLines = 50;
  const QImage b = paintValueDisplay(many);
  const int nine = inkRight(b, row(0)) - 593, twenty = inkRight(b, row(11)) - 593;
  EXPECT_GT(nine, 0);
  EXPECT_NEAR(twenty * 9.0 / 20.0, nine, 6.0);
}

TEST(WindowPictures, NotchColumnIsLitAsTheHandlesStand) {
  ensureApp();
  // Centres of the notch rectangles (28 x 14 at x 8): KB7 ... KB1 from y 46, KN at 172, KP1 ...
  // KP5 from 204; KB8 (y 28) is not shown.
  auto brake = [](int n) { return QPoint(22, 28 + (8 - n) * 18 + 7); };
  auto power = [](int n) { return QPoint(22, 204 + (n - 1) * 18 + 7); };
  const QPoint neutral(22, 179);
  struct Case {
    int power, brake;  // notches lit
  };
  const Case cases[] = {{0, 0}, {2, 0}, {5, 0}, {0, 3}, {0, 7}, {0, 8}};
  for (const Case& c : cases) {
    SimpleCabColours k;
    k.neutralGreen = c.power == 0 && c.brake == 0;
    for (int n = 1; n <= 5; ++n) k.powerYellow[n - 1] = n <= c.power;
    for (int n = 1; n <= 8; ++n) k.brakeRed[n - 1] = n <= c.brake;
    const QImage img = paintSimpleCab(k);
    EXPECT_EQ(img.pixel(neutral), k.neutralGreen ? kLime : kWhite) << c.power << " " << c.brake;
    for (int n = 1; n <= 5; ++n) {
      EXPECT_EQ(img.pixel(power(n)), n <= c.power ? kYellow : kWhite) << "KP" << n;
    }
    for (int n = 1; n <= 7; ++n) {
      EXPECT_EQ(img.pixel(brake(n)), n <= c.brake ? kRed : kWhite) << "KB" << n;
    }
    EXPECT_EQ(img.pixel(brake(8)), kWindowColour);
    EXPECT_EQ(img.pixel(8, 28 + 18), 0xFF808080u);  // the grey edge of KB7
  }
}

TEST(WindowPictures, SimpleCabStatusBarAndButtons) {
  ensureApp();
  SimpleCabColours open;
  open.status = "ドアが開いています";
  const QRect status(1, 357, 239, 18);
  EXPECT_GT(ink(paintSimpleCab(open), status), 30);
  EXPECT_EQ(ink(paintSimpleCab({}), status), 0);
  // Seven buttons 28 high, 34 apart, from y 28 at the right edge; 案内放送 and 巻戻し are greyed.
  const QImage img = paintSimpleCab({});
  for (int i = 0; i < 7; ++i) {
    const QRect face(160, 28 + 34 * i + 4, 66, 20);
    const bool enabled = i != 4 && i != 5;
    EXPECT_EQ(ink(img, face) > 10, enabled) << i;
  }
}

TEST(WindowPictures, TrainSettingsShowTheChoices) {
  ensureApp();
  // Radio centres: ATS 入 and 切 in the first group, 始動 運転 切 in the second.
  const QPoint atsOn(30, 50), atsOff(107, 50);
  const QPoint engine[] = {{30, 117}, {85, 117}, {140, 117}};
  auto dot = [](const QImage& img, QPoint c) { return qGray(img.pixel(c)) < 128; };
  for (bool on : {true, false}) {
    for (int e = 0; e < 3; ++e) {
      const QImage img = paintTrainSettings({on, e});
      EXPECT_EQ(dot(img, atsOn), on);
      EXPECT_EQ(dot(img, atsOff), !on);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(dot(img, engine[i]), i == e) << e << " " << i;
    }
  }
}

TEST(WindowPictures, HelpTextWrapsAndIsCut) {
  ensureApp();
  // The text box at (11, 11), its text from (16, 16) in lines of 14 pixels.
  auto line = [](int i) { return QRect(16, 16 + 14 * i, 380, 14); };
  const QImage shortText = paintHelpWindow({"■ 逆転ハンドル", "", "f：前進"});
  EXPECT_GT(ink(shortText, line(0)), 20);
  EXPECT_EQ(ink(shortText, line(1)), 0);
  EXPECT_GT(ink(shortText, line(2)), 10);
  EXPECT_EQ(ink(shortText, line(3)), 0);
  // A line longer than the box goes on in the next line.
  const QImage longLine = paintHelpWindow({std::string(60, 'W')});
  EXPECT_GT(ink(longLine, line(1)), 20);
  // More lines than fit: the box is full to its bottom and a scroll bar stands at its right.
  std::vector<std::string> many(100, "ブレーキ");
  const QImage full = paintHelpWindow(many);
  EXPECT_GT(ink(full, QRect(16, 440, 60, 14)), 10);
  EXPECT_NE(full.pixel(402, 300), kWhite);
  EXPECT_EQ(shortText.pixel(402, 300), kWhite);
}

}  // namespace
}  // namespace rv
