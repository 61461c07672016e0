// The gauges of the cab panel as the driver reads them: the needles' angles, the bars of the
// linear gauges and the digital speed, written into the display state once per displayed frame.
#pragma once

#include "state/driving_state.h"

namespace rv {

// Needles turn in 1/1023 of a turn; a meter's `zero` and `one` are in degrees.
constexpr double kDegreesToAngle = 1023.0 / 360.0;

// The needles, the linear gauges' bars (the panel shift adds the cab's pitch when they are
// drawn) and the digital speed. The brake cylinder needle is smoothed over the last ten frames.
void updateGauges(DrivingState& st);

// The speed and remaining-distance texts.
void updateSpeedTexts(DrivingState& st);
// The lamps of traction and braking: power, generation, electric brake, resistor step, air brake,
// constant speed.
void updatePanelLamps(DrivingState& st);
// The clock text and the analog clock's hands for a clock value; nothing when the second is the
// one shown.
void showClock(DrivingState& st, int32_t clockTicks);
// The line voltage needle moves towards the line voltage; the brake command gauge follows.
void smoothGauges(DrivingState& st);

}  // namespace rv
