/*
 * Renders the cab view of the line by projecting a flat-ground scene onto the picture. The
 * constructor prepares what does not depend on the camera position. It paints sky, clouds,
 * mountains and fields once into background_, places seeded-random houses and trees along the
 * line, and draws the station name boards and sign pictures under the keys render looks up. For
 * each position, render works out how the track bends ahead from the curvature. It then paints the
 * background or tunnel, ground strips, sleepers, rails and platforms in a fixed order, collects
 * the standing objects with their depths and paints them far to near. The overhead wires come
 * last.
 */
#include "scenery.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>

namespace demo {
namespace {

constexpr double kNear = 2.5;         // nearest depth drawn, metres
constexpr double kFar = 700.0;        // farthest depth drawn
constexpr double kEyeX = -0.4;        // the driver sits left of the track centre
constexpr double kRailHalf = 0.5335;  // half of the 1067 mm gauge
constexpr double kCurveStep = 2.0;    // metres per sample of the bend ahead
// Example: 700 / 2 = 350, plus 2 gives 352 samples, so bend reaches 702 m ahead and bendAt can
// always read index i + 1.
constexpr int kCurveSamples = static_cast<int>(kFar / kCurveStep) + 2;

const QColor kHaze(196, 210, 226);
const QColor kTunnelHaze(18, 18, 20);

// Blends each colour channel linearly. t is clamped, so a value outside 0 … 1 gives one of the two
// end colours; the result is opaque.
QColor mix(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor(static_cast<int>(a.red() + (b.red() - a.red()) * t),
                static_cast<int>(a.green() + (b.green() - a.green()) * t),
                static_cast<int>(a.blue() + (b.blue() - a.blue()) * t));
}

// Without small text, big fills the board at 62 % of its height. With small text, big sits in the
// upper 60 % band at 48 % and small in the lower band at 20 %. For the 240 × 90 name boards these
// sizes are 43 px and 18 px.
QImage makeBoard(const QString& big, const QString& small, int w, int h, QColor bg, QColor fg) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(bg);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The frame pen is h/24 wide and never thinner than 2 px; a 90-px board gets 3 px.
  p.setPen(QPen(fg, std::max(2, h / 24)));
  p.drawRect(1, 1, w - 3, h - 3);
  QFont f("IPAGothic");
  f.setPixelSize(small.isEmpty() ? h * 62 / 100 : h * 48 / 100);
  f.setBold(true);
  p.setFont(f);
  p.setPen(fg);
  if (small.isEmpty()) {
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, big);
  } else {
    p.drawText(QRect(0, h * 4 / 100, w, h * 60 / 100), Qt::AlignCenter, big);
    f.setPixelSize(h * 20 / 100);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, h * 64 / 100, w, h * 30 / 100), Qt::AlignCenter, small);
  }
  return img;
}

}  // namespace

// scale_ is 1 at the video width and grows for larger pictures, so every pixel constant keeps its
// proportion to the picture.
Scenery::Scenery(const Line& line, int width, int height)
    : line_(line), w_(width), h_(height), scale_(width / static_cast<double>(kVideoWidth)) {
  buildBackground();
  // Houses and trees beside the line, the same on every run.
  std::mt19937 rng(20240917u);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // Objects are spaced 14–44 m apart. Trees stand 7–37 m from the track and houses 14–64 m;
  // objects on the left sit 2 m further out.
  for (double s = 20; s < line.endM + 600; s += 14 + 30 * u(rng)) {
    Building b;
    b.s = s;
    const bool right = u(rng) < 0.5;
    b.tree = u(rng) < 0.45;
    const double dist = b.tree ? 7 + 30 * u(rng) : 14 + 50 * u(rng);
    b.x = right ? dist : -dist - 2;
    b.width = b.tree ? 3 + 3 * u(rng) : 6 + 8 * u(rng);
    b.height = b.tree ? 5 + 6 * u(rng) : 4 + 5 * u(rng);
    // u(rng) is below 1, so the index stays within 0 … 5.
    static const unsigned kWalls[] = {0xe8e0d0, 0xd8d0c8, 0xf0ece0, 0xc8b8a0, 0xb0b8c0, 0xe0c8b0};
    b.color = b.tree ? QColor::fromHsv(85 + static_cast<int>(u(rng) * 40),
                                       140 + static_cast<int>(u(rng) * 60),
                                       90 + static_cast<int>(u(rng) * 50))
                           .rgb()
                     : kWalls[static_cast<int>(u(rng) * 6) % 6];
    // Keep the tunnel hill, the platforms and the crossing road clear.
    bool clear = std::abs(s - line.crossingM) > 12 &&
                 !(s > line.tunnelFromM - 80 && s < line.tunnelToM + 20);
    // Objects within 14 m of the track are dropped from 230 m before a stop to 30 m after it,
    // which covers the platform render draws. Every random draw for an object happens before this
    // test, so dropping one object does not change the ones after it.
    for (const StationSite& st : line.stations) {
      if (s > st.stopM - 230 && s < st.stopM + 30 && std::abs(b.x) < 14) clear = false;
    }
    if (clear) buildings_.push_back(b);
  }
  for (const StationSite& st : line.stations) {
    // nameBoards_ follows the order of line.stations; render indexes it with the station index.
    nameBoards_.push_back(makeBoard(QString::fromStdString(st.name),
                                    QString::fromStdString(st.roman), 240, 90, Qt::white,
                                    QColor(20, 40, 90)));
  }
  const QColor ink(20, 20, 20);
  for (const Zone& z : line.limits) {
    const QString v = QString::number(static_cast<int>(z.value));
    // The key is "limit" plus the integer value. render builds the same key with std::to_string
    // and fetches it with .at.
    signBoards_["limit" + v.toStdString()] = makeBoard(v, {}, 80, 80, QColor(250, 250, 250), ink);
  }
  signBoards_["limitEnd"] = makeBoard("解除", {}, 80, 80, QColor(250, 250, 250), ink);
  signBoards_["whistle"] = makeBoard("笛", {}, 80, 80, QColor(250, 250, 250), ink);
  for (const Zone& z : line.slopes) {
    // A level zone (value 0) gets the board "L". Any other zone shows the magnitude of its value,
    // so rising and falling grades of the same value share one board.
    const QString v = z.value == 0 ? QString("L") : QString::number(std::abs(z.value));
    signBoards_["slope" + v.toStdString()] = makeBoard(v, {}, 80, 50, Qt::white, ink);
  }
}

void Scenery::buildBackground() {
  // Painted once; render copies it under every frame taken outside the tunnel.
  background_ = QImage(w_, h_, QImage::Format_RGB32);
  QPainter p(&background_);
  p.setRenderHint(QPainter::Antialiasing);
  const double hy = kHorizonY * scale_;
  QLinearGradient sky(0, 0, 0, hy);
  sky.setColorAt(0, QColor(70, 120, 190));
  sky.setColorAt(1, kHaze);
  p.fillRect(QRectF(0, 0, w_, hy + 1), sky);
  // Clouds.
  std::mt19937 rng(7u);
  // The fixed seed repeats the same clouds on every run. Each cloud is five translucent ellipses
  // spread sideways with a small vertical wobble.
  std::uniform_real_distribution<double> u(0.0, 1.0);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 14; ++i) {
    const double cx = u(rng) * w_, cy = (0.08 + 0.35 * u(rng)) * hy;
    const double r = (18 + 30 * u(rng)) * scale_;
    p.setBrush(QColor(255, 255, 255, 150));
    for (int k = 0; k < 5; ++k) {
      p.drawEllipse(QPointF(cx + (k - 2) * r * 0.6, cy + std::sin(k * 1.7) * r * 0.15), r * 0.7,
                    r * 0.35);
    }
  }
  // Far mountains in two layers.
  for (int layer = 0; layer < 2; ++layer) {
    QPainterPath path;
    path.moveTo(0, hy + 1);
    // The farther layer is drawn first and is taller and bluer; the nearer, lower layer is drawn
    // over it.
    const double amp = (layer == 0 ? 38 : 18) * scale_;
    for (int x = 0; x <= w_; x += 4) {
      const double t = x / static_cast<double>(w_);
      // The sine weights add up to 0.45 around 0.55, so each ridge rises between 0.1 and 1.0 of
      // amp above the horizon.
      const double y = hy - amp * (0.55 + 0.25 * std::sin(t * 9.1 + layer * 2) +
                                   0.15 * std::sin(t * 23.7 + layer) + 0.05 * std::sin(t * 61.0));
      path.lineTo(x, y);
    }
    path.lineTo(w_, hy + 1);
    path.closeSubpath();
    p.fillPath(path, layer == 0 ? QColor(140, 160, 180) : QColor(110, 140, 120));
  }
  QLinearGradient ground(0, hy, 0, h_);
  ground.setColorAt(0, QColor(120, 150, 100));
  ground.setColorAt(1, QColor(80, 125, 55));
  p.fillRect(QRectF(0, hy, w_, h_ - hy), ground);
}

void Scenery::render(QImage& img, double m, int frame, double metresPerFrame,
                     const SceneExtras& extras) const {
  const double s = scale_;
  // At scale 1, ground 10 m ahead projects to y = 150 + 420 × 2.7 / 10 = 263.4.
  const double cx = w_ / 2.0, hy = kHorizonY * s, f = kFocal * s;
  const bool inTunnel = line_.inTunnel(m);
  const double portalZ = line_.tunnelFromM - m;  // > 0 while the tunnel lies ahead
  const double exitZ = line_.tunnelToM - m;
  double zMax = kFar;
  // Outside, drawing stops at the tunnel portal while it lies ahead; inside, it stops at the exit.
  // This limits every strip and every added object.
  if (!inTunnel && portalZ > 0) zMax = std::min(zMax, portalZ);
  if (inTunnel) zMax = std::min(zMax, exitZ);

  // Lateral offset of the track centre at each distance ahead, from the curvature.
  std::array<double, kCurveSamples> bend{};
  {
    double slope = 0, x = 0;
    for (int k = 1; k < kCurveSamples; ++k) {
      // Integrates twice: slope collects the heading from the curvature, and x collects the
      // sideways offset. Example: a constant curvature of 0.001 /m gives 0.004 × 50 × 51 / 2 = 5.1
      // m of offset at 100 m.
      slope += line_.curvatureAt(m + k * kCurveStep) * kCurveStep;
      x += slope * kCurveStep;
      bend[k] = x;
    }
  }
  auto bendAt = [&](double z) {
    // The clamp keeps i + 1 inside the array. Depths past the last sample reuse it, and negative
    // depths read bend[0], which is 0.
    const double k = std::clamp(z / kCurveStep, 0.0, kCurveSamples - 1.001);
    const int i = static_cast<int>(k);
    return bend[i] + (bend[i + 1] - bend[i]) * (k - i);
  };
  auto P = [&](double x, double hgt, double z) {
    // A point x metres from the track centre, hgt metres high and z metres ahead is moved sideways
    // by the bend at z. It is then divided by z around the centre of the picture and the horizon,
    // with the eye at kEyeX and kEyeHeight.
    return QPointF(cx + f * (x + bendAt(z) - kEyeX) / z, hy + f * (kEyeHeight - hgt) / z);
  };
  const QColor haze = inTunnel ? kTunnelHaze : kHaze;
  auto fog = [&](const QColor& c, double z) {
    // Outside, haze thickens linearly and stops at 85 %, which it reaches at about 552 m. Inside
    // the tunnel, colours go fully dark by 140 m.
    return mix(c, haze, inTunnel ? z / 140.0 : std::min(0.85, z / 650.0));
  };
  // Depth samples, dense near the camera.
  auto depths = [&](double z0, double z1) {
    std::vector<double> zs;
    // Each sample lies 7 % farther than the one before, so about 84 samples span 2.5–700 m. The
    // last sample is pinned to the clamped far edge.
    for (double z = std::max(z0, kNear); z < z1; z *= 1.07) zs.push_back(z);
    zs.push_back(std::max(std::min(z1, kFar), kNear));
    return zs;
  };
  // A strip on the ground plane (or at a height) between two lateral offsets.
  auto strip = [&](QPainter& p, double x0, double x1, double hgt, double z0, double z1,
                   const QColor& c) {
    // A strip that lies wholly behind the near plane, or is empty, is skipped; depths trims a near
    // edge that lies too close.
    if (z1 <= kNear || z0 >= z1) return;
    const std::vector<double> zs = depths(z0, z1);
    QPolygonF poly;
    for (double z : zs) poly << P(x0, hgt, z);
    for (auto it = zs.rbegin(); it != zs.rend(); ++it) poly << P(x1, hgt, *it);
    // A strip whose middle lies beyond 200 m is tinted as if it were at 200 m. Any other strip is
    // tinted by its near edge.
    p.setBrush(fog(c, (z0 + z1) / 2 > 200 ? 200 : std::max(z0, kNear)));
    p.drawPolygon(poly);
  };
  // A vertical wall parallel to the track.
  auto wall = [&](QPainter& p, double x, double h0, double h1, double z0, double z1,
                  const QColor& c) {
    if (z1 <= kNear || z0 >= z1) return;
    const std::vector<double> zs = depths(z0, z1);
    QPolygonF poly;
    for (double z : zs) poly << P(x, h0, z);
    for (auto it = zs.rbegin(); it != zs.rend(); ++it) poly << P(x, h1, *it);
    p.setBrush(fog(c, std::max(z0, kNear)));
    p.drawPolygon(poly);
  };
  // A flat rectangle facing the camera at depth z.
  auto face = [&](QPainter& p, double x0, double x1, double h0, double h1, double z,
                  const QColor& c) {
    p.setBrush(fog(c, z));
    p.drawPolygon(QPolygonF() << P(x0, h0, z) << P(x1, h0, z) << P(x1, h1, z) << P(x0, h1, z));
  };
  // The opening of a tunnel portal at distance z: straight sides under a round top.
  auto tunnelMouth = [&](double z) {
    QPainterPath mouth;
    const QPointF bl = P(-3.4, 0, z), br = P(3.4, 0, z), top = P(0, 7.2, z);
    const QPointF sl = P(-3.4, 4.4, z);
    // The arc rectangle is centred at the height of the side tops. ry is the projected 2.8 m
    // between the 4.4 m sides and the 7.2 m crown, so the half-ellipse joins the left side to the
    // right over the top.
    const double rx = (br.x() - bl.x()) / 2, ry = sl.y() - top.y();
    mouth.moveTo(bl);
    mouth.lineTo(sl);
    mouth.arcTo(QRectF(bl.x(), top.y(), 2 * rx, 2 * ry), 180, -180);
    mouth.lineTo(br);
    mouth.closeSubpath();
    return mouth;
  };

  QPainter p(&img);
  p.setPen(Qt::NoPen);
  if (inTunnel) {
    // Inside the tunnel, the dark fill stands in for the sky-and-field background.
    img.fill(kTunnelHaze);
  } else {
    p.drawImage(0, 0, background_);
  }
  p.setRenderHint(QPainter::Antialiasing, true);

  // The tunnel seen from outside: a hill with the portal and its black mouth.
  if (!inTunnel && portalZ > kNear && portalZ < kFar) {
    const double z = portalZ;
    QPolygonF hill;
    for (int k = 0; k <= 24; ++k) {
      const double x = -90 + 180.0 * k / 24;
      // The hill peaks at 26 m over the track. It bulges up to 30 m beyond the portal at its
      // centre and is clamped at ground level.
      const double hgt = 26 * std::exp(-x * x / 2500.0) + 4 * std::sin(k * 1.3);
      hill << P(x, std::max(0.0, hgt), z + 30 * std::exp(-x * x / 3000.0));
    }
    hill << P(90, 0, z) << P(-90, 0, z);
    p.setBrush(fog(QColor(70, 110, 60), z));
    p.drawPolygon(hill);
    // The portal face is 18 m wide and 9.5 m high around a mouth 6.8 m wide and 7.2 m high.
    face(p, -9, 9, 0, 9.5, z, QColor(150, 148, 140));
    p.fillPath(tunnelMouth(z), QColor(12, 12, 14));
  }
  if (inTunnel) {
    // Lining rings every 10 m and lamps every 25 m, lit by the headlights near the train.
    const double ringStart = std::ceil(m / 10.0) * 10.0;
    // Rings sit on whole multiples of 10 m along the line, within 160 m and before the exit. They
    // are drawn far to near, so nearer rings cover farther ones.
    for (double rs = std::floor((m + std::min(exitZ, 160.0)) / 10) * 10; rs >= ringStart;
         rs -= 10) {
      const double z = rs - m;
      if (z < kNear) continue;
      const QColor c = mix(QColor(95, 92, 86), kTunnelHaze, z / 150.0);
      // The line is 3 px at 10 m, times scale_, thins with distance and is never below 1 px.
      QPen pen(c, std::max(1.0, 3 * s * 10 / z));
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      QPolygonF ring;
      for (int k = 0; k <= 16; ++k) {
        const double a = M_PI * k / 16;
        // Each ring is a half-ellipse 3.6 m to either side, with its springing at 4.2 m and its
        // crown at 7.2 m. Vertical legs down to the ground are added at both ends.
        ring << P(-3.6 * std::cos(a), 4.2 + 3.0 * std::sin(a), z);
      }
      ring.prepend(P(-3.6, 0, z));
      ring << P(3.6, 0, z);
      p.drawPolyline(ring);
      p.setPen(Qt::NoPen);
    }
    // Lamps hang on the left wall at whole multiples of 25 m, up to 300 m ahead.
    for (double ls = std::floor((m + std::min(exitZ, 300.0)) / 25) * 25; ls > m + kNear; ls -= 25) {
      const double z = ls - m;
      face(p, -3.5, -3.1, 3.0, 3.3, z, mix(QColor(255, 230, 150), kTunnelHaze, z / 400.0));
    }
    // Daylight at the exit is drawn as a bright mouth of the same shape as the portal.
    if (exitZ < kFar) {
      const double z = exitZ;
      p.fillPath(tunnelMouth(z), QColor(235, 240, 235));
    }
  }

  // Ground: ballast bed, crossing road, platforms.
  const QColor ballast = inTunnel ? QColor(70, 66, 62) : QColor(140, 130, 118);
  // The ballast bed is 4.2 m wide, with a darker 2.8 m band on top; draw order, not the 2 cm
  // height, puts the band over the bed.
  strip(p, -2.1, 2.1, 0, kNear, zMax, ballast);
  strip(p, -1.4, 1.4, 0.02, kNear, zMax, inTunnel ? QColor(60, 56, 52) : QColor(120, 110, 100));
  const double crossZ = line_.crossingM - m;
  // The road stays drawn until its centre is 8 m behind the camera; strip trims whatever lies
  // nearer than kNear.
  if (crossZ > -8 && crossZ - 4 < zMax) {
    strip(p, -60, 60, 0.0, crossZ - 3.5, crossZ + 3.5, QColor(70, 70, 74));
    strip(p, -60, 60, 0.01, crossZ - 3.5, crossZ - 3.2, QColor(230, 230, 230));
    strip(p, -60, 60, 0.01, crossZ + 3.2, crossZ + 3.5, QColor(230, 230, 230));
  }
  // Sleepers, faded out as they blur at speed.
  {
    const double spacing = 0.6;
    // Example: at 0.3 m per frame, blur is 1 − 0.5 × 0.8 = 0.6. The 0.15 floor is reached from
    // 0.6375 m per frame.
    const double blur = std::clamp(1.0 - metresPerFrame / spacing * 0.8, 0.15, 1.0);
    const QColor sleeper = mix(ballast, inTunnel ? QColor(40, 36, 32) : QColor(88, 70, 56), blur);
    const double zEnd = std::min(zMax, 110.0);
    // Sleepers sit on whole multiples of 0.6 m along the line, so they stay fixed to the track as
    // the camera moves. They fade into the ballast by 110 m.
    for (double ss = std::floor((m + zEnd) / spacing) * spacing; ss > m + kNear; ss -= spacing) {
      const double z = ss - m;
      const QColor c = mix(sleeper, ballast, z / 110.0);
      p.setBrush(c);
      p.drawPolygon(QPolygonF() << P(-1.05, 0.03, z) << P(1.05, 0.03, z) << P(1.05, 0.03, z + 0.2)
                                << P(-1.05, 0.03, z + 0.2));
    }
  }
  // Rails: steel sides and a bright running surface.
  for (double side : {-1.0, 1.0}) {
    const double x = side * kRailHalf;
    strip(p, x - 0.04, x + 0.04, 0.14, kNear, zMax,
          inTunnel ? QColor(110, 100, 90) : QColor(105, 90, 80));
    strip(p, x - 0.025, x + 0.025, 0.16, kNear, zMax,
          inTunnel ? QColor(190, 190, 185) : QColor(215, 215, 220));
  }
  // Platforms.
  for (size_t i = 0; i < line_.stations.size(); ++i) {
    const StationSite& st = line_.stations[i];
    // The platform runs from 205 m before the stop to 18 m after it, cut at zMax. sg is −1 for a
    // platform on the left.
    const double z0 = st.stopM - 205 - m, z1 = std::min(st.stopM + 18 - m, zMax);
    if (z1 < kNear || z0 > kFar) continue;
    const double sg = st.platformLeft ? -1 : 1;
    // The platform edge is 1.6 m from the track centre and 1.1 m high, with a white edge line on
    // top and a yellow line from 2.3 to 2.6 m.
    wall(p, sg * 1.6, 0, 1.1, z0, z1, QColor(120, 118, 112));
    strip(p, sg * 1.6, sg * 8, 1.1, z0, z1, QColor(178, 176, 170));
    strip(p, sg * 1.6, sg * 1.75, 1.11, z0, z1, QColor(235, 235, 235));
    strip(p, sg * 2.3, sg * 2.6, 1.11, z0, z1, QColor(235, 200, 40));
    // Canopy.
    wall(p, sg * 2.0, 4.1, 4.5, st.stopM - 130 - m, std::min(st.stopM - 15 - m, zMax),
         QColor(70, 76, 84));
    // The canopy covers the platform from 130 m to 15 m before the stop, at 4.1–4.5 m.
    strip(p, sg * 2.0, sg * 7, 4.5, st.stopM - 130 - m, std::min(st.stopM - 15 - m, zMax),
          QColor(92, 98, 108));
  }

  // Objects standing beside the line, drawn from far to near.
  struct Item {
    // The draw closures capture p, the lambdas and the members by reference; they run only in the
    // sort-and-draw loop below, before render returns.
    double z;
    std::function<void()> draw;
  };
  std::vector<Item> items;
  // Objects behind the near plane or beyond zMax are never queued, so nothing beyond the portal or
  // the exit is drawn.
  auto add = [&](double z, std::function<void()> fn) {
    if (z > kNear && z < zMax) items.push_back({z, std::move(fn)});
  };
  if (!inTunnel) {
    for (const Building& b : buildings_) {
      const double z = b.s - m;
      // Houses and trees beyond 420 m are left out.
      if (z > 420) continue;
      add(z, [&, z] {
        if (b.tree) {
          face(p, b.x - 0.2, b.x + 0.2, 0, b.height * 0.4, z, QColor(90, 70, 50));
          const QPointF c = P(b.x, b.height * 0.65, z);
          const double r = f * b.width / 2 / z;
          p.setBrush(fog(QColor(b.color), z));
          p.drawEllipse(c, r, r * 1.2);
        } else {
          face(p, b.x, b.x + b.width, 0, b.height, z, QColor(b.color));
          p.setBrush(fog(QColor(150, 70, 60), z));
          p.drawPolygon(QPolygonF()
                        << P(b.x - 0.5, b.height, z) << P(b.x + b.width + 0.5, b.height, z)
                        << P(b.x + b.width / 2, b.height + 2.5, z));
          // Windows.
          face(p, b.x + 1, b.x + 2.2, b.height * 0.4, b.height * 0.75, z - 0.01,
               QColor(70, 90, 110));
          if (b.width > 8) {
            face(p, b.x + b.width - 2.2, b.x + b.width - 1, b.height * 0.4, b.height * 0.75,
                 z - 0.01, QColor(70, 90, 110));
          }
        }
      });
    }
    // Catenary masts every 50 m and telegraph poles every 40 m.
    for (double ms = std::floor((m + 420) / 50) * 50; ms > m; ms -= 50) {
      // Masts sit on multiples of 50 m up to 420 m ahead and leave out the tunnel and 5 m on
      // either side of it.
      if (ms > line_.tunnelFromM - 5 && ms < line_.tunnelToM + 5) continue;
      const double z = ms - m;
      add(z, [&, z] {
        face(p, -3.3, -3.05, 0, 7.6, z, QColor(120, 124, 128));
        face(p, -3.3, 0.7, 6.7, 6.9, z, QColor(110, 114, 118));
        face(p, -0.1, 0.1, 5.2, 6.7, z, QColor(90, 94, 98));
      });
    }
    // Poles stand at multiples of 40 m plus 13. 40k + 13 always ends in 3, so a pole never shares
    // a position with a mast.
    for (double ps = std::floor((m + 320) / 40) * 40 + 13; ps > m; ps -= 40) {
      if (ps > line_.tunnelFromM - 5 && ps < line_.tunnelToM + 5) continue;
      const double z = ps - m;
      add(z, [&, z] {
        face(p, 5.6, 5.85, 0, 9, z, QColor(110, 90, 70));
        face(p, 4.8, 6.6, 8.2, 8.35, z, QColor(90, 75, 60));
      });
    }
  }
  // Signals.
  for (const SignalSite& sig : line_.signalSites) {
    const double z = sig.posM - m;
    // A signal is a grey post left of the track with a dark head of four unlit lamps.
    add(z, [&, z] {
      face(p, -2.55, -2.4, 0, 4.6, z, QColor(140, 140, 140));
      face(p, -2.8, -2.15, 3.4, 5.3, z, QColor(25, 25, 25));
      for (int k = 0; k < 4; ++k) {
        const QPointF c = P(-2.475, 5.05 - k * 0.42, z - 0.02);
        const double r = f * 0.13 / z;
        p.setBrush(fog(QColor(55, 55, 55), z));
        p.drawEllipse(c, r, r);
      }
      // Number plate.
      face(p, -2.7, -2.25, 2.6, 3.0, z - 0.01, QColor(240, 240, 240));
    });
  }
  // Speed limit, gradient and whistle signs.
  auto board = [&](double z, double x, double h0, double h1, double width, const QImage& im) {
    // The post rises to h0, and the picture fills the rectangle from h0 to h1, width metres wide
    // and centred on x. im refers to an entry of signBoards_, which outlives the draw.
    add(z, [&, z, x, h0, h1, width] {
      face(p, x - 0.04, x + 0.04, 0, h0, z, QColor(200, 200, 200));
      const QPointF a = P(x - width / 2, h1, z), b = P(x + width / 2, h0, z);
      p.drawImage(QRectF(a, b), im);
    });
  };
  for (const Zone& zn : line_.limits) {
    board(zn.fromM - m, -2.4, 2.0, 2.7, 0.7,
          signBoards_.at("limit" + std::to_string(static_cast<int>(zn.value))));
    board(zn.toM - m, -2.4, 2.0, 2.7, 0.7, signBoards_.at("limitEnd"));
  }
  // The first zone in line_.slopes gets no board; each later zone gets one at its start.
  for (size_t i = 1; i < line_.slopes.size(); ++i) {
    const Zone& zn = line_.slopes[i];
    const std::string key =
        "slope" +
        (zn.value == 0 ? std::string("L") : std::to_string(static_cast<int>(std::abs(zn.value))));
    board(zn.fromM - m, -2.2, 1.2, 1.6, 0.6, signBoards_.at(key));
  }
  for (double ws : line_.whistleSigns)
    board(ws - m, -2.3, 1.6, 2.2, 0.6, signBoards_.at("whistle"));
  // Station name boards, canopy posts and people waiting.
  for (size_t i = 0; i < line_.stations.size(); ++i) {
    const StationSite& st = line_.stations[i];
    const double sg = st.platformLeft ? -1 : 1;
    // The name board stands 28 m before the stop on two posts. It is 2.8 m wide, centred 4 m out,
    // and spans 2.05–3.1 m in height.
    const double zb = st.stopM - 28 - m;
    add(zb, [&, zb, sg, i] {
      face(p, sg * 3.0, sg * 3.08, 1.1, 2.3, zb, QColor(80, 80, 80));
      face(p, sg * 5.0, sg * 5.08, 1.1, 2.3, zb, QColor(80, 80, 80));
      const QPointF a = P(sg * 4.0 - 1.4, 3.1, zb), b = P(sg * 4.0 + 1.4, 2.05, zb);
      p.drawImage(QRectF(a, b), nameBoards_[i]);
    });
    // Canopy posts stand every 15 m from 125 m before the stop; the eighth, at 20 m before, is the
    // last.
    for (double ps = st.stopM - 125; ps < st.stopM - 15; ps += 15) {
      const double z = ps - m;
      add(z, [&, z, sg] { face(p, sg * 4.4, sg * 4.55, 1.1, 4.1, z, QColor(150, 150, 155)); });
    }
    // People on the platform; in the side video they walk to the doors.
    std::mt19937 rng(100u + static_cast<unsigned>(i));
    // The per-station seed repeats the same 14 people on every frame. All five draws per person
    // happen before the depth test, so skipping one does not change the others.
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 0; k < 14; ++k) {
      const double ps = st.stopM - 190 + 175 * u(rng);
      double x = sg * (3.2 + 3.5 * u(rng));
      const double hgt = 1.55 + 0.25 * u(rng);
      const QColor coat =
          QColor::fromHsv(static_cast<int>(u(rng) * 360), 90, 60 + static_cast<int>(u(rng) * 120));
      if (extras.passengers) {
        // Groups set by k % 5 start 0.1 apart. Example: at phase 0.5, group 2 gets t = 0.8 − 0.2 =
        // 0.6. Every group reaches the edge, 1.9 m out, by phase 0.875.
        const double t = std::clamp(extras.passengerPhase * 1.6 - 0.1 * (k % 5), 0.0, 1.0);
        x = x + (sg * 1.9 - x) * t;  // towards the platform edge
      }
      const double z = ps - m;
      // People farther than 160 m are left out.
      if (z > 160) continue;
      add(z, [&, z, x, hgt, coat] {
        face(p, x - 0.22, x + 0.22, 1.1, 1.1 + hgt * 0.82, z, coat);
        const QPointF c = P(x, 1.1 + hgt * 0.91, z);
        const double r = f * 0.11 / z;
        p.setBrush(fog(QColor(230, 190, 160), z));
        p.drawEllipse(c, r, r * 1.15);
      });
    }
  }
  // Level crossing: gates down, warning posts with alternating red lamps.
  if (crossZ > -8) {
    // The two lamps swap every 15 frames.
    const bool phase = (frame / 15) % 2 == 0;
    // Four post assemblies, at 4.5 m before and after the road centre on both sides of the track.
    for (double dz : {-4.5, 4.5}) {
      const double z = crossZ + dz;
      for (double sg : {-1.0, 1.0}) {
        add(z, [&, z, sg, phase] {
          face(p, sg * 3.1, sg * 3.22, 0, 3.3, z, QColor(240, 240, 240));
          // Crossbuck.
          const QPointF c = P(sg * 3.16, 3.05, z);
          const double r = f * 0.55 / z;
          QPen pen(fog(QColor(235, 190, 20), z), std::max(1.0, f * 0.12 / z));
          p.setPen(pen);
          p.drawLine(c + QPointF(-r, -r * 0.5), c + QPointF(r, r * 0.5));
          p.drawLine(c + QPointF(-r, r * 0.5), c + QPointF(r, -r * 0.5));
          p.setPen(Qt::NoPen);
          face(p, sg * 2.75, sg * 3.57, 2.15, 2.55, z - 0.01, QColor(20, 20, 20));
          for (int k = 0; k < 2; ++k) {
            // Lamp 0 is lit in one phase and lamp 1 in the other.
            const bool lit = (k == 0) == phase;
            p.setBrush(lit ? QColor(255, 40, 30) : fog(QColor(90, 20, 20), z));
            p.drawEllipse(P(sg * (2.95 + 0.42 * k), 2.35, z - 0.02), f * 0.14 / z, f * 0.14 / z);
          }
          // The gate arm, lowered across the road, striped yellow and black.
          for (int k = 0; k < 6; ++k) {
            // The arm reaches from 3.4 to 9.4 m outward in six 1 m stripes; min and max put the
            // edges in order on the left side.
            const double x0 = sg * (3.4 + k * 1.0), x1 = sg * (3.4 + (k + 1) * 1.0);
            face(p, std::min(x0, x1), std::max(x0, x1), 0.95, 1.1, z,
                 k % 2 ? QColor(20, 20, 20) : QColor(240, 200, 30));
          }
        });
      }
    }
  }
  // Painter's order: objects are sorted by descending depth and drawn farthest first. std::sort is
  // not stable, so the order among equal depths is unspecified.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.z > b.z; });
  for (const Item& it : items) it.draw();

  // Contact wire and messenger wire.
  p.setBrush(Qt::NoBrush);
  // The wires are drawn after every object, so they cross over masts and poles. The contact wire
  // hangs at 5.1 m and the messenger wire at 6.2 m, out to 500 m at most.
  for (double hgt : {5.1, 6.2}) {
    QPolygonF wire;
    for (double z : depths(kNear, std::min(zMax, 500.0))) wire << P(0, hgt, z);
    p.setPen(QPen(inTunnel ? QColor(60, 60, 60) : QColor(50, 50, 55), std::max(1.0, 1.2 * s)));
    p.drawPolyline(wire);
  }
  p.setPen(Qt::NoPen);
}

}  // namespace demo
