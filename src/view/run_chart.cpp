#include "view/run_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "data/route_reader.h"
#include "state/driving_state.h"
#include "view/aux_window_contents.h"

namespace rv {
namespace {

constexpr double kCmPerKm = 100000;

// A drive keeps a sample a tick; the lines need far fewer points than that to look the same. A
// point is left out when the straight line from the point kept before it to the next one passes
// within kThinKmh of it and of every point left out since (the line's slope is held within the
// range that keeps them all close).
constexpr double kThinKmh = 0.25;

class ThinnedLine {
 public:
  explicit ThinnedLine(ChartPiece& piece) : piece_(piece) {}
  void add(ChartPoint p) {
    if (piece_.size() >= 2) {
      const ChartPoint anchor = piece_[piece_.size() - 2];
      ChartPoint& last = piece_.back();
      // Only where the train went on forwards: a reversal keeps every point.
      if (anchor.km < last.km && last.km < p.km) {
        const double run = last.km - anchor.km;
        const double lo = std::max(lo_, (last.kmh - kThinKmh - anchor.kmh) / run);
        const double hi = std::min(hi_, (last.kmh + kThinKmh - anchor.kmh) / run);
        const double slope = (p.kmh - anchor.kmh) / (p.km - anchor.km);
        if (lo <= slope && slope <= hi) {
          lo_ = lo;
          hi_ = hi;
          last = p;
          return;
        }
      }
    }
    piece_.push_back(p);
    lo_ = -HUGE_VAL;
    hi_ = HUGE_VAL;
  }

 private:
  ChartPiece& piece_;
  double lo_ = -HUGE_VAL, hi_ = HUGE_VAL;
};

// A speed axis that holds `highest` with room above it, in whole steps of 20 km/h.
double speedAxisTop(double highest) {
  return std::max(40.0, std::ceil(highest * 1.08 / 20) * 20);
}

double highestOf(const std::vector<ChartPiece>& pieces) {
  double top = 0;
  for (const auto& piece : pieces) {
    for (const ChartPoint& p : piece) top = std::max(top, p.kmh);
  }
  return top;
}

// The limit in force at a position of the line, by the rule the run applies: the maximum speed
// of the section between two stations and every speed limit whose frames hold the position's
// frame; 0 when none.
int lineLimitAt(const RouteData& route, double cm, int videoFps) {
  int limit = 0;
  const auto& stations = route.stations;
  for (int i = 0; i + 1 < stations.count(); ++i) {
    if (stations[i].position <= cm && cm < stations[i + 1].position) limit = stations[i].maxspeed;
  }
  if (limit < 0) limit = 0;
  const int frame = frameAtPosition(route, cm, videoFps);
  if (frame < 0) return limit;
  for (const SpeedLimit& row : route.speedLimits) {
    if (row.startFrame <= frame && frame < row.endFrame && row.limit > 0) {
      limit = limit > 0 ? std::min(limit, row.limit) : row.limit;
    }
  }
  return limit;
}

// Carries the limit line on to `km` at `limit`: a change of value rises or falls at that place;
// 0 (no limit) ends the piece.
void addLimitStep(std::vector<ChartPiece>& pieces, bool& open, double km, int limit) {
  if (limit <= 0) {
    open = false;
    return;
  }
  if (!open) {
    pieces.emplace_back();
    open = true;
  }
  ChartPiece& piece = pieces.back();
  const double value = limit;
  if (!piece.empty() && piece.back().kmh != value && piece.back().km != km) {
    piece.push_back({km, piece.back().kmh});  // the old limit up to here
  }
  if (piece.size() >= 2 && piece.back().kmh == value && piece[piece.size() - 2].kmh == value) {
    piece.back().km = km;  // the same limit goes on
  } else {
    piece.push_back({km, value});
  }
}

}  // namespace

const char* aspectLetters(int aspect) {
  // The chart names the aspects above clear as clear, and shows none for an unknown one.
  return aspect < 0 ? "" : aspectText(std::min(aspect, 4));
}

std::string stopErrorText(int32_t cm) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+.2f m", cm / 100.0);
  return buf;
}

RunChart driveChart(const DrivingState& st) {
  const RunReport& r = st.report;
  RunChart c;
  c.drive = true;
  c.title = st.route.lineName.empty() ? st.routeFileName : st.route.lineName;
  c.subtitle = st.vehicleFileName;

  double fromCm = 0, toCm = 0;
  bool any = false;
  auto cover = [&](double cm) {
    fromCm = any ? std::min(fromCm, cm) : cm;
    toCm = any ? std::max(toCm, cm) : cm;
    any = true;
  };
  // One piece of each line per leg: a line starts afresh where the train was put.
  std::vector<size_t> legStarts;
  for (size_t i = 0; i < r.samples.size(); ++i) {
    if (i == 0 || r.samples[i].leg != r.samples[i - 1].leg) legStarts.push_back(i);
  }
  c.speed.resize(legStarts.size());
  c.film.resize(legStarts.size());
  std::optional<ThinnedLine> speed, film;
  size_t piece = 0;
  bool limitOpen = false;
  for (size_t i = 0; i < r.samples.size(); ++i) {
    const RunSample& s = r.samples[i];
    const double km = s.positionCm / kCmPerKm;
    if (piece < legStarts.size() && legStarts[piece] == i) {
      speed.emplace(c.speed[piece]);
      film.emplace(c.film[piece]);
      ++piece;
      limitOpen = false;
    }
    speed->add({km, s.speedDkmh / 10.0});
    film->add({km, s.filmSpeedDkmh / 10.0});
    addLimitStep(c.limit, limitOpen, km, s.limitKmh);
    cover(s.positionCm);
  }
  for (const SignalPassing& p : r.signalPassings) {
    c.signals.push_back({p.positionCm / kCmPerKm, p.aspect, p.signal});
  }
  for (const ProtectionEvent& e : r.interventions) {
    c.events.push_back({e.positionCm / kCmPerKm, e.kind});
  }
  if (!any) {
    // Nothing kept (a run ended before its first tick): the whole line.
    for (const StationData& s : st.route.stations) cover(s.position);
  }
  if (!any || toCm - fromCm < 100) {
    // At least a stretch of 1 m around where the train was.
    fromCm -= 50;
    toCm += 50;
  }
  // The stations the drive saw, each with the stop errors made there.
  for (int i = 0; i < st.route.stations.count(); ++i) {
    const StationData& s = st.route.stations[i];
    if (s.position < fromCm - 1 || s.position > toCm + 1) continue;
    ChartStation cs{s.position / kCmPerKm, s.Name, {}, s.trntype != StationKind::Pass};
    for (const StationStopRecord& stop : r.stops) {
      if (stop.station != i) continue;
      if (!cs.note.empty()) cs.note += " / ";
      cs.note += stopErrorText(stop.stopErrorCm);
    }
    c.stations.push_back(cs);
  }
  const double pad = (toCm - fromCm) * 0.02;
  c.fromKm = (fromCm - pad) / kCmPerKm;
  c.toKm = (toCm + pad) / kCmPerKm;
  c.topKmh = speedAxisTop(std::max({highestOf(c.speed), highestOf(c.film), highestOf(c.limit)}));
  return c;
}

RunChart lineChart(const RouteData& route, int videoFps) {
  RunChart c;
  c.drive = false;
  c.title = route.lineName;
  c.subtitle = route.lineName2;
  const auto& units = route.speedUnits;

  // The film's speed row by row of the speed profile, each row drawn through a few of its
  // frames (its distance does not grow evenly with the frame when the speed changes).
  constexpr int kPointsPerRow = 8;
  int64_t start = 0;
  double endCm = 0;
  c.film.emplace_back();
  for (int j = 0; j < units.count(); ++j) {
    const SpeedUnit& u = units[j];
    const int span = u.toFrame - u.fromFrame;
    if (span > 0 && videoFps > 0) {
      for (int k = 0; k <= kPointsPerRow; ++k) {
        const int frame = u.fromFrame + static_cast<int>(int64_t{span} * k / kPointsPerRow);
        const double kmh = u.fromSpeed + (u.toSpeed - u.fromSpeed) * (frame - u.fromFrame) / span;
        const int64_t cm = framePosition(route, j, start, frame, videoFps);
        c.film.back().push_back({cm / kCmPerKm, std::clamp(kmh, 0.0, kMaxFilmSpeedKmh)});
      }
    }
    start = u.endPosition;
    endCm = std::max(endCm, static_cast<double>(u.endPosition));
  }
  for (const StationData& s : route.stations)
    endCm = std::max(endCm, static_cast<double>(s.position));

  // The limits: constant between the places where a section or a speed limit begins or ends.
  std::vector<double> edges{0, endCm};
  for (const StationData& s : route.stations) edges.push_back(s.position);
  for (const SpeedLimit& l : route.speedLimits) {
    for (int frame : {l.startFrame, l.endFrame}) {
      if (auto at = positionAtFrame(route, frame, videoFps)) edges.push_back(*at);
    }
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  bool limitOpen = false;
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    if (edges[i] < 0 || edges[i + 1] > endCm) continue;
    const int limit = lineLimitAt(route, (edges[i] + edges[i + 1]) / 2, videoFps);
    addLimitStep(c.limit, limitOpen, edges[i] / kCmPerKm, limit);
    addLimitStep(c.limit, limitOpen, edges[i + 1] / kCmPerKm, limit);
  }

  // A signal stands where it leaves the view.
  for (int i = 0; i < route.signals.count(); ++i) {
    if (auto at = positionAtFrame(route, route.signals[i].showTo, videoFps)) {
      c.signals.push_back({*at / kCmPerKm, -1, i});
    }
  }
  for (const StationData& s : route.stations) {
    c.stations.push_back({s.position / kCmPerKm, s.Name, {}, s.trntype != StationKind::Pass});
  }
  for (const Slope& s : route.slopes) {
    auto from = positionAtFrame(route, s.fromFrame, videoFps);
    auto to = positionAtFrame(route, s.toFrame, videoFps);
    if (from && to && *to > *from) {
      c.gradients.push_back({*from / kCmPerKm, *to / kCmPerKm, static_cast<double>(s.gradient)});
    }
  }
  c.fromKm = 0;
  c.toKm = std::max(endCm, 100.0) / kCmPerKm;
  c.topKmh = speedAxisTop(std::max(highestOf(c.film), highestOf(c.limit)));
  return c;
}

}  // namespace rv
