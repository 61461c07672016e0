// The run report: stops at stations with their errors and times, protection interventions and the
// highest overspeed; and the overrun of a one-man train.
#include "route/run_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace rv {
namespace {

// A stop counts for a station when the train comes to rest within this distance of its stop
// position.
constexpr double kStopZoneCm = 5000;

bool mustStop(const StationData& s) {
  return s.trntype == StationKind::Stop || s.trntype == StationKind::StopOther;
}

// The station where the train had to stop and near whose stop position it stands; -1 when none.
int stopStationAt(const DrivingState& st) {
  int best = -1;
  double bestDistance = kStopZoneCm;
  for (int i = 0; i < st.route.stations.count(); ++i) {
    const StationData& s = st.route.stations[i];
    if (!mustStop(s) || i == st.startStationIndex) continue;
    const double d = std::fabs(st.positionCm - s.position);
    if (d <= bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// The limit in force where the train is: the section's maximum speed and any speed limit it is
// in; 0 when none.
int limitInForce(const DrivingState& st) {
  int limit = st.sectionMaxSpeed > 0 ? st.sectionMaxSpeed : 0;
  for (const SpeedLimit& row : st.route.speedLimits) {
    if (row.startFrame <= st.videoFrame && st.videoFrame < row.endFrame && row.limit > 0) {
      limit = limit > 0 ? std::min(limit, row.limit) : row.limit;
    }
  }
  return limit;
}

// The station near which the train stands, else where it stands on the line.
std::string placeName(const DrivingState& st) {
  int best = -1;
  double bestDistance = kStopZoneCm;
  for (int i = 0; i < st.route.stations.count(); ++i) {
    const double d = std::fabs(st.positionCm - st.route.stations[i].position);
    if (d <= bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  if (best >= 0) return st.route.stations[best].Name;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.3f km 地点", st.positionCm / 100000.0);
  return buf;
}

void arrive(DrivingState& st, int station) {
  RunReport& r = st.report;
  const StationData& s = st.route.stations[station];
  // Where the train itself stopped, before a station video put it onto the stop position.
  const double at = st.positionCm - (r.snapStation == station ? r.snapShiftCm : 0.0);
  const int32_t error = Round(at - s.position);
  const bool inWindow = s.position_s <= at && at <= s.position_e;
  if (r.openStop >= 0 && r.stops[r.openStop].station == station) {
    // Stopped again at the same station after moving up: the last stop is the one that counts.
    auto& stop = r.stops[r.openStop];
    stop.stopErrorCm = error;
    stop.inWindow = inWindow;
  } else {
    StationStopRecord stop;
    stop.station = station;
    stop.leg = r.legs.empty() ? 0 : static_cast<int>(r.legs.size()) - 1;
    stop.terminus = station == st.route.stations.count() - 1 || station == st.endStationIndex;
    stop.name = s.Name;
    stop.stopErrorCm = error;
    stop.inWindow = inWindow;
    stop.arrivalTicks = st.clockTicks;
    stop.timetableDepartureTicks = s.deptime;
    r.stops.push_back(stop);
    r.openStop = static_cast<int>(r.stops.size()) - 1;
  }
  // A one-man train cannot back up: beyond the window of a stop whose arrival was not made it
  // is offered the overrun retry.
  if (st.route.oneMan >= 1 && s.trntype == StationKind::Stop && st.positionCm > s.position_e &&
      (static_cast<size_t>(station) >= st.stationStopped.size() ||
       st.stationStopped[station] == 0) &&
      st.overrunStation != station) {
    st.overrunStation = station;
    st.overrunOffered = 0;
  }
}

std::string clockText(int32_t ticks) {
  if (ticks < 0) return "--:--:--";
  const int seconds = ticks / 30;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

std::string jsonText(const std::string& s) {
  std::string q = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      q += '\\';
      q += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      q += buf;
    } else {
      q += static_cast<char>(c);
    }
  }
  return q + "\"";
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The stops leg by leg, each leg's in route order.
std::vector<const StationStopRecord*> orderedStops(const RunReport& r) {
  std::vector<const StationStopRecord*> stops;
  for (const auto& s : r.stops) stops.push_back(&s);
  std::stable_sort(stops.begin(), stops.end(), [](const auto* a, const auto* b) {
    return a->leg != b->leg ? a->leg < b->leg : a->station < b->station;
  });
  return stops;
}

const char* legKindJson(RunLeg::Kind kind) {
  switch (kind) {
    case RunLeg::Kind::Move:
      return "move";
    case RunLeg::Kind::Load:
      return "load";
    default:
      return "start";
  }
}

// The line that begins a leg in the summary.
std::string legLine(const RunLeg& leg) {
  const char* what = leg.kind == RunLeg::Kind::Move   ? "【駅へ移動】"
                     : leg.kind == RunLeg::Kind::Load ? "【運転状態を復元】"
                                                      : "【開始】";
  return std::string(what) + leg.place + " " + clockText(leg.clockTicks) + "\n";
}

uint16_t currentLeg(const RunReport& r) {
  return static_cast<uint16_t>(std::clamp<size_t>(r.legs.size(), 1, 65536) - 1);
}

// Tenths of km/h, held within what a sample stores.
template <typename T>
T tenths(double kmh) {
  if (!std::isfinite(kmh)) return 0;
  const double v = std::round(kmh * 10);
  return static_cast<T>(
      std::clamp<double>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

int32_t wholeCm(double cm) {
  if (!std::isfinite(cm)) return 0;
  return static_cast<int32_t>(std::clamp<double>(std::round(cm), INT32_MIN, INT32_MAX));
}

void keepSample(DrivingState& st, int limit) {
  RunReport& r = st.report;
  RunSample s;
  s.positionCm = wholeCm(st.positionCm);
  s.speedDkmh = tenths<int16_t>(std::fabs(st.speedKmh));
  s.filmSpeedDkmh = tenths<uint16_t>(st.filmSpeedKmh);
  s.limitKmh = static_cast<uint16_t>(std::clamp(limit, 0, 65535));
  s.leg = currentLeg(r);
  if (r.samples.empty() || !(r.samples.back() == s)) r.samples.push_back(s);
}

// The signals whose passing point the train went over since the last tick, going forwards.
void notePassedSignals(DrivingState& st) {
  RunReport& r = st.report;
  const int32_t from = r.lastFrame, to = st.videoFrame;
  r.lastFrame = to;
  if (from < 0 || to <= from) return;
  const auto& rows = st.route.signals;
  for (int i = 0; i < rows.count(); ++i) {
    const SignalRow& row = rows[i];
    if (from < row.passFrame && row.passFrame <= to) {
      r.signalPassings.push_back({wholeCm(st.positionCm), static_cast<int16_t>(i),
                                  static_cast<uint8_t>(std::clamp(row.aspect, 0, 255)),
                                  currentLeg(r)});
    }
  }
}

}  // namespace

void updateRunReport(DrivingState& st) {
  RunReport& r = st.report;
  if (r.legs.empty()) r.legs.push_back({RunLeg::Kind::Start, placeName(st), st.clockTicks});
  // Away from the station the video put the train at, that shift no longer matters.
  if (r.snapStation >= 0) {
    const StationData* s = st.route.stations.at(r.snapStation);
    if (!s || std::fabs(st.positionCm - s->position) > kStopZoneCm) {
      r.snapStation = -1;
      r.snapShiftCm = 0;
    }
  }
  const bool standing = std::fabs(st.speedKmh) < 0.1;
  if (standing && !r.standing) {
    const int station = stopStationAt(st);
    if (station >= 0) arrive(st, station);
  }
  if (!standing && r.standing && r.openStop >= 0) {
    r.stops[r.openStop].departureTicks = st.clockTicks;
  }
  // The stop is left once the train is beyond its zone.
  if (r.openStop >= 0) {
    const StationData* s = st.route.stations.at(r.stops[r.openStop].station);
    if (!s || std::fabs(st.positionCm - s->position) > kStopZoneCm) r.openStop = -1;
  }
  r.standing = standing;

  const bool alarm = st.atsAlarm != 0;
  const bool patternBrake = st.atsServiceMax != 0;
  const bool emergency = st.atsEmergency != 0 || st.ebDeviceEmergency != 0;
  auto began = [&](ProtectionEvent::Kind kind, int& count) {
    ++count;
    r.interventions.push_back({kind, currentLeg(r), wholeCm(st.positionCm), st.clockTicks});
  };
  if (alarm && !r.alarm) began(ProtectionEvent::Kind::Bell, r.bells);
  if (patternBrake && !r.patternBrake) began(ProtectionEvent::Kind::PatternBrake, r.patternBrakes);
  if (emergency && !r.emergency) began(ProtectionEvent::Kind::Emergency, r.emergencies);
  r.alarm = alarm;
  r.patternBrake = patternBrake;
  r.emergency = emergency;

  const int limit = limitInForce(st);
  const double over = std::fabs(st.speedKmh) - limit;
  if (limit > 0 && over > r.maxOverspeedKmh) {
    r.maxOverspeedKmh = over;
    r.overspeedLimitKmh = limit;
    r.overspeedAtCm = st.positionCm;
  }
  keepSample(st, limit);
  notePassedSignals(st);
}

void runReportTrainPlaced(DrivingState& st, RunLeg::Kind how) {
  if (st.report.legs.empty()) {
    // Placed before the first tick: the run's start comes first all the same.
    st.report.legs.push_back({RunLeg::Kind::Start, std::string(), st.clockTicks});
  }
  st.report.legs.push_back({how, placeName(st), st.clockTicks});
  st.report.snapStation = -1;
  st.report.snapShiftCm = 0;
  st.report.openStop = -1;
  st.report.standing = true;
  st.report.lastFrame = -1;
  st.overrunStation = -1;
  st.overrunOffered = 0;
}

std::string runReportJson(const DrivingState& st) {
  const RunReport& r = st.report;
  std::string j = "{\n  \"line\": " + jsonText(st.route.lineName) + ",\n  \"legs\": [";
  for (size_t i = 0; i < r.legs.size(); ++i) {
    const RunLeg& leg = r.legs[i];
    j += i ? ",\n" : "\n";
    j += std::string("    {\"kind\": \"") + legKindJson(leg.kind) +
         "\", \"place\": " + jsonText(leg.place) +
         ", \"clock\": " + jsonText(clockText(leg.clockTicks)) + "}";
  }
  j += r.legs.empty() ? "],\n" : "\n  ],\n";
  j += "  \"stops\": [";
  const auto stops = orderedStops(r);
  for (size_t i = 0; i < stops.size(); ++i) {
    const auto& s = *stops[i];
    // The end of the run has no departure, whatever the timetable's row holds.
    const bool departed = s.departureTicks >= 0 && !s.terminus;
    j += i ? ",\n" : "\n";
    j += "    {\"station\": " + std::to_string(s.station) + ", \"name\": " + jsonText(s.name) +
         ", \"leg\": " + std::to_string(s.leg) +
         ", \"terminus\": " + (s.terminus ? "true" : "false") +
         ", \"stopErrorCm\": " + std::to_string(s.stopErrorCm) +
         ", \"inWindow\": " + (s.inWindow ? "true" : "false") +
         ", \"arrival\": " + jsonText(clockText(s.arrivalTicks)) +
         ", \"departure\": " + (departed ? jsonText(clockText(s.departureTicks)) : "null") +
         ", \"timetableDeparture\": " +
         (s.terminus ? "null" : jsonText(clockText(s.timetableDepartureTicks))) +
         ", \"departureDelaySeconds\": " +
         (departed ? number((s.departureTicks - s.timetableDepartureTicks) / 30.0) : "null") + "}";
  }
  j += stops.empty() ? "],\n" : "\n  ],\n";
  j += "  \"protection\": {\"bells\": " + std::to_string(r.bells) +
       ", \"patternBrakes\": " + std::to_string(r.patternBrakes) +
       ", \"emergencies\": " + std::to_string(r.emergencies) + "},\n";
  j += "  \"maxOverspeed\": {\"kmh\": " + number(r.maxOverspeedKmh) +
       ", \"limitKmh\": " + std::to_string(r.overspeedLimitKmh) +
       ", \"atM\": " + number(r.overspeedAtCm / 100) + "}\n}\n";
  return j;
}

std::string runReportSummary(const DrivingState& st) {
  const RunReport& r = st.report;
  std::string t = "運転の記録\n";
  if (r.stops.empty()) t += "停車した駅はありません\n";
  // Each leg is announced when it has stops, or when it is a move or a restore (so that the
  // driver sees where the run was taken up again).
  int legShown = -1;
  auto showLegs = [&](int upTo) {
    for (int k = legShown + 1; k <= upTo && k < static_cast<int>(r.legs.size()); ++k) {
      if (k > 0 || r.legs.size() > 1) t += legLine(r.legs[k]);
    }
    legShown = std::max(legShown, upTo);
  };
  for (const StationStopRecord* stop : orderedStops(r)) {
    const auto& s = *stop;
    showLegs(s.leg);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%+.2f m", s.stopErrorCm / 100.0);
    t += s.name + ": 停止位置 " + buf + (s.inWindow ? "" : "（停止範囲外）") + ", 到着 " +
         clockText(s.arrivalTicks);
    if (s.terminus) {
      t += "（終着）";
    } else {
      t += ", 発車 " + (s.departureTicks < 0 ? std::string("なし") : clockText(s.departureTicks)) +
           "（時刻表 " + clockText(s.timetableDepartureTicks) + "）";
    }
    t += "\n";
  }
  showLegs(static_cast<int>(r.legs.size()) - 1);
  t += "ATS警報 " + std::to_string(r.bells) + " 回, パターンブレーキ " +
       std::to_string(r.patternBrakes) + " 回, 非常ブレーキ " + std::to_string(r.emergencies) +
       " 回\n";
  if (r.maxOverspeedKmh > 0) {
    t += "最大速度超過 " + number(r.maxOverspeedKmh) + " km/h（制限 " +
         std::to_string(r.overspeedLimitKmh) + " km/h, " + number(r.overspeedAtCm / 100) +
         " m 地点）\n";
  } else {
    t += "速度超過なし\n";
  }
  return t;
}

}  // namespace rv
