// Frames of the route video turned into positions along the line, from the speed profile.
#include <algorithm>
#include <cmath>
#include <functional>

#include "data/route_reader.h"
#include "state/route_data.h"

namespace rv {
namespace {

// Rows of the speed profile that contain a frame, found without walking every row: rows are
// sorted by their first frame, with the largest last frame of every prefix, so that a search
// for a frame stops as soon as no earlier row can reach it.
class RowIndex {
 public:
  explicit RowIndex(const RouteData& d) : d_(d) {
    const auto& rows = d.speedUnits;
    order_.resize(rows.count());
    for (int i = 0; i < rows.count(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](int a, int b) { return rows[a].fromFrame < rows[b].fromFrame; });
    maxTo_.resize(order_.size());
    int best = INT32_MIN;
    for (size_t k = 0; k < order_.size(); ++k) {
      best = std::max(best, rows[order_[k]].toFrame);
      maxTo_[k] = best;
    }
  }

  // Rows j with fromFrame <= f <= toFrame, ascending.
  void rowsContaining(int f, std::vector<int>& out) const {
    out.clear();
    const auto& rows = d_.speedUnits;
    auto it = std::upper_bound(order_.begin(), order_.end(), f,
                               [&](int frame, int j) { return frame < rows[j].fromFrame; });
    for (ptrdiff_t k = (it - order_.begin()) - 1; k >= 0 && maxTo_[k] >= f; --k) {
      int j = order_[k];
      if (rows[j].fromFrame <= f && f <= rows[j].toFrame) out.push_back(j);
    }
    std::sort(out.begin(), out.end());
  }

 private:
  const RouteData& d_;
  std::vector<int> order_;
  std::vector<int> maxTo_;
};

int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

}  // namespace

int64_t framePosition(const RouteData& d, int j, int64_t startCm, int f, int videoFps) {
  const SpeedUnit* u = d.speedUnits.at(j);
  if (!u) return 0;
  const double span = static_cast<double>(u->toFrame) - u->fromFrame;
  const double into = static_cast<double>(f) - u->fromFrame;
  // A row of zero length: everything on its frame stands at the row's start.
  if (span == 0 || videoFps == 0) return startCm;
  const double v = u->fromSpeed + (u->toSpeed - u->fromSpeed) * into / span;
  return saturatingAdd(startCm, roundHalfEven64((v + u->fromSpeed) / 7.2 * into / videoFps * 100));
}

void deriveRoutePositions(RouteData& d, int videoFps) {
  auto& rows = d.speedUnits;
  std::vector<int64_t> start(rows.count() + 1, 0);
  for (int j = 0; j < rows.count(); ++j) {
    auto& u = rows[j];
    const double frames = static_cast<double>(u.toFrame) - u.fromFrame;
    const int64_t length =
        videoFps == 0 ? 0
                      : roundHalfEven64((u.fromSpeed + u.toSpeed) * frames / (videoFps * 0.072));
    start[j + 1] = saturatingAdd(start[j], length);
    u.endPosition = start[j + 1];
  }

  RowIndex index(d);
  std::vector<int> hits;
  // Calls set(object, position) for every row containing the object's frame, in row order, so
  // that the later row's value stands. Returns (row, object, position) for pattern targets.
  struct Hit {
    int row, object;
    int64_t pos;
  };
  auto convert = [&](int count, const std::function<int(int)>& frameOf,
                     const std::function<void(int, int64_t)>& set) {
    std::vector<Hit> all;
    for (int i = 0; i < count; ++i) {
      const int frame = frameOf(i);
      index.rowsContaining(frame, hits);
      for (int j : hits) {
        int64_t pos = framePosition(d, j, start[j], frame, videoFps);
        set(i, pos);
        all.push_back({j, i, pos});
      }
    }
    std::stable_sort(all.begin(), all.end(), [](const Hit& a, const Hit& b) {
      return a.row != b.row ? a.row < b.row : a.object < b.object;
    });
    return all;
  };
  auto toInt = [](int64_t v) { return saturateToInt32(v); };

  d.patternTargets.clear();
  // Signals: their location is the last frame of their view.
  for (const Hit& h : convert(
           d.signals.count(), [&](int i) { return d.signals[i].showTo; }, [](int, int64_t) {})) {
    d.patternTargets.push_back({toInt(h.pos), 10, h.object, 0, 2});
  }
  // Speed limits (with their targets) and the three speed checks.
  for (const Hit& h : convert(
           d.speedLimits.count(), [&](int i) { return d.speedLimits[i].startFrame; },
           [&](int i, int64_t p) { d.speedLimits[i].startCm = toInt(p); })) {
    const auto& l = d.speedLimits[h.object];
    d.patternTargets.push_back({toInt(h.pos), l.limit, 0, 0, l.kind});
  }
  convert(
      d.speedChecks1.count(), [&](int i) { return d.speedChecks1[i].frame; },
      [&](int i, int64_t p) { d.speedChecks1[i].checkCm = toInt(p); });
  convert(
      d.speedChecks2.count(), [&](int i) { return d.speedChecks2[i].fromFrame; },
      [&](int i, int64_t p) { d.speedChecks2[i].fromCm = toInt(p); });
  convert(
      d.speedChecks3.count(), [&](int i) { return d.speedChecks3[i].fromFrame; },
      [&](int i, int64_t p) { d.speedChecks3[i].fromCm = toInt(p); });
  // Stopping stations with a stop pattern.
  for (const Hit& h : convert(
           d.stations.count(), [&](int i) { return d.stations[i].Start; }, [](int, int64_t) {})) {
    const auto& s = d.stations[h.object];
    if (s.trntype == StationKind::Stop && s.pattern > 0) {
      d.patternTargets.push_back({toInt(h.pos + 100LL * s.pattern), 0, 0, h.object, 3});
    }
  }
  // Station positions and their stop windows.
  convert(
      d.stations.count(), [&](int i) { return d.stations[i].Start; },
      [&](int i, int64_t p) {
        auto& s = d.stations[i];
        s.position = toInt(p);
        s.position_s = toInt(p - s.genkai);
        s.position_e = toInt(p + s.genkai);
      });
  using T = TrafficSignalRow;
  convert(
      d.trafficSignals.count(), [&](int i) { return d.trafficSignals[i].f[T::kStopLineFrame]; },
      [&](int i, int64_t p) { d.trafficSignals[i].f[T::kStopLineCm] = toInt(p); });
  convert(
      d.trafficSignals.count(), [&](int i) { return d.trafficSignals[i].f[T::kApproachFrame]; },
      [&](int i, int64_t p) { d.trafficSignals[i].f[T::kApproachCm] = toInt(p); });
  convert(
      d.dopplerSounds.count(), [&](int i) { return d.dopplerSounds[i].frame; },
      [&](int i, int64_t p) { d.dopplerSounds[i].sourceCm = toInt(p); });
  convert(
      d.tunnels.count(), [&](int i) { return d.tunnels[i].startFrame; },
      [&](int i, int64_t p) { d.tunnels[i].tunnelStartCm = toInt(p); });
  convert(
      d.tunnels.count(), [&](int i) { return d.tunnels[i].endFrame; },
      [&](int i, int64_t p) { d.tunnels[i].tunnelEndCm = toInt(p); });

  std::stable_sort(
      d.patternTargets.begin(), d.patternTargets.end(),
      [](const PatternTarget& a, const PatternTarget& b) { return a.posCm < b.posCm; });
}

std::optional<int64_t> positionAtFrame(const RouteData& d, int frame, int videoFps) {
  int64_t start = 0;
  for (int j = 0; j < d.speedUnits.count(); ++j) {
    const SpeedUnit& u = d.speedUnits[j];
    if (u.fromFrame <= frame && frame <= u.toFrame)
      return framePosition(d, j, start, frame, videoFps);
    start = u.endPosition;
  }
  return std::nullopt;
}

int frameAtPosition(const RouteData& d, double cm, int videoFps) {
  if (!std::isfinite(cm) || cm < 0 || videoFps == 0) return -1;
  int64_t start = 0;
  for (int j = 0; j < d.speedUnits.count(); ++j) {
    const SpeedUnit& u = d.speedUnits[j];
    const int64_t end = u.endPosition;
    if (start <= cm && cm <= end && u.fromFrame <= u.toFrame) {
      // Positions grow with the frame within a row: the last frame at or before the position.
      int lo = u.fromFrame, hi = u.toFrame;
      while (lo < hi) {
        const int mid = static_cast<int>(lo + (int64_t{hi} - lo + 1) / 2);
        if (static_cast<double>(framePosition(d, j, start, mid, videoFps)) <= cm) {
          lo = mid;
        } else {
          hi = mid - 1;
        }
      }
      return lo;
    }
    start = end;
  }
  return -1;
}

std::vector<std::string> speedProfileWarnings(const RouteData& d) {
  std::vector<std::string> w;
  for (int j = 0; j < d.speedUnits.count(); ++j) {
    const auto& u = d.speedUnits[j];
    if (u.toFrame == u.fromFrame) {
      w.push_back("[SpeedUnit] row " + std::to_string(j + 1) + " (" + std::to_string(u.fromFrame) +
                  "," + std::to_string(u.toFrame) +
                  ") has no length: objects on its frame stand at the row's start");
    }
  }
  return w;
}

}  // namespace rv
