// Sounds as the tick runs them: brake and running sounds, lineside sounds and the call-outs.
#pragma once

#include "sound/callouts.h"
#include "state/cab.h"

namespace rv {

void updateBrakeSqueak(Cab s);
void updateBrakeSounds(Cab s);     // brake, emergency-brake and brake-apply sounds
void updateLinesideSounds(Cab s);  // attenuation, route sounds, points, announcements
void updateRunningSounds(Cab s);   // rail noise, motor and engine layers
void playNotchStepSound(Cab s);    // the resistor-step sound
// The call-out queue (playCalloutQueue, driverCallout for the Enter key): sound/callouts.h.

// The warning that protection is off while powering (the option ATS).
void updateAtsWarningSound(DrivingState& st);

}  // namespace rv
