// Train protection: the bell system, the pattern system, cab signalling, speed checks, the
// vigilance device and roll-back protection. The tick's entry points are in route/route_tick.h;
// these are the pieces other rooms and the tests use.
#pragma once

#include <string>

#include "state/cab.h"

namespace rv {

// The protection log keeps this many of its last lines.
constexpr size_t kProtectionLogLines = 1000;

// Appends a line to the protection log, dropping the oldest beyond its capacity.
void logProtection(DrivingState& st, std::string text);

// No pattern: the target speed is the section's maximum + 10 and nothing is targeted.
void clearPattern(DrivingState& st);

// Pattern speed P and approach speed Q of a pattern to a target of this kind (1 speed check,
// 2 signal, 3 station stop; anything else: no curve) with the pattern's target speed and the
// distance D to the target in cm. `start` is the value both keep where no curve applies.
struct PatternSpeeds {
  int p = 0;
  int q = 0;
};
PatternSpeeds patternCurve(const DrivingState& st, int kind, int start);

// True when a distance before a target (cm) lies in one of the seven beacon windows (their ends
// excluded).
bool inBeaconWindow(double d);

// Switches train protection on or off for the run (the train settings dialog).
void setProtectionOn(Cab s, bool on);

}  // namespace rv
