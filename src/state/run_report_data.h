// How well a run was driven: every stop at a station with its error and times, the protection's
// interventions and the highest speed over a limit. Kept by the route operation while the run
// goes on; shown when the run ends and written by the headless runner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rv {

// Where the run went on from: its start, a move to a station, a restored driving state. Stops
// belong to the leg in which they were made.
struct RunLeg {
  enum class Kind { Start, Move, Load };
  Kind kind = Kind::Start;
  std::string place;       // the station name, or the position when at no station
  int32_t clockTicks = 0;  // the clock when the leg began
};

struct StationStopRecord {
  int station = 0;        // row of "[Station]"
  int leg = 0;            // index into RunReport::legs
  bool terminus = false;  // the end of the run: no departure belongs to it
  std::string name;
  int32_t stopErrorCm = 0;              // from the stop position; positive: beyond it
  bool inWindow = false;                // within the station's stop window
  int32_t arrivalTicks = 0;             // clock (1/30 s) when the train came to rest there
  int32_t departureTicks = -1;          // clock when it moved off for the last time; -1: did not
  int32_t timetableDepartureTicks = 0;  // the departure time of the timetable
};

struct RunReport {
  std::vector<RunLeg> legs;  // the start first; a move or a restore adds one
  std::vector<StationStopRecord> stops;
  int bells = 0;               // warning bells of the train protection
  int patternBrakes = 0;       // service brakes applied by a protection pattern or speed check
  int emergencies = 0;         // emergency brakes applied by the protection or vigilance device
  double maxOverspeedKmh = 0;  // highest speed above the limit in force
  int32_t overspeedLimitKmh = 0;
  double overspeedAtCm = 0;

  // What the last tick saw, to count changes.
  bool standing = true;
  bool alarm = false, patternBrake = false, emergency = false;
  int openStop = -1;  // index into stops of the stop the train has not left yet
  // The station video put the train onto the stop position of snapStation, moving it by
  // snapShiftCm: the stop there counts where the train itself stopped.
  int snapStation = -1;
  double snapShiftCm = 0;

  void trainSnapped(int station, double fromCm, double toCm) {
    if (snapStation != station) snapShiftCm = 0;
    snapStation = station;
    snapShiftCm += toCm - fromCm;
  }

  bool empty() const {
    return stops.empty() && bells == 0 && patternBrakes == 0 && emergencies == 0 &&
           maxOverspeedKmh <= 0;
  }
};

}  // namespace rv
