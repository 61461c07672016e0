/*
 * Paints the demo pack's pictures with Qt and hands each one to Pack::writeImage: each vehicle's
 * cab panel, tunnel overlay, needles, lamps and indicator strips; the route's signs and signals;
 * the title screens; and each route's staff pictures. Most pictures start filled with the key
 * colour and end with pinKey, which marks that colour as the picture's transparent one, so
 * anything left unpainted is see-through. A picture with several patterns is a vertical strip of
 * equal cells, with pattern k at y = k × cell height. panelPicture draws the unlit lamps and
 * writeVehicleArt writes the lit ones, both from the layout's lamp list that addStandardLamps
 * fills, so that list needs filling first.
 */
#include "artwork.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

#include "pack.h"
#include "routes.h"
#include "scenery.h"

namespace demo {
namespace {

// The key colour as a QColor for fills; kKeyColor itself is what pinKey writes as a raw pixel.
const QColor kKey = QColor::fromRgb(kKeyColor);

// Sizes are in pixels, not points, so text matches the picture's pixel grid whatever the screen's
// resolution; bold unless asked otherwise.
QFont font(int px, bool bold = true) {
  QFont f("IPAGothic");
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

// An RGB32 picture of the key colour only: after pinKey, every pixel a caller does not paint is
// transparent.
QImage keyed(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kKey);
  return img;
}

// Pins the bottom-left pixel to the key colour so that the picture's transparent colour is it.
void pinKey(QImage& img) {
  // Every caller ends its painter before this, so the pixel is set last and nothing paints over
  // it.
  img.setPixel(0, img.height() - 1, kKeyColor);
}

// Draws the rim, the face, coloured bands, ticks every `minor` (longer at each `major` counted
// from minValue), figures every `labelEvery`, and the unit.
void drawDial(QPainter& p, const Gauge& g, const QString& unit, double major, double minor,
              double labelEvery, const QList<std::pair<double, QColor>>& bands = {}) {
  const QPointF c(g.cx, g.cy);
  QRadialGradient rim(c, g.radius + 6);
  rim.setColorAt(0.85, QColor(60, 60, 64));
  rim.setColorAt(1.0, QColor(20, 20, 22));
  p.setPen(Qt::NoPen);
  p.setBrush(rim);
  p.drawEllipse(c, g.radius + 6, g.radius + 6);
  p.setBrush(QColor(245, 245, 238));
  p.drawEllipse(c, g.radius, g.radius);
  // Radians measured clockwise from 12 o'clock: minValue sits at zeroAngle() degrees and each unit
  // adds degreesPerUnit(); the sin for x and the -cos for y below follow this convention.
  auto angleOf = [&](double v) {
    return (g.zeroAngle() + (v - g.minValue) * g.degreesPerUnit()) * M_PI / 180.0;
  };
  for (const auto& [from, col] : bands) {
    p.setPen(QPen(col, 4, Qt::SolidLine, Qt::FlatCap));
    // Every band runs from its own value to maxValue, on a circle 5 px inside the face. With a0 at
    // 30° and a1 at 120°, drawArc gets a start of (90 − 30) × 16 = 960 and a span of −90 × 16 =
    // −1440, so the arc runs clockwise like the scale.
    const double a0 = angleOf(from), a1 = angleOf(g.maxValue);
    QRectF r(g.cx - g.radius + 5, g.cy - g.radius + 5, 2 * g.radius - 10, 2 * g.radius - 10);
    // Qt angles: counter-clockwise from 3 o'clock, in 1/16 degree.
    p.drawArc(r, static_cast<int>((90 - a0 * 180 / M_PI) * 16),
              static_cast<int>(-(a1 - a0) * 180 / M_PI * 16));
  }
  // The figures grow with the dial, with a floor of 8 px: a radius of 60 gives 12 px.
  p.setFont(font(std::max(8, g.radius / 5)));
  // Floating steps pile up rounding error; the 1e-6 slack keeps the tick at maxValue from being
  // dropped.
  for (double v = g.minValue; v <= g.maxValue + 1e-6; v += minor) {
    const double a = angleOf(v);
    // A tick is major when its distance from minValue is a whole multiple of `major`. The 1e-6
    // nudge and the 1e-3 test absorb rounding that would otherwise leave fmod just under `major`.
    // With minor 5 and major 10, minValue+20 is major and minValue+25 is minor.
    const bool isMajor = std::fmod(std::abs(v - g.minValue) + 1e-6, major) < 1e-3;
    // Both tick kinds end 2 px inside the face edge: major ticks are 7 px long, minor ones 3 px.
    const double r0 = g.radius - (isMajor ? 9 : 5), r1 = g.radius - 2;
    p.setPen(QPen(QColor(20, 20, 20), isMajor ? 2 : 1));
    p.drawLine(QPointF(g.cx + r0 * std::sin(a), g.cy - r0 * std::cos(a)),
               QPointF(g.cx + r1 * std::sin(a), g.cy - r1 * std::cos(a)));
    // Figures use the same multiple test with labelEvery. Each is centred in a 32 × 14 box 18 px
    // inside the edge and truncated to an integer.
    if (std::fmod(std::abs(v - g.minValue) + 1e-6, labelEvery) < 1e-3) {
      const double rl = g.radius - 18;
      const QPointF t(g.cx + rl * std::sin(a), g.cy - rl * std::cos(a));
      p.drawText(QRectF(t.x() - 16, t.y() - 7, 32, 14), Qt::AlignCenter,
                 QString::number(static_cast<int>(v)));
    }
  }
  // The unit sits low, in the gap between the ends of the scale, clear of their figures.
  p.setFont(font(std::max(7, g.radius / 6), false));
  p.setPen(QColor(60, 60, 60));
  // A 60 px wide box whose top lies 0.6 radius below the centre.
  p.drawText(QRectF(g.cx - 30, g.cy + g.radius * 0.6, 60, 12), Qt::AlignCenter, unit);
}

// The picture is a square of twice the dial radius, with the pivot at its centre (radius, radius),
// so it lines up with a dial of that radius.
QImage needle(int radius, QColor color, int width) {
  QImage img = keyed(2 * radius, 2 * radius);
  QPainter p(&img);
  // No antialiasing: the edge pixels must be exactly the key colour or the needle's own.
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  const int c = radius;
  QPolygon poly;
  // A taper: ±width wide 8 px below the pivot, ±1 wide at the tip 7 px inside the top edge; a dark
  // hub of radius 5 is drawn over the base next.
  poly << QPoint(c - width, c + 8) << QPoint(c + width, c + 8) << QPoint(c + 1, c - radius + 7)
       << QPoint(c - 1, c - radius + 7);
  p.drawPolygon(poly);
  p.setBrush(QColor(30, 30, 30));
  p.drawEllipse(QPoint(c, c), 5, 5);
  p.end();
  pinKey(img);
  return img;
}

// The cell is filled edge to edge by the rectangle. An unlit lamp gets a much darker background
// and grey type.
QImage lampImage(const QString& label, QColor bg, bool lit) {
  QImage img = keyed(kLampWidth, kLampHeight);
  QPainter p(&img);
  p.setPen(QPen(QColor(15, 15, 15), 1));
  p.setBrush(lit ? bg : bg.darker(420));
  p.drawRect(0, 0, kLampWidth - 1, kLampHeight - 1);
  p.setPen(lit ? QColor(20, 20, 20) : QColor(110, 110, 110));
  // The label fits the lamp: long ones get a smaller type.
  QFont f = font(11);
  // The type shrinks one pixel at a time from 11 px while the label is wider than the cell less 4
  // px. It stops at 7 px even if the label is still too wide.
  while (f.pixelSize() > 7 && QFontMetrics(f).horizontalAdvance(label) > kLampWidth - 4) {
    f.setPixelSize(f.pixelSize() - 1);
  }
  p.setFont(f);
  p.drawText(QRect(0, 0, kLampWidth, kLampHeight), Qt::AlignCenter, label);
  p.end();
  // Only the lit picture is pinned. The unlit one is copied into the panel, where a key-coloured
  // pixel would become a hole in the desk.
  if (lit) pinKey(img);
  return img;
}

// A strip of positions: pattern k lights segment k.
QImage positionStrip(const QStringList& labels, int w, int h, QColor lit, QColor eb) {
  // n labels give n patterns of height h, each dividing the width into n segments. With 5 labels
  // over 100 px, a segment is 20 px and pattern 2 lights x 40 to 60.
  const int n = static_cast<int>(labels.size());
  QImage img = keyed(w, h * n);
  QPainter p(&img);
  p.setFont(font(h * 6 / 10));
  const double seg = static_cast<double>(w) / n;
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < n; ++i) {
      const QRectF r(i * seg + 1, k * h + 1, seg - 2, h - 2);
      const bool on = i == k;
      // The last segment takes `eb` when it is valid. A default-constructed QColor is invalid, so
      // `{}` makes the last segment use `lit` like the others.
      const QColor c = on ? (i == n - 1 && eb.isValid() ? eb : lit) : QColor(40, 44, 40);
      p.fillRect(r, c);
      p.setPen(on ? QColor(10, 10, 10) : QColor(120, 130, 120));
      p.drawText(r, Qt::AlignCenter, labels[i]);
    }
  }
  p.end();
  pinKey(img);
  return img;
}

// 200 patterns in which pattern k shows the figure k, right-aligned over a dim "888" as unlit
// segments, so the pattern index is the value shown (0 to 199).
QImage digitalSpeed(int w, int h) {
  QImage img = keyed(w, h * 200);
  QPainter p(&img);
  p.setFont(font(h - 4));
  for (int k = 0; k < 200; ++k) {
    const QRect r(0, k * h, w, h);
    p.fillRect(r.adjusted(1, 1, -1, -1), QColor(18, 22, 18));
    p.setPen(QColor(40, 60, 40));
    p.drawText(r.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, "888");
    p.setPen(QColor(120, 255, 120));
    p.drawText(r.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(k));
  }
  p.end();
  pinKey(img);
  return img;
}

QImage cabSignalStrip(int w, int h) {
  // Eight patterns: pattern 0 is a red cross, 1 and 2 show yellow figures, 3 to 7 green ones, each
  // figure taken from kSpeeds[k].
  static const int kSpeeds[8] = {0, 25, 45, 65, 75, 90, 110, 120};
  QImage img = keyed(w, h * 8);
  QPainter p(&img);
  p.setFont(font(h - 6));
  for (int k = 0; k < 8; ++k) {
    const QRect r(0, k * h, w, h);
    p.fillRect(r.adjusted(1, 1, -1, -1), QColor(10, 10, 10));
    p.setPen(k == 0 ? QColor(255, 60, 60) : k < 3 ? QColor(255, 200, 40) : QColor(80, 255, 120));
    p.drawText(r, Qt::AlignCenter, k == 0 ? QString("×") : QString::number(kSpeeds[k]));
  }
  p.end();
  pinKey(img);
  return img;
}

// Vertical strip of square patterns drawn by fn(painter, k, cell rect); pattern 0 stays blank.
template <typename Fn>
QImage patternStrip(int size, int count, Fn fn) {
  QImage img = keyed(size, size * count);
  QPainter p(&img);
  // As on the panel, a blended edge would be neither the key colour nor the board's and would show
  // as a fringe; the loop starts at 1, so cell 0 stays key colour only.
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int k = 1; k < count; ++k) fn(p, k, QRect(0, k * size, size, size));
  p.end();
  pinKey(img);
  return img;
}

// A framed board in `bg` with centred text; the frame pen is 2 px.
void boardText(QPainter& p, const QRect& r, const QString& text, QColor bg, QColor fg, int px) {
  p.setPen(QPen(QColor(20, 20, 20), 2));
  p.setBrush(bg);
  p.drawRect(r);
  p.setPen(fg);
  p.setFont(font(px));
  p.drawText(r, Qt::AlignCenter, text);
}

// The translucent shadow is drawn first, 3 px right and down, so the text lies over it.
void shadowText(QPainter& p, const QRectF& r, int flags, const QString& text, QColor color) {
  p.setPen(QColor(0, 0, 0, 160));
  p.drawText(r.translated(3, 3), flags, text);
  p.setPen(color);
  p.drawText(r, flags, text);
}

}  // namespace

// Maps a signal head picture index to a lamp code that writeRouteSignArt draws: an 'r' code is a
// repeater, a 'c' code a cab display with its digit, and any other code lists the lit lamps.
std::string signalImageAspect(int image) {
  // Lamps lit by each head picture, following the head types of the signal rows.
  static const char* kAspects[43] = {"",   "r1", "r2", "r3",        // repeaters (0 none)
                                     "Y",  "YG", "G",               // head type 1
                                     "R",  "Y",  "G",               // 2
                                     "R",  "Y",  "G",               // 3
                                     "R",  "Y",  "YG", "G",         // 4
                                     "R",  "YY", "Y",  "G",         // 5
                                     "R",  "YY", "Y",  "YG", "G",   // 6
                                     "R",  "Y",  "G",  "GG",        // 7
                                     "R",  "Y",  "YG", "G",  "GG",  // 8
                                     "c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"};  // cab signal
  // A negative index or one of 43 or more gives the empty string, the same as index 0.
  return image >= 0 && image < 43 ? kAspects[image] : "";
}

// Several "[Others]" rows share one section, so their row number is added ("[Others] 2"); every
// other section in the list occurs once and stands alone.
std::string LampArt::name() const {
  return section == "[Others]" ? section + " " + std::to_string(row) : section;
}

// Clears and refills v.layout.lamps (`L` is that same list through `v`) with positions taken from
// the layout.
void addStandardLamps(VehicleArt& v) {
  const PanelLayout& lay = v.layout;
  auto& L = v.layout.lamps;
  // The grid under the notch strips and the clock: five columns, three rows, one pixel apart.
  auto grid = [&](int col, int row) {
    // Cells step by a lamp's size plus one pixel from (notchX, gridY): column 2, row 1 is at
    // notchX + 2 × (kLampWidth + 1), gridY + kLampHeight + 1.
    return std::pair{lay.notchX + col * (kLampWidth + 1), lay.gridY + row * (kLampHeight + 1)};
  };
  // The column under the digital speed, and the column under the cab signal.
  const int middleX = lay.digiX + (lay.digiW - kLampWidth) / 2;
  const int leftX = lay.cabSigX + (lay.cabSigW - kLampWidth) / 2;
  auto add = [&](const char* section, int row, const char* file, const char* label, unsigned color,
                 std::pair<int, int> at) {
    L.push_back({section, row, file, label, color, at.first, at.second});
  };
  L.clear();
  add("[Lamp_Door]", 0, "lamp_door.png", "戸閉", 0xffffd060, grid(0, 0));
  add("[Lamp_Power]", 0, "lamp_power.png", "力行", 0xff80ff80, grid(1, 0));
  add("[Lamp_Gen]", 0, "lamp_gen.png", v.diesel ? "発電" : "回生", 0xffffc040, grid(2, 0));
  add("[Lamp_EB]", 0, "lamp_eb.png", "EB", 0xffff5050, grid(3, 0));
  add("[Lamp_Air]", 0, "lamp_air.png", "空制", 0xffffa0a0, grid(4, 0));
  add("[Lamp_Ats1]", 0, "lamp_ats1.png", "ATS", 0xfff0f0f0, grid(0, 1));
  add("[Lamp_Ats2]", 0, "lamp_ats2.png", "ATS動", 0xffff4040, grid(1, 1));
  add("[Lamp_Ats3]", 0, "lamp_ats3.png", "確認", 0xffffe060, grid(2, 1));
  add("[Lamp_Stop]", 0, "lamp_stop.png", "停車", 0xffff9040, grid(3, 1));
  add("[Lamp_Fwd]", 0, "lamp_fwd.png", "前", 0xff60c0ff, grid(0, 2));
  add("[Lamp_Neut]", 0, "lamp_neut.png", "中", 0xff60c0ff, grid(1, 2));
  add("[Lamp_Back]", 0, "lamp_back.png", "後", 0xff60c0ff, grid(2, 2));
  // The protection lamps under the digital speed; the railcar has its gear strip there.
  int middleY = v.diesel ? lay.gearY + lay.notchH + 4 : lay.digiY + lay.digiH + 4;
  auto middle = [&] {
    const std::pair at{middleX, middleY};
    middleY += 18;
    return at;
  };
  if (!v.diesel) {
    add("[Lamp_ATSP1]", 0, "lamp_atsp1.png", "ATS-P", 0xff60ff60, middle());
    add("[Lamp_ATSP2]", 0, "lamp_atsp2.png", "パタン", 0xffffc040, middle());
    add("[Lamp_Const]", 0, "lamp_const.png", "定速", 0xff80e0ff, middle());
  }
  add("[Signal_Suppress]", 0, "lamp_suppress.png", "抑止", 0xffffdc78, middle());
  // "[Others]" rows, in list order: 0 and 1 the door sides, 2 the door side chosen with
  // Page Down, 3 lit while the engine runs (always on an electric car), 4 the stop request.
  add("[Others]", 0, "lamp_left.png", "左戸", 0xffffdc78, grid(3, 2));
  add("[Others]", 1, "lamp_right.png", "右戸", 0xffffdc78, grid(4, 2));
  add("[Others]", 2, "lamp_side.png", "右扱", 0xffffdc78, grid(4, 1));
  // These two sit 6 px and 24 px below the cab signal window, 18 px apart like the middle column.
  add("[Others]", 3, "lamp_run.png", v.diesel ? "機関" : "運転", 0xff80ff80,
      {leftX, lay.cabSigY + lay.cabSigH + 6});
  add("[Others]", 4, "lamp_request.png", "次停車", 0xffffdc78,
      {leftX, lay.cabSigY + lay.cabSigH + 24});
}

// Paints the full-size panel. When `painted` is not null, a named rectangle is appended for each
// element drawn; null skips that list.
QImage panelPicture(const VehicleArt& v, std::vector<PanelArea>* painted) {
  const PanelLayout& lay = v.layout;
  auto note = [&](const std::string& what, const QRect& r) {
    if (painted) painted->push_back({what, r});
  };
  // Panel: the windscreen (key colour) above, the desk below.
  QImage panel = keyed(kVideoWidth, kVideoHeight);
  QPainter p(&panel);
  // Edges against the see-through area are drawn without antialiasing: a blended pixel would
  // be neither the key colour nor the desk's and show as a fringe.
  QLinearGradient desk(0, 240, 0, kVideoHeight);
  desk.setColorAt(0, v.diesel ? QColor(96, 110, 100) : QColor(78, 84, 92));
  desk.setColorAt(1, v.diesel ? QColor(58, 68, 60) : QColor(40, 44, 50));
  // The desk's top edge is a quadratic curve from (0, 250) to the right edge at 250, with its
  // control point 232 high at the middle, so it bows up to (250 + 2 × 232 + 250) / 4 = 241 at the
  // centre.
  QPainterPath shape;
  shape.moveTo(0, 250);
  shape.quadTo(kVideoWidth / 2.0, 232, kVideoWidth, 250);
  shape.lineTo(kVideoWidth, kVideoHeight);
  shape.lineTo(0, kVideoHeight);
  shape.closeSubpath();
  p.fillPath(shape, desk);
  p.setPen(QPen(QColor(20, 20, 24), 3));
  p.drawPath(shape);
  // Windscreen pillars.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(34, 36, 40));
  // The pillars are 18 px wide at the top and narrow to 8 px at y = 250, under an 8 px bar.
  // writeVehicleArt repeats these shapes for the tunnel overlay, so a change is needed in both.
  p.drawPolygon(QPolygon() << QPoint(0, 0) << QPoint(18, 0) << QPoint(8, 250) << QPoint(0, 252));
  p.drawPolygon(QPolygon() << QPoint(kVideoWidth, 0) << QPoint(kVideoWidth - 18, 0)
                           << QPoint(kVideoWidth - 8, 250) << QPoint(kVideoWidth, 252));
  p.fillRect(0, 0, kVideoWidth, 8, QColor(34, 36, 40));
  // Smooth edges only for the dials and the clock face; they are turned off again before the lamps
  // and frames.
  p.setRenderHint(QPainter::Antialiasing);
  auto dial = [&](const char* what, const Gauge& g, const QString& unit, double major, double minor,
                  double labelEvery, const QList<std::pair<double, QColor>>& bands) {
    drawDial(p, g, unit, major, minor, labelEvery, bands);
    // The noted square covers the rim, which drawDial draws 6 px beyond the face.
    const int rim = g.radius + 6;
    note(what, QRect(g.cx - rim, g.cy - rim, 2 * rim, 2 * rim));
  };
  // Ticks every 5 km/h, major every 10, figures every 20, and a red band over the last 20 units of
  // the speed scale.
  dial("speed dial", lay.speed, "km/h", 10, 5, 20, {{v.speedScale - 20, QColor(220, 40, 40)}});
  dial("pressure dial", lay.pressure, "MR/BC kPa", 100, 50, 200, {});
  // The third dial shows BP/ER on a diesel and A on an electric car, where its figures come every
  // 250.
  if (v.diesel) {
    dial("third dial", lay.third, "BP/ER kPa", 100, 50, 200, {});
  } else {
    dial("third dial", lay.third, "A", 100, 50, 250, {});
  }
  // The clock face. The program's hands start at the centre of the pixel at the "[Clock]" point.
  {
    // The +0.5 puts the centre in the middle of the clock pixel. The hour marks run from just
    // outside clockR to the face edge, and every third one (12, 3, 6, 9) is thicker.
    const QPointF c(lay.clockX + 0.5, lay.clockY + 0.5);
    const double outer = kClockFaceRadius, face = outer - 1.5;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 28, 30));
    p.drawEllipse(c, outer, outer);
    p.setBrush(QColor(250, 250, 242));
    p.drawEllipse(c, face, face);
    for (int k = 0; k < 12; ++k) {
      const double a = k * M_PI / 6;
      const double from = lay.clockR + 1.5;
      p.setPen(QPen(QColor(20, 20, 20), k % 3 == 0 ? 2.5 : 1.2, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(c + QPointF(from * std::sin(a), -from * std::cos(a)),
                 c + QPointF(face * std::sin(a), -face * std::cos(a)));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(c, 1.5, 1.5);
    // The centre pixel and a radius on each side give 2 × kClockFaceRadius + 1 pixels across.
    note("clock face", QRect(lay.clockX - kClockFaceRadius, lay.clockY - kClockFaceRadius,
                             2 * kClockFaceRadius + 1, 2 * kClockFaceRadius + 1));
  }
  p.setRenderHint(QPainter::Antialiasing, false);
  // Unlit lamps: the lit picture is drawn over its cell.
  for (const LampArt& l : lay.lamps) {
    p.drawImage(l.x, l.y,
                lampImage(QString::fromStdString(l.label), QColor::fromRgb(l.litColor), false));
    // The cell is noted under the lamp's name(), so each "[Others]" row gets its own entry.
    note("cell " + l.name(), QRect(l.x, l.y, kLampWidth, kLampHeight));
  }
  // Frames behind the indicators.
  const QRect cabSignal(lay.cabSigX, lay.cabSigY, lay.cabSigW, lay.cabSigH);
  p.fillRect(cabSignal, QColor(10, 10, 10));
  note("cab signal window", cabSignal);
  // One frame around both notch strips, with a 2 px margin. With notchPY 300, notchBY 330 and
  // notchH 20, it starts at y 298 and is 330 + 20 + 2 − 298 = 54 high.
  const QRect strips(lay.notchX - 2, lay.notchPY - 2, lay.notchW + 4,
                     lay.notchBY + lay.notchH + 2 - (lay.notchPY - 2));
  p.fillRect(strips, QColor(24, 26, 24));
  note("notch strip frame", strips);
  if (v.diesel) {
    const QRect gear(lay.gearX, lay.gearY, lay.gearW, lay.notchH);
    p.fillRect(gear, QColor(24, 26, 24));
    note("gear strip frame", gear);
  }
  // Name plate.
  const QString title = QString::fromStdString(v.title);
  const QFont plateFont = font(10, false);
  // The plate is as wide as the title in this font plus 10 px, and 14 px high.
  const QRect plate(lay.titleX, lay.titleY, QFontMetrics(plateFont).horizontalAdvance(title) + 10,
                    14);
  p.fillRect(plate, QColor(28, 30, 34));
  p.setPen(QColor(210, 210, 200));
  p.setFont(plateFont);
  p.drawText(plate, Qt::AlignCenter, title);
  note("name plate", plate);
  p.end();
  pinKey(panel);
  return panel;
}

void writeVehicleArt(const Pack& pack, const std::string& folder, const VehicleArt& v) {
  const std::string dir = folder + v.imageDir;
  const PanelLayout& lay = v.layout;
  // Only the first argument is given, so no list of painted areas is made here.
  pack.writeImage(dir + "panel.png", panelPicture(v));
  // Tunnel overlay: the cab lights catch the windscreen frame.
  QImage overlay = keyed(kVideoWidth, kVideoHeight);
  {
    QPainter p(&overlay);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(92, 84, 70));
    // The same pillar and bar shapes as on the panel, in a lighter colour; everything else stays
    // see-through.
    p.drawPolygon(QPolygon() << QPoint(0, 0) << QPoint(18, 0) << QPoint(8, 250) << QPoint(0, 252));
    p.drawPolygon(QPolygon() << QPoint(kVideoWidth, 0) << QPoint(kVideoWidth - 18, 0)
                             << QPoint(kVideoWidth - 8, 250) << QPoint(kVideoWidth, 252));
    p.fillRect(0, 0, kVideoWidth, 8, QColor(92, 84, 70));
  }
  pinKey(overlay);
  pack.writeImage(dir + "panel_tunnel.png", overlay);
  // Needles.
  pack.writeImage(dir + "needle_speed.png", needle(lay.speed.radius, QColor(235, 100, 20), 3));
  pack.writeImage(dir + "needle_bc.png", needle(lay.pressure.radius, QColor(30, 30, 30), 3));
  pack.writeImage(dir + "needle_mr.png", needle(lay.pressure.radius, QColor(210, 30, 30), 2));
  pack.writeImage(dir + "needle_third.png", needle(lay.third.radius, QColor(30, 30, 30), 3));
  pack.writeImage(dir + "needle_third2.png", needle(lay.third.radius, QColor(210, 30, 30), 2));
  // Lamps (lit pictures; the dark ones are part of the panel).
  for (const LampArt& l : lay.lamps) {
    pack.writeImage(dir + l.file,
                    lampImage(QString::fromStdString(l.label), QColor::fromRgb(l.litColor), true));
  }
  // Indicator strips.
  QStringList p, b;
  // Power positions are N, then P1 to Pn: four notches give five labels.
  for (int k = 0; k <= v.powerNotches; ++k) p << (k == 0 ? QString("N") : QString("P%1").arg(k));
  if (v.automaticBrake) {
    b << "運転"
      << "保"
      << "重"
      << "常用"
      << "非常";
  } else {
    // A notched brake gives N, the figures, and EB for its last notch: eight notches give N, 1 to
    // 7, EB. positionStrip lights the last segment in the red `eb` colour, and so does the
    // automatic brake's last position.
    for (int k = 0; k <= v.brakeNotches; ++k) {
      b << (k == 0 ? QString("N") : k == v.brakeNotches ? QString("EB") : QString("%1").arg(k));
    }
  }
  pack.writeImage(dir + "notch_p.png",
                  positionStrip(p, lay.notchW, lay.notchH, QColor(110, 240, 110), {}));
  pack.writeImage(dir + "notch_b.png", positionStrip(b, lay.notchW, lay.notchH,
                                                     QColor(255, 190, 60), QColor(255, 70, 60)));
  if (v.diesel) {
    // A railcar's gear strip has three positions and is as high as the notch strips.
    pack.writeImage(dir + "gear.png", positionStrip({"中", "変", "直"}, lay.gearW, lay.notchH,
                                                    QColor(120, 200, 255), {}));
  }
  pack.writeImage(dir + "digi_speed.png", digitalSpeed(lay.digiW, lay.digiH));
  pack.writeImage(dir + "cab_signal.png", cabSignalStrip(lay.cabSigW, lay.cabSigH));
}

void writeRouteSignArt(const Pack& pack, const Line& line) {
  const std::string dir = "image/route/";
  const QColor ink(20, 20, 20);
  // Stop target boards: 1 … 5 the distance boards, 10 + i the stop marker of station i.
  pack.writeImage(dir + "teimoku.png", patternStrip(64, 20, [&](QPainter& p, int k, QRect r) {
                    static const char* kDist[] = {"", "50", "100", "150", "200", "300"};
                    if (k <= 5) {
                      QPolygon diamond;
                      const QPoint c = r.center();
                      diamond << QPoint(c.x(), r.top() + 4) << QPoint(r.right() - 4, c.y())
                              << QPoint(c.x(), r.bottom() - 4) << QPoint(r.left() + 4, c.y());
                      p.setPen(QPen(ink, 2));
                      p.setBrush(QColor(250, 250, 250));
                      p.drawPolygon(diamond);
                      p.setFont(font(15));
                      p.drawText(r, Qt::AlignCenter, kDist[k]);
                    } else if (k >= 10) {
                      boardText(p, r.adjusted(6, 10, -6, -10), "停止\n位置", QColor(255, 220, 40),
                                ink, 14);
                    }
                  }));
  for (const auto& [name, color] :
       std::vector<std::pair<std::string, QColor>>{{"stopline_s.png", QColor(255, 220, 40)},
                                                   {"stopline_m.png", QColor(255, 60, 40)},
                                                   {"stopline_e.png", QColor(60, 140, 255)}}) {
    // Full-width bars 4 px high in a flat colour, neither keyed nor pinned.
    QImage im(kVideoWidth, 4, QImage::Format_RGB32);
    im.fill(color);
    pack.writeImage(dir + name, im);
  }
  // Gradient posts: pattern i + 1 for [Slope] row i.
  pack.writeImage(
      dir + "slope.png",
      patternStrip(64, static_cast<int>(line.slopes.size()) + 2, [&](QPainter& p, int k, QRect r) {
        if (k > static_cast<int>(line.slopes.size())) return;
        const double g = line.slopes[k - 1].value;
        p.fillRect(QRect(r.left() + 29, r.top() + 20, 6, 44), QColor(240, 240, 240));
        p.save();
        p.translate(r.left() + 32, r.top() + 24);
        p.rotate(g > 0 ? -18 : g < 0 ? 18 : 0);
        p.fillRect(QRect(-30, -9, 60, 18), QColor(250, 250, 250));
        p.setPen(ink);
        p.drawRect(QRect(-30, -9, 59, 17));
        p.setFont(font(13));
        p.drawText(QRect(-30, -9, 60, 18), Qt::AlignCenter,
                   g == 0 ? QString("L") : QString::number(std::abs(g)));
        p.restore();
      }));
  // Speed limit signs: 1 the limit of each [SpeedLimit] row, then its end sign.
  pack.writeImage(
      dir + "limit.png",
      patternStrip(64, 2 * static_cast<int>(line.limits.size()) + 1,
                   [&](QPainter& p, int k, QRect r) {
                     const Zone& z = line.limits[(k - 1) / 2];
                     const bool end = (k - 1) % 2 == 1;
                     boardText(p, r.adjusted(8, 8, -8, -8),
                               end ? QString("解除") : QString::number(static_cast<int>(z.value)),
                               QColor(250, 250, 250), ink, end ? 16 : 24);
                   }));
  // Remaining distance bar: green, red (overrun), blue (train length); black is transparent.
  {
    // Black is this picture's transparent colour, so it is not keyed or pinned. The three bars are
    // 40 px apart, each with white marks every 30 px.
    QImage im(120, 900, QImage::Format_RGB32);
    im.fill(Qt::black);
    QPainter p(&im);
    const QColor cols[3] = {QColor(60, 220, 90), QColor(240, 60, 50), QColor(70, 140, 255)};
    for (int k = 0; k < 3; ++k) {
      p.fillRect(QRect(k * 40 + 30, 0, 8, 900), cols[k]);
      for (int y = 0; y < 900; y += 30)
        p.fillRect(QRect(k * 40 + 24, y, 14, 2), QColor(250, 250, 250));
    }
    p.end();
    pack.writeImage(dir + "remain.png", im);
  }
  // Cell 1 is a yellow triangle, cell 2 a red one.
  pack.writeImage(dir + "cross.png", patternStrip(64, 3, [&](QPainter& p, int k, QRect r) {
                    QPolygon tri;
                    tri << QPoint(r.center().x(), r.top() + 4)
                        << QPoint(r.right() - 4, r.bottom() - 6)
                        << QPoint(r.left() + 4, r.bottom() - 6);
                    p.setPen(QPen(ink, 3));
                    p.setBrush(k == 1 ? QColor(255, 210, 30) : QColor(255, 80, 60));
                    p.drawPolygon(tri);
                    p.setFont(font(13));
                    p.drawText(r.adjusted(0, 18, 0, 0), Qt::AlignCenter, "踏切");
                  }));
  // The animation before the level crossing: its warning lamps flashing in turn, two pictures
  // of 100 x 75 that the route's animation list alternates.
  for (int k = 0; k < 2; ++k) {
    QImage im = keyed(100, 75);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(47, 30, 6, 45), QColor(40, 40, 40));
    p.setPen(QPen(ink, 2));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRect(18, 8, 64, 24));
    p.setFont(font(13));
    p.drawText(QRect(18, 8, 64, 24), Qt::AlignCenter, "踏切注意");
    for (int side = 0; side < 2; ++side) {
      // Picture k lights lamp k and darkens the other, so the two pictures alternate the lamps.
      const bool lit = side == k;
      p.setBrush(lit ? QColor(255, 40, 30) : QColor(70, 20, 20));
      p.drawEllipse(QPoint(side == 0 ? 30 : 70, 48), 11, 11);
    }
    p.end();
    pack.writeImage(dir + "anim_crossing" + std::to_string(k) + ".png", im);
  }
  // Cell 1 and cell 2 each carry a single character on a white board.
  pack.writeImage(dir + "other.png", patternStrip(64, 3, [&](QPainter& p, int k, QRect r) {
                    boardText(p, r.adjusted(8, 8, -8, -8), k == 1 ? QString("笛") : QString("時"),
                              QColor(250, 250, 250), ink, 26);
                  }));
  // Signal heads: 43 patterns of 40 × 90; the lamps from the top are Y, G, R, Y.
  {
    // Cell 0 is left blank; cells 1 to 42 draw the code signalImageAspect gives, which is never
    // empty in that range, so a[0] can be read.
    const int w = 40, h = 90;
    QImage im = keyed(w, h * 43);
    QPainter p(&im);
    for (int k = 1; k < 43; ++k) {
      const std::string a = signalImageAspect(k);
      const QRect r(0, k * h, w, h);
      p.setPen(QPen(QColor(10, 10, 10), 2));
      p.setBrush(QColor(28, 28, 30));
      p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 8, 8);
      if (a[0] == 'r' || a[0] == 'c') {
        // Repeater bar or cab display.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 230));
        const QPoint c = r.center();
        // A repeater's three lights lie in a line, turned 90° for r1, 45° for r2 and upright for
        // r3.
        const int angle = a == "r1" ? 90 : a == "r2" ? 45 : 0;
        if (a[0] == 'r') {
          p.save();
          p.translate(c);
          p.rotate(angle);
          for (int i = -1; i <= 1; ++i) p.drawEllipse(QPoint(0, i * 11), 5, 5);
          p.restore();
        } else {
          p.setPen(a == "c0" ? QColor(255, 60, 60) : QColor(80, 255, 120));
          p.setFont(font(12));
          // A cab display shows its code's digit, with c0 as a red cross.
          p.drawText(r, Qt::AlignCenter, a == "c0" ? QString("×") : QString::number(a[1] - '0'));
        }
        continue;
      }
      const QColor dark(50, 50, 50);
      // Lamps top to bottom are 0 to 3. "Y" lights only lamp 3, "YY" lamps 0 and 3, "YG" lamp 0 in
      // yellow and lamp 1 in green, and "GG" lamps 0 and 1 in green.
      QColor lamp[4] = {dark, dark, dark, dark};
      if (a == "R") lamp[2] = QColor(255, 40, 30);
      if (a == "Y") lamp[3] = QColor(255, 190, 30);
      if (a == "YY") lamp[0] = lamp[3] = QColor(255, 190, 30);
      if (a == "YG") lamp[0] = QColor(255, 190, 30), lamp[1] = QColor(40, 255, 160);
      if (a == "G") lamp[1] = QColor(40, 255, 160);
      if (a == "GG") lamp[0] = lamp[1] = QColor(40, 255, 160);
      p.setPen(Qt::NoPen);
      for (int i = 0; i < 4; ++i) {
        p.setBrush(lamp[i]);
        p.drawEllipse(QPoint(r.center().x(), r.top() + 15 + i * 20), 8, 8);
      }
    }
    p.end();
    pinKey(im);
    pack.writeImage(dir + "signal.png", im);
  }
  // Signal plates under the head: 1 starting, 2 block, 3 home.
  pack.writeImage(dir + "signal_s.png", patternStrip(40, 4, [&](QPainter& p, int k, QRect r) {
                    // kText is indexed by cell 1 to 3; cell 0 stays blank.
                    static const char* kText[] = {"", "出発", "閉塞", "場内"};
                    boardText(p, r.adjusted(1, 10, -1, -10), kText[k], QColor(250, 250, 250), ink,
                              11);
                  }));
  // The road traffic signal at the level crossing (100 x 75 pictures, one per file): the light
  // dark, green, yellow and red, then the repeater's go and stop.
  {
    struct Picture {
      const char* file;
      int lit;  // 0 none, 1 green, 2 yellow, 3 red; 4 repeater go, 5 repeater stop
    };
    const Picture pictures[] = {{"traffic_off.png", 0},    {"traffic_green.png", 1},
                                {"traffic_yellow.png", 2}, {"traffic_red.png", 3},
                                {"traffic_go.png", 4},     {"traffic_stop.png", 5}};
    for (const Picture& pic : pictures) {
      QImage im = keyed(100, 75);
      QPainter p(&im);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(QColor(10, 10, 10), 2));
      p.setBrush(QColor(36, 38, 40));
      // Pictures 0 to 3 are a three-lamp head lit in cell order, green then yellow then red.
      // Pictures 4 and 5 are the repeater's single lamp.
      if (pic.lit <= 3) {
        p.drawRoundedRect(QRect(6, 22, 88, 32), 10, 10);
        const QColor on[] = {QColor(40, 230, 170), QColor(255, 200, 30), QColor(255, 50, 40)};
        for (int i = 0; i < 3; ++i) {
          p.setPen(Qt::NoPen);
          p.setBrush(pic.lit == i + 1 ? on[i] : QColor(60, 60, 60));
          p.drawEllipse(QPoint(24 + 26 * i, 38), 10, 10);
        }
      } else {
        p.drawRoundedRect(QRect(20, 12, 60, 52), 8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(pic.lit == 4 ? QColor(40, 230, 170) : QColor(255, 50, 40));
        p.drawEllipse(QPoint(50, 38), 14, 14);
        p.setPen(QColor(250, 250, 250));
        p.setFont(font(10));
        p.drawText(QRect(20, 12, 60, 14), Qt::AlignCenter, "交通");
      }
      p.end();
      pinKey(im);
      pack.writeImage(dir + pic.file, im);
    }
  }
  for (const char* name : {"signal_l.png", "signal_r.png"}) {
    // Both files get the same two cells. Only cell 1 is drawn: three dots on a diagonal rising to
    // the right, 8 px apart each way.
    pack.writeImage(dir + name, patternStrip(32, 2, [&](QPainter& p, int, QRect r) {
                      p.setPen(Qt::NoPen);
                      p.setBrush(QColor(255, 255, 230));
                      for (int i = 0; i < 3; ++i)
                        p.drawEllipse(r.center() + QPoint((i - 1) * 8, -(i - 1) * 8), 3, 3);
                    }));
  }
}

void writeTitleArt(const Pack& pack, const Line& line, const std::vector<RouteInfo>& routes) {
  Scenery big(line, 900, 600);
  // The four title pictures show the scenery at these points along the line: near the first
  // station, the level crossing, the tunnel and the third station.
  const double spots[4] = {line.stations[0].stopM - 60, line.crossingM - 45, line.tunnelFromM - 70,
                           line.stations[2].stopM - 150};
  for (int i = 0; i < 4; ++i) {
    QImage img(900, 600, QImage::Format_RGB32);
    big.render(img, spots[i], 0, 0.05);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font(58));
    shadowText(p, QRectF(0, 60, 900, 80), Qt::AlignCenter, "鉄道運転シミュレータ", Qt::white);
    p.setFont(font(30, false));
    shadowText(p, QRectF(0, 140, 900, 40), Qt::AlignCenter, "Railvane  —  ルーメン線",
               QColor(255, 240, 200));
    p.end();
    pack.writeImage("image/title/title0" + std::to_string(i + 1) + ".jpg", img, 88);
  }
  {
    QImage img(900, 600, QImage::Format_RGB32);
    big.render(img, line.stations[1].stopM - 300, 0, 0.05);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(10, 20, 40, 150));
    p.setFont(font(34));
    shadowText(p, QRectF(40, 40, 820, 60), Qt::AlignLeft | Qt::AlignVCenter, "路線を選んでください",
               Qt::white);
    p.setFont(font(18, false));
    shadowText(p, QRectF(40, 100, 820, 30), Qt::AlignLeft | Qt::AlignVCenter,
               "路線を選んでから列車を選びます。右クリックで任意の車両ファイルを選べます",
               QColor(220, 230, 255));
    p.end();
    pack.writeImage("image/title/title2.jpg", img, 88);
  }
  for (const RouteInfo& r : routes) {
    // One button per route, with a gradient and an accent bar. The info line shows the departure
    // time of the first stop, the number of stops and the file, so each route needs at least one
    // stop.
    QImage img(645, 60, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, 645, 0);
    g.setColorAt(0, QColor(20, 70, 140));
    g.setColorAt(1, QColor(60, 130, 200));
    p.fillRect(img.rect(), g);
    p.fillRect(QRect(0, 0, 10, 60), QColor(240, 130, 20));
    p.setPen(Qt::white);
    p.setFont(font(22));
    p.drawText(QRect(24, 4, 610, 32), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(r.lineName));
    p.setFont(font(13, false));
    const std::string info = clockText(r.stops.front().depTicks, false) + " 発  /  " +
                             std::to_string(r.stops.size()) + " 駅  /  " + r.file;
    p.drawText(QRect(24, 36, 610, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(info));
    p.end();
    pack.writeImage(r.button, img);
  }
  const std::pair<const char*, QColor> trains[2] = {{"209系", QColor(120, 190, 230)},
                                                    {"E233系", QColor(250, 140, 40)}};
  for (int i = 0; i < 2; ++i) {
    QImage img(150, 70, QImage::Format_RGB888);
    img.fill(QColor(28, 40, 62));
    QPainter p(&img);
    p.setPen(QPen(QColor(30, 30, 30), 2));
    p.setBrush(QColor(225, 228, 232));
    p.drawRoundedRect(QRect(8, 4, 60, 60), 10, 10);
    p.setBrush(QColor(40, 50, 60));
    p.drawRect(QRect(16, 12, 44, 22));
    p.fillRect(QRect(9, 38, 58, 8), trains[i].second);
    p.setBrush(QColor(255, 250, 200));
    p.drawEllipse(QPoint(20, 54), 4, 4);
    p.drawEllipse(QPoint(56, 54), 4, 4);
    p.setPen(Qt::white);
    p.setFont(font(19));
    p.drawText(QRect(70, 0, 80, 70), Qt::AlignCenter, trains[i].first);
    p.end();
    // Marks the key colour on the bottom-left pixel by hand, the same pixel pinKey sets.
    img.setPixel(0, 69, kKeyColor);
    pack.writeImage("image/title/train" + std::to_string(i + 1) + ".bmp", img);
  }
}

// Writes three pictures per route, named after route.id: a timetable, a paused-run surface and a
// route map.
void writeRouteStaffArt(const Pack& pack, const Line& line, const RouteInfo& route) {
  const std::string dir = "image/staff/";
  {
    QImage img(240, 360, QImage::Format_RGB32);
    img.fill(QColor(250, 248, 238));
    QPainter p(&img);
    p.setPen(QColor(20, 20, 20));
    p.setFont(font(13));
    p.drawText(QRect(8, 6, 224, 20), Qt::AlignLeft,
               QString::fromStdString("ルーメン線 " + route.service));
    p.setFont(font(11, false));
    p.drawText(QRect(8, 26, 224, 16), Qt::AlignLeft, QString::fromStdString("行路表  " + route.id));
    p.drawLine(6, 46, 234, 46);
    p.drawText(QRect(8, 50, 100, 16), Qt::AlignLeft, "駅名");
    p.drawText(QRect(112, 50, 60, 16), Qt::AlignLeft, "着");
    p.drawText(QRect(172, 50, 60, 16), Qt::AlignLeft, "発");
    p.drawLine(6, 68, 234, 68);
    // Rows start at y 74 and are 34 px apart, so the 360 px sheet holds eight stops.
    int y = 74;
    for (size_t i = 0; i < route.stops.size(); ++i) {
      const RouteStop& s = route.stops[i];
      p.setFont(font(14));
      p.drawText(QRect(8, y, 104, 22), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::fromStdString(line.stations[s.station].name));
      p.setFont(font(12, false));
      // A stop of trntype 1 shows only its departure time after a mark. For any other stop, the
      // arrival time is left out at the first stop and the departure time at the last.
      if (s.trntype == 1) {
        p.drawText(QRect(112, y, 120, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString("レ  " + clockText(s.depTicks)));
      } else {
        if (i > 0)
          p.drawText(QRect(112, y, 60, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(clockText(s.arrTicks)));
        if (i + 1 < route.stops.size())
          p.drawText(QRect(172, y, 60, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(clockText(s.depTicks)));
      }
      y += 34;
      p.drawLine(6, y - 6, 234, y - 6);
    }
    p.end();
    pack.writeImage(dir + "timetable_" + route.id + ".png", img);
  }
  {
    Scenery sc(line, kVideoWidth, kVideoHeight);
    QImage img(kVideoWidth, kVideoHeight, QImage::Format_RGB32);
    // The background is the scenery at the route's starting frame, darkened by the translucent
    // fill below.
    sc.render(img, line.frameM[route.startFrame], 0, 0.05);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(0, 0, 0, 110));
    p.setFont(font(26));
    shadowText(p, QRectF(0, 90, kVideoWidth, 40), Qt::AlignCenter,
               QString::fromStdString(route.lineName), Qt::white);
    // Shown while the run is paused.
    p.setFont(font(16, false));
    shadowText(
        p, QRectF(0, 150, kVideoWidth, 30), Qt::AlignCenter,
        QString("一時停止中 — メニューの「%1」か画面のクリックで再開します").arg(kResumeCaption),
        Qt::white);
    shadowText(
        p, QRectF(0, 180, kVideoWidth, 30), Qt::AlignCenter,
        QString("Paused: choose 「%1」 in the menu bar or click the view").arg(kResumeCaption),
        QColor(220, 220, 220));
    p.end();
    pack.writeImage(dir + "surface_" + route.id + ".jpg", img, 85);
  }
  {
    QImage img(200, 150, QImage::Format_RGB32);
    img.fill(QColor(20, 30, 50));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(240, 130, 20), 4));
    p.drawLine(20, 75, 180, 75);
    p.setFont(font(10, false));
    const int n = static_cast<int>(line.stations.size());
    for (int i = 0; i < n; ++i) {
      // Stations are spread evenly from x 20 to 180; five stations give 20, 60, 100, 140, 180. The
      // n − 1 divisor needs at least two stations.
      const int x = 20 + 160 * i / (n - 1);
      bool served = false;
      // A station's dot is filled when any of the route's stops at it has trntype 0.
      for (const RouteStop& s : route.stops) served |= s.station == i && s.trntype == 0;
      p.setPen(QPen(Qt::white, 2));
      p.setBrush(served ? QColor(255, 255, 255) : QColor(20, 30, 50));
      p.drawEllipse(QPoint(x, 75), 6, 6);
      p.save();
      p.translate(x + 4, 66);
      p.rotate(-50);
      p.drawText(0, 0, QString::fromStdString(line.stations[i].name));
      p.restore();
    }
    p.setPen(Qt::white);
    p.setFont(font(12));
    p.drawText(QRect(0, 110, 200, 30), Qt::AlignCenter,
               QString::fromStdString("ルーメン線 " + route.service));
    p.end();
    pack.writeImage(dir + "sub_" + route.id + ".png", img);
  }
}

}  // namespace demo
