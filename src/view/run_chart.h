// A chart along the line: speeds in km/h over the distance in km, with the line's stations and
// signals and the protection's actions marked at their places. Built from a run (the drive
// chart: the train's speed, the film's speed and the limit in force as the run report kept them
// tick by tick) or from a route alone (the line chart: the speed profile, the limits and the
// gradients, for the maker of a pack). One painter (view/qt_run_chart.h) draws either in the run
// report window and into PNG and SVG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/run_report_data.h"

namespace rv {

struct DrivingState;
struct RouteData;

struct ChartPoint {
  double km = 0;
  double kmh = 0;
};
// A line drawn through its points; pieces are never joined to each other (a jump of the train,
// a stretch without a limit).
using ChartPiece = std::vector<ChartPoint>;

struct ChartStation {
  double km = 0;
  std::string name;
  std::string note;  // the stop errors of the drive there ("+1.30 m"), empty when none
  bool stop = true;  // a station where trains stop (a passing station is drawn lighter)
};

struct ChartSignal {
  double km = 0;
  int aspect = -1;  // the aspect shown when it was passed; -1 on the line chart (not known)
  int row = 0;      // row of "[Signal]"
};

struct ChartEvent {
  double km = 0;
  ProtectionEvent::Kind kind = ProtectionEvent::Kind::Bell;
};

struct ChartGradient {
  double fromKm = 0, toKm = 0;
  double permil = 0;  // positive: climbing
};

struct RunChart {
  bool drive = true;  // a drive (speed, events) or the line alone (gradients)
  std::string title;
  std::string subtitle;
  double fromKm = 0, toKm = 1;  // the distance axis
  double topKmh = 100;          // the speed axis runs from 0 to this
  std::vector<ChartPiece> speed, film, limit;
  std::vector<ChartStation> stations;
  std::vector<ChartSignal> signals;
  std::vector<ChartEvent> events;
  std::vector<ChartGradient> gradients;
};

// The chart of the run the report of `st` holds: one piece of each line per leg.
RunChart driveChart(const DrivingState& st);

// The chart of a route read and positioned (deriveRoutePositions) at `videoFps` frames a second.
RunChart lineChart(const RouteData& route, int videoFps);

// The letters of an aspect as drivers name them: R, YY, Y, YG, G (every aspect above 4 is clear).
const char* aspectLetters(int aspect);

// The text of a stop error: "+1.30 m", "-0.25 m".
std::string stopErrorText(int32_t cm);

}  // namespace rv
