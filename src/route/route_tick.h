// Route operation as the tick runs it: lineside data, signals, train protection, station stops
// and doors, lineside objects and the advice for the player.
#pragma once

#include <string>

#include "state/cab.h"

namespace rv {

class RandomSource;

void updateGradientAverage(Cab s);  // gradient averaged over the train length
void updateSlopeUnderHead(Cab s);   // gradient under the head and gradient post
void updateSignals(Cab s);          // aspects and the displayed signal
void updateTrafficSignals(Cab s);   // road traffic signals
void updateTrainProtection(Cab s);  // cab signalling, ATS bell and confirmation, patterns
void updateUpcomingLimits(Cab s);   // upcoming speed limits and the limit sign
void updateSpeedChecks(Cab s);      // point checks, check sections, maximum speed check
// Station texts, stop boards, arrival, doors, departure, next target, end of line. Returns false
// when the tick must end at once (doors opened at a station after which no stop follows).
bool updateStations(Cab s, RandomSource& random);
void updateVigilanceDevice(Cab s);
void updateStopApproachAlarm(Cab s);
void updateLinesideObjects(Cab s);  // animations, signs, timed events, crossings
void updateGuidanceTexts(Cab s);
void updateRollBackProtection(Cab s);
void updateTunnel(Cab s);
void updateDoorSideLamps(Cab s);
// Opens or closes the doors (the door key, the conductor and the automatic closing).
void Door_operate(Cab s);
// Ends the run: the idle loop fades the driving window out and closes it.
void BackClick(Cab s);
// The advice code for this tick: "" none, "0text" a text, "1file" a sound once, "2file" a loop.
std::string composeAdvice(Cab s);
// Train protection confirm ("space") and reset ("r"). Confirm returns false when refused.
bool atsConfirm(Cab s);
void atsReset(Cab s);

}  // namespace rv
