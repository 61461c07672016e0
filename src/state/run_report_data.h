// How well a run was driven: every stop at a station with its error and times, the protection's
// interventions and the highest speed over a limit, and what the chart of the drive draws (the
// speed tick by tick, the signals passed, where the protection acted). Kept by the route
// operation while the run goes on; shown when the run ends and written by the headless runner.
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

// The train in one tick, as the chart of the drive draws it: 12 bytes, so that a drive of three
// hours (108 000 ticks) keeps about 1.3 MB. A tick that changes nothing (standing still) adds no
// sample.
struct RunSample {
  int32_t positionCm = 0;
  int16_t speedDkmh = 0;       // tenths of km/h, the train's speed without its direction
  uint16_t filmSpeedDkmh = 0;  // tenths of km/h, the speed the video was filmed at there
  uint16_t limitKmh = 0;       // the limit in force; 0: none
  uint16_t leg = 0;            // index into RunReport::legs
  bool operator==(const RunSample&) const = default;
};
static_assert(sizeof(RunSample) == 12, "a sample a tick: keep it small");

// A signal the train passed, with the aspect it showed then (0 stop, 1 restricting, 2 caution,
// 3 reduced, 4 and above clear).
struct SignalPassing {
  int32_t positionCm = 0;
  int16_t signal = 0;  // row of "[Signal]"
  uint8_t aspect = 0;
  uint16_t leg = 0;
};

// Where the train protection acted: a warning bell, a pattern brake or an emergency brake began.
struct ProtectionEvent {
  enum class Kind : uint8_t { Bell, PatternBrake, Emergency };
  Kind kind = Kind::Bell;
  uint16_t leg = 0;
  int32_t positionCm = 0;
  int32_t clockTicks = 0;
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
  std::vector<RunSample> samples;  // in run order, leg after leg
  std::vector<SignalPassing> signalPassings;
  std::vector<ProtectionEvent> interventions;

  // What the last tick saw, to count changes.
  bool standing = true;
  bool alarm = false, patternBrake = false, emergency = false;
  int openStop = -1;  // index into stops of the stop the train has not left yet
  // The video frame of the last tick, to find the signals passed since; -1 after the train was
  // placed (a jump passes no signal).
  int32_t lastFrame = -1;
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
