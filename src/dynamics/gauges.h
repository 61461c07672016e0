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

}  // namespace rv
