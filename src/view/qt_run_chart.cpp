/*
 * Draws a run chart, speed against distance with limit, film speed and train speed lines, station
 * names, signal dots, protection marks and gradient bars, and saves it as PNG or SVG.
 * runChartLayout turns an area into the plot rectangle and bands stacked below it, and
 * paintRunChart calls it first, then paints every part in a fixed order with the limit, film and
 * speed lines clipped to the plot. placeNames is called by both with the same plot edges, so the
 * rows of names that sized the layout are the rows that get drawn. A drive chart has a band for
 * the protection's actions, while any other chart has a gradient band in its place. runChartImage
 * and writeRunChart wrap paintRunChart for raster and SVG output.
 */
#include "view/qt_run_chart.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "view/qt_window_pictures.h"

namespace rv {
namespace {

const QColor kBackground(Qt::white);
const QColor kInk(0x20, 0x20, 0x20);
const QColor kFaint(0x70, 0x70, 0x70);
const QColor kGrid(0xe2, 0xe2, 0xe2);
const QColor kFrame(0x90, 0x90, 0x90);
const QColor kSpeed(0x1f, 0x5f, 0xbf);
const QColor kFilm(0x8c, 0x8c, 0x8c);
const QColor kLimit(0xd0, 0x20, 0x30);
const QColor kStation(0x50, 0x50, 0x50);
const QColor kPassStation(0xb0, 0xb0, 0xb0);
const QColor kNote(0x1a, 0x4a, 0x8a);
const QColor kClimb(0xb0, 0x70, 0x30), kFall(0x30, 0x90, 0x80);
const QColor kBell(0xd4, 0xa0, 0x00), kPatternBrake(0xe8, 0x71, 0x0a), kEmergency(0xc0, 0x00, 0x00);
const QColor kUnknownSignal(0x80, 0x80, 0x80);

// Sizes in pixels.
constexpr double kMargin = 10;
constexpr double kLeft = 70;   // the speed labels and the bands' captions
constexpr double kRight = 40;  // the last distance and "km" after it
constexpr double kTitleH = 28;
constexpr double kNameLineH = 16;
constexpr double kAxisH = 22;
constexpr double kSignalBandH = 32;
constexpr double kEventBandH = 28;
constexpr double kGradientBandH = 76;
constexpr double kLegendH = 26;
// Font sizes in pixels: body text, the small labels and legend, and the title.
constexpr int kTextPx = 12, kSmallPx = 11, kTitlePx = 16;
// A label that fits in none of these rows is put in the row whose last label ends first, where it
// overlaps that label.
constexpr int kMaxNameRows = 3;
constexpr double kNameGap = 8;

QFont chartFont(int px, bool bold = false) {
  QFont f = windowPictureFont(px);
  f.setBold(bold);
  return f;
}

// Aspects above 3 fall to the default green, and any negative aspect is unknown and grey.
QColor aspectColour(int aspect) {
  switch (aspect) {
    case 0:
      return QColor(0xd6, 0x1e, 0x1e);  // R
    case 1:
      return QColor(0xf0, 0x8c, 0x00);  // YY
    case 2:
      return QColor(0xe6, 0xc2, 0x00);  // Y
    case 3:
      return QColor(0x8c, 0xc0, 0x1e);  // YG
    default:
      return aspect < 0 ? kUnknownSignal : QColor(0x1e, 0x9a, 0x3c);  // G
  }
}

// Every kind other than Bell and PatternBrake gets the emergency colour, and eventName falls back
// the same way.
QColor eventColour(ProtectionEvent::Kind kind) {
  switch (kind) {
    case ProtectionEvent::Kind::Bell:
      return kBell;
    case ProtectionEvent::Kind::PatternBrake:
      return kPatternBrake;
    default:
      return kEmergency;
  }
}

const char* eventName(ProtectionEvent::Kind kind) {
  switch (kind) {
    case ProtectionEvent::Kind::Bell:
      return "ATS警報";
    case ProtectionEvent::Kind::PatternBrake:
      return "パターンブレーキ";
    default:
      return "非常ブレーキ";
  }
}

// The marks of the protection's actions: a triangle (bell), a square (pattern brake), a diamond
// (emergency brake), centred on `at`.
void drawEventMark(QPainter& p, ProtectionEvent::Kind kind, QPointF at) {
  // Half the size of a mark: the triangle is 2r wide and 1.8r tall, the square 1.6r a side, the
  // diamond 2r across.
  const double r = 6;
  QPainterPath path;
  switch (kind) {
    case ProtectionEvent::Kind::Bell:
      path.moveTo(at.x(), at.y() - r);
      path.lineTo(at.x() + r, at.y() + r * 0.8);
      path.lineTo(at.x() - r, at.y() + r * 0.8);
      break;
    case ProtectionEvent::Kind::PatternBrake:
      path.addRect(QRectF(at.x() - r * 0.8, at.y() - r * 0.8, r * 1.6, r * 1.6));
      break;
    default:
      path.moveTo(at.x(), at.y() - r);
      path.lineTo(at.x() + r, at.y());
      path.lineTo(at.x(), at.y() + r);
      path.lineTo(at.x() - r, at.y());
      break;
  }
  // Closes the triangle and the diamond; the rectangle added by addRect is already closed.
  path.closeSubpath();
  p.setPen(QPen(eventColour(kind).darker(130), 1));
  p.setBrush(eventColour(kind));
  p.drawPath(path);
}

// A step of the axis that gives at most `most` steps over `span`: 1, 2 or 5 times a power of ten.
double niceStep(double span, int most) {
  // The negated test also catches a NaN span. For span 37 and most 8: rough 4.625, power 1, and 5
  // is the first multiple not below it, giving 8 steps of 5.
  if (!(span > 0) || most < 1) return 1;
  const double rough = span / most;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= rough) return m * power;
  }
  return 10 * power;
}

QString kmText(double km, double step) {
  // Decimals follow the step so labels differ: step 2 gives "12", step 0.5 gives "12.5", step 0.02
  // gives "12.34".
  const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
  return QString::number(km, 'f', decimals);
}

// The rows of the station names: each label goes into the first row where it does not touch the
// label before it, or, when none is free, into the row whose last label ends first.
struct NameLabel {
  // x is the station's own position; left and right bound its label after it is kept inside the
  // plot.
  double x = 0, left = 0, right = 0;
  int row = 0;
};

std::vector<NameLabel> placeNames(const RunChart& c, double plotLeft, double plotRight,
                                  const RunChartLayout& l, int& rows) {
  const QFontMetricsF name(chartFont(kTextPx, true)), note(chartFont(kSmallPx));
  // Labels are placed in order of km, with equal km kept in file order, but stored under each
  // station's own index.
  std::vector<size_t> order(c.stations.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return c.stations[a].km < c.stations[b].km; });
  std::vector<NameLabel> labels(c.stations.size());
  // The end of the last label in each row, starting far left so any first label fits.
  std::vector<double> rowEnd(kMaxNameRows, -1e9);
  rows = 1;
  for (size_t i : order) {
    const ChartStation& s = c.stations[i];
    // A label is as wide as its bold name or its note, whichever is wider.
    const double width =
        std::max(name.horizontalAdvance(QString::fromStdString(s.name)),
                 s.note.empty() ? 0.0 : note.horizontalAdvance(QString::fromStdString(s.note)));
    NameLabel& label = labels[i];
    label.x = l.x(s.km);
    // The std::max keeps the upper bound of the clamp from falling below the lower for a label
    // wider than the plot. With a plot from 70 to 1360, a label 100 wide at x 1350 starts at 1260.
    label.left = std::clamp(label.x - width / 2, plotLeft, std::max(plotLeft, plotRight - width));
    label.right = label.left + width;
    int row = -1;
    for (int k = 0; k < kMaxNameRows; ++k) {
      // A row is free when its last label ends at least kNameGap pixels before this one starts.
      if (rowEnd[k] + kNameGap <= label.left) {
        row = k;
        break;
      }
    }
    if (row < 0)
      row = static_cast<int>(std::min_element(rowEnd.begin(), rowEnd.end()) - rowEnd.begin());
    label.row = row;
    rowEnd[row] = label.right;
    // Counts the rows used; it stays 1 even with no stations.
    rows = std::max(rows, row + 1);
  }
  return labels;
}

bool hasNotes(const RunChart& c) {
  return std::any_of(c.stations.begin(), c.stations.end(),
                     [](const ChartStation& s) { return !s.note.empty(); });
}

double nameRowHeight(const RunChart& c) {
  // Every row gets the same height: two lines when any station has a note, one otherwise, plus 2
  // pixels.
  return hasNotes(c) ? 2 * kNameLineH + 2 : kNameLineH + 2;
}

void drawPieces(QPainter& p, const RunChartLayout& l, const std::vector<ChartPiece>& pieces,
                const QPen& pen) {
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  for (const ChartPiece& piece : pieces) {
    // Each piece is its own polyline, so the gaps between pieces stay open; a single-point piece
    // is drawn as a dot.
    if (piece.empty()) continue;
    QPainterPath path(QPointF(l.x(piece[0].km), l.y(piece[0].kmh)));
    for (size_t i = 1; i < piece.size(); ++i) path.lineTo(l.x(piece[i].km), l.y(piece[i].kmh));
    if (piece.size() == 1) {
      p.drawPoint(path.currentPosition());
    } else {
      p.drawPath(path);
    }
  }
}

// Entries run left to right from the band's left edge, each lambda advancing x past what it drew.
void drawLegend(QPainter& p, const RunChart& c, const QRectF& band) {
  p.setFont(chartFont(kSmallPx));
  const QFontMetricsF fm(p.font());
  double x = band.left();
  const double y = band.center().y();
  auto text = [&](const QString& t) {
    p.setPen(kInk);
    p.drawText(QPointF(x, y + fm.ascent() / 2 - 1), t);
    // A text is followed by a 16-pixel gap.
    x += fm.horizontalAdvance(t) + 16;
  };
  auto line = [&](const QPen& pen, const QString& t) {
    p.setPen(pen);
    p.drawLine(QPointF(x, y), QPointF(x + 26, y));
    // A line sample is 26 pixels long with 6 pixels before its text.
    x += 32;
    text(t);
  };
  // Only a drive chart has the train's speed, the five aspects and the protection marks; other
  // charts show a grey signal dot and the two gradient colours.
  if (c.drive) line(QPen(kSpeed, 2.2), "速度");
  line(QPen(kFilm, 1.6, Qt::DashLine), c.drive ? "撮影速度" : "撮影速度（速度プロファイル）");
  line(QPen(kLimit, 1.8), "制限速度");
  if (c.drive) {
    for (int aspect = 0; aspect <= 4; ++aspect) {
      p.setPen(QPen(aspectColour(aspect).darker(130), 1));
      p.setBrush(aspectColour(aspect));
      p.drawEllipse(QPointF(x + 5, y), 5, 5);
      x += 14;
      text(aspectLetters(aspect));
      // Narrows the gap after each aspect letter to 8 pixels; the 8 added after the loop restores
      // the full gap before the marks.
      x -= 8;
    }
    x += 8;
    for (auto kind : {ProtectionEvent::Kind::Bell, ProtectionEvent::Kind::PatternBrake,
                      ProtectionEvent::Kind::Emergency}) {
      drawEventMark(p, kind, QPointF(x + 6, y));
      x += 16;
      text(eventName(kind));
    }
  } else {
    p.setPen(QPen(kUnknownSignal.darker(130), 1));
    p.setBrush(kUnknownSignal);
    p.drawEllipse(QPointF(x + 5, y), 5, 5);
    x += 14;
    text("信号");
    p.fillRect(QRectF(x, y - 5, 12, 10), kClimb);
    x += 16;
    text("上り勾配");
    p.fillRect(QRectF(x, y - 5, 12, 10), kFall);
    x += 16;
    text("下り勾配");
  }
}

}  // namespace

// A zero span puts every km at the plot's left edge; runChartLayout always gives a positive span.
double RunChartLayout::x(double km) const {
  const double span = toKm - fromKm;
  return plot.left() + (span > 0 ? (km - fromKm) / span : 0) * plot.width();
}

// Speeds rise from the plot's bottom, with topKmh at its top; faster speeds lie above the plot.
double RunChartLayout::y(double kmh) const {
  return plot.bottom() - (topKmh > 0 ? kmh / topKmh : 0) * plot.height();
}

RunChartLayout runChartLayout(const RunChart& c, const QRectF& area) {
  RunChartLayout l;
  l.fromKm = c.fromKm;
  // An empty or reversed range is widened to 1 km, and a missing top speed becomes 100 km/h.
  l.toKm = c.toKm > c.fromKm ? c.toKm : c.fromKm + 1;
  l.topKmh = c.topKmh > 0 ? c.topKmh : 100;
  const double left = area.left() + kLeft, right = area.right() - kRight;
  // The plot's width is known before its height: the names' rows depend on it only.
  l.plot = QRectF(left, 0, std::max(1.0, right - left), 1);
  int rows = 1;
  // Only the row count is kept here; paintRunChart places the labels again for drawing.
  placeNames(c, l.plot.left(), l.plot.right(), l, rows);
  l.nameRows = rows;
  const double top = area.top() + kMargin + kTitleH + rows * nameRowHeight(c) + 4;
  // The bands stack upward from the legend: the event or gradient band, then the signals, then the
  // distance labels under the plot. For a 1400 x 720 drive chart with one row and no notes, the
  // plot spans x 70 to 1360 and y 60 to 602.
  double bottom = area.bottom() - kMargin - kLegendH;
  if (c.drive) {
    l.eventBand = QRectF(left, bottom - kEventBandH, right - left, kEventBandH);
    bottom -= kEventBandH;
  } else {
    l.gradientBand = QRectF(left, bottom - kGradientBandH, right - left, kGradientBandH);
    // The gradient band is followed by a 4-pixel gap that the event band does not get.
    bottom -= kGradientBandH + 4;
  }
  l.signalBand = QRectF(left, bottom - kSignalBandH, right - left, kSignalBandH);
  bottom -= kSignalBandH + kAxisH;
  // The plot is kept at least 20 pixels tall, even when a small area would leave less.
  l.plot = QRectF(left, top, std::max(1.0, right - left), std::max(20.0, bottom - top));
  return l;
}

void paintRunChart(QPainter& p, const RunChart& c, const QRectF& area) {
  const RunChartLayout l = runChartLayout(c, area);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.fillRect(area, kBackground);

  // The title, and what the chart is of on the right.
  p.setFont(chartFont(kTitlePx, true));
  p.setPen(kInk);
  const QRectF titleBox(area.left() + kMargin, area.top() + kMargin, area.width() - 2 * kMargin,
                        kTitleH);
  p.drawText(titleBox, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(c.title));
  p.setFont(chartFont(kTextPx));
  p.setPen(kFaint);
  p.drawText(titleBox, Qt::AlignRight | Qt::AlignTop,
             QString::fromStdString(c.subtitle) +
                 (c.drive ? "  運転の記録" : "  路線図（速度プロファイル・制限・勾配）"));

  // The grid and the speed axis.
  // Steps of 10 or 20 km/h on the speeds trains run at; a limit a file sets far beyond them
  // stretches the axis, never the count of its lines.
  const double kmhStep = l.topKmh <= 60 ? 10 : l.topKmh <= 160 ? 20 : niceStep(l.topKmh, 8);
  p.setFont(chartFont(kSmallPx));
  const QFontMetricsF small(p.font());
  // The small tolerance keeps the top line when repeated adding lands just above topKmh.
  for (double v = 0; v <= l.topKmh + 1e-9; v += kmhStep) {
    const double y = l.y(v);
    p.setPen(QPen(kGrid, 1));
    p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
    p.setPen(kInk);
    const QString t = QString::number(v, 'f', 0);
    p.drawText(QPointF(l.plot.left() - 6 - small.horizontalAdvance(t), y + small.ascent() / 2 - 1),
               t);
  }
  p.drawText(QPointF(area.left() + kMargin, l.plot.top() - 6), "km/h");
  // About one distance line per 80 pixels of plot, never fewer than two steps.
  const double kmStep =
      niceStep(l.toKm - l.fromKm, std::max(2, static_cast<int>(l.plot.width() / 80)));
  // Starts at the first multiple of the step at or after fromKm, so labels fall on round values.
  for (double km = std::ceil(l.fromKm / kmStep) * kmStep; km <= l.toKm + 1e-9; km += kmStep) {
    const double x = l.x(km);
    p.setPen(QPen(kGrid, 1));
    p.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
    p.setPen(kInk);
    const QString t = kmText(km, kmStep);
    p.drawText(QPointF(x - small.horizontalAdvance(t) / 2, l.plot.bottom() + 4 + small.ascent()),
               t);
  }
  p.drawText(QPointF(l.plot.right() + 16, l.plot.bottom() + 4 + small.ascent()), "km");

  // The stations: a line through the plot and the name above it with the stop errors.
  const double nameTop = area.top() + kMargin + kTitleH;
  const double rowH = nameRowHeight(c);
  int rows = 1;
  // The plot's left and right are those runChartLayout used, so the rows agree with l.nameRows.
  const std::vector<NameLabel> labels = placeNames(c, l.plot.left(), l.plot.right(), l, rows);
  const QFont nameFont = chartFont(kTextPx, true), noteFont = chartFont(kSmallPx);
  const QFontMetricsF nameMetrics(nameFont), noteMetrics(noteFont);
  for (size_t i = 0; i < c.stations.size(); ++i) {
    const ChartStation& s = c.stations[i];
    const NameLabel& label = labels[i];
    const double labelTop = nameTop + label.row * rowH;
    // The station's line starts under its name, or under its note when it has one.
    const double lineTop = labelTop + (s.note.empty() ? kNameLineH : 2 * kNameLineH);
    // Stations the train stops at get a solid dark line and dark name, passed ones a faint dashed
    // line.
    p.setPen(s.stop ? QPen(kStation, 1.2) : QPen(kPassStation, 1, Qt::DashLine));
    // The line is only drawn inside the plot, within half a pixel; the name is drawn in any case,
    // since its label lies inside the plot.
    if (label.x >= l.plot.left() - 0.5 && label.x <= l.plot.right() + 0.5) {
      p.drawLine(QPointF(label.x, lineTop), QPointF(label.x, l.plot.bottom()));
    }
    p.setFont(nameFont);
    p.setPen(s.stop ? kInk : kFaint);
    p.drawText(QPointF(label.left, labelTop + nameMetrics.ascent()),
               QString::fromStdString(s.name));
    if (!s.note.empty()) {
      p.setFont(noteFont);
      p.setPen(kNote);
      p.drawText(QPointF(label.left, labelTop + kNameLineH + noteMetrics.ascent()),
                 QString::fromStdString(s.note));
    }
  }

  // The gradients of the line.
  if (!l.gradientBand.isEmpty()) {
    const QRectF& g = l.gradientBand;
    // The steepest gradient, at least 1, fills half the band less 12 pixels left for its label:
    // with a 76-pixel band and 25 ‰, 1.04 pixels per ‰.
    double steepest = 1;
    for (const ChartGradient& s : c.gradients) steepest = std::max(steepest, std::fabs(s.permil));
    const double zero = g.center().y();
    const double scale = (g.height() / 2 - 12) / steepest;
    p.setPen(QPen(kFrame, 1));
    p.drawLine(QPointF(g.left(), zero), QPointF(g.right(), zero));
    p.setFont(chartFont(kSmallPx));
    p.setPen(kInk);
    p.drawText(QPointF(area.left() + kMargin, zero + small.ascent() / 2 - 1), "勾配 ‰");
    for (const ChartGradient& s : c.gradients) {
      // Bars are cut to the band's width; a segment wholly outside it is skipped.
      const double x0 = std::max(g.left(), l.x(s.fromKm)), x1 = std::min(g.right(), l.x(s.toKm));
      if (x1 <= x0) continue;
      const double h = s.permil * scale;
      // Climbs grow up from the zero line and falls down from it; normalized turns a fall's
      // negative height positive.
      const QRectF bar = QRectF(x0, zero - std::max(0.0, h), x1 - x0, std::fabs(h)).normalized();
      p.fillRect(bar, s.permil >= 0 ? kClimb : kFall);
      const QString t = (s.permil > 0 ? "+" : "") + QString::number(s.permil, 'f', 1);
      // The value is written only where it fits with 4 pixels to spare, above a climb and below a
      // fall.
      if (small.horizontalAdvance(t) + 4 < x1 - x0) {
        p.setPen(kInk);
        const double ty = s.permil >= 0 ? bar.top() - 2 : bar.bottom() + small.ascent();
        p.drawText(QPointF((x0 + x1 - small.horizontalAdvance(t)) / 2, ty), t);
      }
    }
  }

  // The lines: the limit, the film's speed, the train's speed over them.
  p.save();
  // The clip reaches 2 pixels past the plot so lines along its edge keep their full width; restore
  // lifts it before the later marks.
  p.setClipRect(l.plot.adjusted(-2, -2, 2, 2));
  // Drawn in this order so the train's speed lies over the film's speed and both over the limit.
  drawPieces(p, l, c.limit, QPen(kLimit, 1.8, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  drawPieces(p, l, c.film, QPen(kFilm, 1.6, Qt::DashLine));
  drawPieces(p, l, c.speed, QPen(kSpeed, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.restore();

  // The protection's actions: a dotted line through the plot and a mark in their band.
  for (const ChartEvent& e : c.events) {
    const double x = l.x(e.km);
    // Events outside the plot, beyond half a pixel, get neither line nor mark.
    if (x < l.plot.left() - 0.5 || x > l.plot.right() + 0.5) continue;
    p.setPen(QPen(eventColour(e.kind), 1, Qt::DotLine));
    p.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
    drawEventMark(p, e.kind, QPointF(x, l.eventBand.center().y()));
  }
  if (c.drive) {
    p.setFont(chartFont(kSmallPx));
    p.setPen(kInk);
    p.drawText(QPointF(area.left() + kMargin, l.eventBand.center().y() + small.ascent() / 2 - 1),
               "保安装置");
  }

  // The signals: a tick at the foot of the plot, a dot coloured by the aspect, its letters.
  p.setFont(chartFont(kSmallPx));
  p.setPen(kInk);
  // The signal dots lie 9 pixels below the top of the signal band, with their letters under them.
  const double dotY = l.signalBand.top() + 9;
  p.drawText(QPointF(area.left() + kMargin, dotY + small.ascent() / 2 - 1), "信号");
  // The right end of the last letters drawn: letters that would come within 2 pixels of it are
  // left out, while the tick and dot are still drawn.
  double lettersEnd = -1e9;
  for (const ChartSignal& s : c.signals) {
    const double x = l.x(s.km);
    if (x < l.plot.left() - 0.5 || x > l.plot.right() + 0.5) continue;
    const QColor colour = aspectColour(s.aspect);
    p.setPen(QPen(colour, 2));
    p.drawLine(QPointF(x, l.plot.bottom() - 8), QPointF(x, l.plot.bottom()));
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(colour);
    p.drawEllipse(QPointF(x, dotY), 5, 5);
    p.setBrush(Qt::NoBrush);
    // A signal of unknown aspect is labelled with its row number instead of letters.
    const QString letters = s.aspect >= 0 ? aspectLetters(s.aspect) : QString::number(s.row);
    const double w = small.horizontalAdvance(letters);
    if (x - w / 2 > lettersEnd + 2) {
      p.setPen(s.aspect >= 0 ? colour.darker(140) : kFaint);
      p.drawText(QPointF(x - w / 2, dotY + 8 + small.ascent()), letters);
      lettersEnd = x + w / 2;
    }
  }

  // The frame is drawn after the lines, so it lies over them at the plot's edges.
  p.setPen(QPen(kFrame, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(l.plot);
  drawLegend(p, c,
             QRectF(l.plot.left(), area.bottom() - kMargin - kLegendH, l.plot.width(), kLegendH));
  p.restore();
}

QSize defaultRunChartSize() {
  return {1400, 720};
}

QImage runChartImage(const RunChart& chart, QSize size) {
  // At least 1 x 1 pixels, so an empty size still gives a paintable image; the format has no alpha
  // and is filled first.
  QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  img.fill(kBackground);
  QPainter p(&img);
  paintRunChart(p, chart, QRectF(QPointF(0, 0), QSizeF(img.size())));
  p.end();
  return img;
}

bool writeRunChart(const RunChart& chart, const std::string& path, QSize size, std::string& error) {
  const QString name = QString::fromStdString(path);
  // The format follows the suffix in any case; any other suffix fails before a file is opened.
  const QString suffix = QFileInfo(name).suffix().toLower();
  if (suffix == "png") {
    if (!runChartImage(chart, size).save(name, "PNG")) {
      error = "cannot write " + path;
      return false;
    }
    return true;
  }
  if (suffix != "svg") {
    error = path + ": a chart is written as .png or .svg";
    return false;
  }
  QFile file(name);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    error = "cannot write " + path + ": " + file.errorString().toStdString();
    return false;
  }
  {
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(size);
    // A view box equal to the size gives one SVG unit per pixel.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QString::fromStdString(chart.title));
    // The names whole, where the drawing writes each run of one script as a text of its own.
    QStringList names;
    for (const ChartStation& s : chart.stations) names << QString::fromStdString(s.name);
    svg.setDescription(QString::fromStdString(chart.subtitle) + " 駅: " + names.join("、"));
    QPainter p;
    if (!p.begin(&svg)) {
      error = "cannot write " + path;
      return false;
    }
    paintRunChart(p, chart, QRectF(QPointF(0, 0), QSizeF(size)));
    p.end();
  }
  // Write failures show up here, since the painter does not report them.
  if (!file.flush() || file.error() != QFileDevice::NoError) {
    error = "cannot write " + path + ": " + file.errorString().toStdString();
    return false;
  }
  file.close();
  return true;
}

}  // namespace rv
