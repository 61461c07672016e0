// The brake system: brake force, the pressure model, the electric-brake current, the compressor
// and the brake-command gauge.
#pragma once

namespace rv {

class DrivingSession;

// Once per tick: compressor start and stop with their sounds, then the pressure rise.
void updateCompressor(DrivingSession& s);
// Once per tick: the brake-command gauge moves half of the remaining difference to its target.
void updateBrakeCommandGauge(DrivingSession& s);

}  // namespace rv
