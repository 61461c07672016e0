#include "view/qt_run_chart.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QXmlStreamReader>
#include <functional>

#include "platform/text_file.h"
#include "test_util.h"

namespace rv {
namespace {

void ensureApp() {
  if (QGuiApplication::instance()) return;
  static int argc = 1;
  static char name[] = "rv_qt_tests";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

// A drive of 2 km: speeding up to 60 km/h over the first km and holding it; a red signal at
// 0.5 km and a green one at 1.5 km; an emergency brake at 1.2 km; a station at 1 km.
RunChart knownDrive() {
  RunChart c;
  c.drive = true;
  c.title = "試験線";
  c.fromKm = 0;
  c.toKm = 2;
  c.topKmh = 100;
  c.speed = {{{0, 0}, {1, 60}, {2, 60}}};
  c.signals = {{0.5, 0, 1}, {1.5, 4, 2}};
  c.events = {{1.2, ProtectionEvent::Kind::Emergency}};
  c.stations = {{1.0, "中央駅", "+1.30 m", true}};
  return c;
}

using ColourTest = std::function<bool(QColor)>;
const ColourTest kSpeedBlue = [](QColor c) {
  return c.blue() > 150 && c.red() < 90 && c.green() < 140;
};
const ColourTest kRed = [](QColor c) { return c.red() > 170 && c.green() < 90 && c.blue() < 90; };
const ColourTest kGreen = [](QColor c) {
  return c.green() > 110 && c.red() < 90 && c.blue() < 110;
};

// Whether a pixel of the colour lies within `radius` pixels of (x, y).
bool colourNear(const QImage& img, double x, double y, const ColourTest& is, int radius = 2) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = static_cast<int>(std::lround(x)) + dx,
                py = static_cast<int>(std::lround(y)) + dy;
      if (img.valid(px, py) && is(img.pixelColor(px, py))) return true;
    }
  }
  return false;
}

TEST(RunChartPainter, TheSpeedLineLiesWhereTheDriveWent) {
  ensureApp();
  const RunChart c = knownDrive();
  const QImage img = runChartImage(c, {1000, 500});
  const RunChartLayout l = runChartLayout(c, QRectF(0, 0, 1000, 500));
  ASSERT_GT(l.plot.width(), 600);
  ASSERT_GT(l.plot.height(), 200);
  struct Case {
    double km, kmh;
    bool line;
  };
  const Case cases[] = {
      {0.25, 15, true}, {0.5, 30, true},   {0.75, 45, true}, {1.5, 60, true},  {1.9, 60, true},
      {0.5, 60, false}, {0.75, 20, false}, {1.5, 30, false}, {1.5, 80, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(colourNear(img, l.x(k.km), l.y(k.kmh), kSpeedBlue), k.line)
        << k.km << " km, " << k.kmh << " km/h";
  }
}

TEST(RunChartPainter, SignalsAreMarkedAtTheirPlaceInTheColourOfTheirAspect) {
  ensureApp();
  const RunChart c = knownDrive();
  const QImage img = runChartImage(c, {1000, 500});
  const RunChartLayout l = runChartLayout(c, QRectF(0, 0, 1000, 500));
  const double dotY = l.signalBand.top() + 9;
  EXPECT_TRUE(colourNear(img, l.x(0.5), dotY, kRed));
  EXPECT_FALSE(colourNear(img, l.x(0.5), dotY, kGreen));
  EXPECT_TRUE(colourNear(img, l.x(1.5), dotY, kGreen));
  EXPECT_FALSE(colourNear(img, l.x(1.5), dotY, kRed));
  EXPECT_FALSE(colourNear(img, l.x(1.0), dotY, kRed, 8));
  EXPECT_FALSE(colourNear(img, l.x(1.0), dotY, kGreen, 8));
  // The emergency brake's mark in the protection's band.
  EXPECT_TRUE(colourNear(img, l.x(1.2), l.eventBand.center().y(), kRed));
  EXPECT_FALSE(colourNear(img, l.x(0.8), l.eventBand.center().y(), kRed, 6));
  // The station's line crosses the plot where no other line is.
  // Darker than the grid's lines.
  const ColourTest dark = [](QColor c) { return c.lightness() < 190; };
  EXPECT_TRUE(colourNear(img, l.x(1.0), l.y(90), dark, 1));
  EXPECT_FALSE(colourNear(img, l.x(0.9), l.y(90), dark, 1));
}

TEST(RunChartPainter, StationNamesThatWouldTouchGoIntoRowsOfTheirOwn) {
  ensureApp();
  RunChart c = knownDrive();
  const QRectF area(0, 0, 1000, 500);
  EXPECT_EQ(runChartLayout(c, area).nameRows, 1);
  c.stations = {
      {0.50, "ルーメン中央", "", true}, {0.52, "ルーメン港", "", true}, {1.5, "西", "", true}};
  const RunChartLayout l = runChartLayout(c, area);
  EXPECT_EQ(l.nameRows, 2);
  // The plot gives the second row its room.
  EXPECT_GT(l.plot.top(), runChartLayout(knownDrive(), area).plot.top());
}

// Figures a damaged file may give: a limit of two thousand million km/h, a line of a thousand
// million km. The axes stretch; their lines stay few and the picture is drawn at once.
TEST(RunChartPainter, AbsurdFiguresStretchTheAxesNotTheirLines) {
  ensureApp();
  RunChart c = knownDrive();
  c.toKm = 1e9;
  c.topKmh = 2e9;
  c.limit = {{{0, 2e9}, {1e9, 2e9}}};
  c.gradients = {{0, 1e9, 1e12}};
  const QImage img = runChartImage(c, {800, 400});
  EXPECT_EQ(img.size(), QSize(800, 400));
  const RunChartLayout l = runChartLayout(c, QRectF(0, 0, 800, 400));
  // A handful of grid lines across the plot's middle column.
  int lines = 0;
  const int x = static_cast<int>(l.plot.center().x());
  for (int y = static_cast<int>(l.plot.top()) + 1; y < l.plot.bottom() - 1; ++y) {
    const QColor c0 = img.pixelColor(x, y), c1 = img.pixelColor(x, y - 1);
    if (c0 != c1 && c0 != Qt::white) ++lines;
  }
  EXPECT_LT(lines, 20);
}

TEST(RunChartPainter, WritesPngAndSvgByTheFilesEnding) {
  ensureApp();
  test::TempDir dir;
  const RunChart c = knownDrive();
  std::string error;
  ASSERT_TRUE(writeRunChart(c, dir.file("a.PNG"), {900, 450}, error)) << error;
  const QImage png(QString::fromStdString(dir.file("a.PNG")));
  EXPECT_EQ(png.size(), QSize(900, 450));

  ASSERT_TRUE(writeRunChart(c, dir.file("a.svg"), {900, 450}, error)) << error;
  const std::string svg = readFileBytes(dir.file("a.svg")).value_or("");
  QXmlStreamReader xml(QByteArray::fromStdString(svg));
  int texts = 0;
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text") ++texts;
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_GT(texts, 5);
  EXPECT_NE(svg.find("中央駅"), std::string::npos);
  EXPECT_NE(svg.find("+1.30 m"), std::string::npos);

  EXPECT_FALSE(writeRunChart(c, dir.file("a.jpg"), {900, 450}, error));
  EXPECT_NE(error.find("a.jpg"), std::string::npos) << error;
  EXPECT_FALSE(writeRunChart(c, dir.file("missing/a.png"), {900, 450}, error));
  EXPECT_FALSE(writeRunChart(c, dir.file("missing/a.svg"), {900, 450}, error));
  EXPECT_NE(error.find("missing/a.svg"), std::string::npos) << error;
}

}  // namespace
}  // namespace rv
