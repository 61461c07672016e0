#include "line_layout.h"

#include <algorithm>
#include <cmath>

namespace demo {
namespace {

// Filming run: cruising speed, the crawl speed at the stop marks (never a standstill, so no
// profile row has zero length), and the accelerations of the filming train in m/s².
constexpr double kCruiseKmh = 85.0;
constexpr double kCrawlKmh = 6.0;
constexpr double kAccel = 0.80;
constexpr double kDecel = 0.85;

double roundHalfEven(long double x) {
  return static_cast<double>(std::nearbyintl(x));
}

double kmhToMs(double v) {
  return v / 3.6;
}

// The speed the filming train ran at position s (km/h): cruising, but braking towards every stop
// mark and speed limit and accelerating away from them.
double filmSpeedKmhAt(const Line& line, double s) {
  double v = kmhToMs(kCruiseKmh);
  const double crawl = kmhToMs(kCrawlKmh);
  for (const Zone& z : line.limits) {
    const double lim = kmhToMs(z.value);
    if (s < z.fromM) {
      v = std::min(v, std::sqrt(lim * lim + 2 * kDecel * (z.fromM - s)));
    } else if (s <= z.toM) {
      v = std::min(v, lim);
    } else {
      v = std::min(v, std::sqrt(lim * lim + 2 * kAccel * (s - z.toM)));
    }
  }
  for (const StationSite& st : line.stations) {
    const double d = s - st.stopM;
    const double a = d <= 0 ? kDecel : kAccel;
    v = std::min(v, std::sqrt(crawl * crawl + 2 * a * std::abs(d)));
  }
  return v * 3.6;
}

double round2(double v) {
  return std::round(v * 100.0) / 100.0;
}

}  // namespace

std::vector<long long> framePositionsCm(const std::vector<SpeedRow>& rows, int fps) {
  std::vector<long long> out;
  long long start = 0;
  for (const SpeedRow& r : rows) {
    const int n = r.toFrame - r.fromFrame;
    if (out.empty()) out.push_back(0);
    for (int k = 1; k <= n; ++k) {
      const long double f = k;
      const long double v = r.fromSpeed + (r.toSpeed - r.fromSpeed) * f / n;
      out.push_back(
          start + static_cast<long long>(roundHalfEven((v + r.fromSpeed) / 7.2L * f / fps * 100)));
    }
    const long long len = static_cast<long long>(
        roundHalfEven((static_cast<long double>(r.fromSpeed) + r.toSpeed) * n / (fps * 0.072L)));
    start += len;
    // The last frame of a row is also the first of the next; the row length (not the in-row
    // formula) is where the next row starts.
    out.back() = start;
  }
  return out;
}

int Line::frameAt(double m) const {
  auto it = std::lower_bound(frameM.begin(), frameM.end(), m);
  if (it == frameM.end()) return frameCount() - 1;
  if (it == frameM.begin()) return 0;
  auto prev = it - 1;
  return static_cast<int>((m - *prev <= *it - m ? prev : it) - frameM.begin());
}

double Line::filmSpeedAt(int frame) const {
  for (const SpeedRow& r : rows) {
    if (frame >= r.fromFrame && frame <= r.toFrame) {
      return r.fromSpeed +
             (r.toSpeed - r.fromSpeed) * (frame - r.fromFrame) / (r.toFrame - r.fromFrame);
    }
  }
  return 0;
}

double Line::curvatureAt(double m) const {
  for (const Zone& z : curves) {
    if (m >= z.fromM && m < z.toM) {
      // Ease in and out over 60 m so the view does not jump.
      const double ramp = std::min({1.0, (m - z.fromM) / 60.0, (z.toM - m) / 60.0});
      return z.value * ramp;
    }
  }
  return 0;
}

Line buildLumenLine() {
  Line line;
  line.stations = {
      {"ルーメン中央", "るーめんちゅうおう", "Lumen-Chuo", 150, true},
      {"北光台", "ほっこうだい", "Hokkodai", 1350, false},
      {"星川", "ほしかわ", "Hoshikawa", 2550, true},
      {"月見野", "つきみの", "Tsukimino", 3900, false},
      {"ルーメン港", "るーめんみなと", "Lumen-Minato", 5150, true},
  };
  using R = SignalRole;
  line.signalSites = {
      {220, R::kStarting, 0},
      {800, R::kBlock, -1},
      {1150, R::kHome, -1},
      {1420, R::kStarting, 1},
      {1980, R::kBlock, -1},
      {2350, R::kHome, -1},
      {2620, R::kStarting, 2},
      {3520, R::kBlock, -1},
      {3720, R::kHome, -1},
      {3970, R::kStarting, 3},
      {4450, R::kBlock, -1},
      {4950, R::kHome, -1},
      // Beyond the last platform: its starting signal and the signal at the end of the line,
      // between which the preceding train stands.
      {5230, R::kStarting, 4},
      {5305, R::kBlock, -1},
  };
  line.precedingTrainM = 5270;
  line.limits = {{2900, 3600, 60}};
  line.slopes = {{0, 900, 0},     {900, 2100, 5},   {2100, 2800, -3},
                 {2800, 3500, 8}, {3500, 4600, -6}, {4600, 5320, 0}};
  line.curves = {{700, 1000, 1.0 / 1200}, {2950, 3550, -1.0 / 450}, {4300, 4600, 1.0 / 800}};
  line.whistleSigns = {1600, 2800};
  line.switches = {235, 5040};
  line.crossingM = 1900;
  line.tunnelFromM = 3050;
  line.tunnelToM = 3420;
  line.endM = 5320;

  // Speed profile: one row per second of film.
  double s = 0;
  int frame = 0;
  while (s < line.endM) {
    SpeedRow r;
    r.fromFrame = frame;
    r.toFrame = frame + kFps;
    r.fromSpeed = round2(filmSpeedKmhAt(line, s));
    double to = r.fromSpeed;
    for (int it = 0; it < 3; ++it) {
      to = round2(filmSpeedKmhAt(line, s + (r.fromSpeed + to) / 7.2));
    }
    r.toSpeed = to;
    s += (r.fromSpeed + r.toSpeed) / 7.2;
    frame = r.toFrame;
    line.rows.push_back(r);
  }
  const std::vector<long long> cm = framePositionsCm(line.rows, kFps);
  line.frameM.reserve(cm.size());
  for (long long c : cm) line.frameM.push_back(c / 100.0);
  return line;
}

}  // namespace demo
