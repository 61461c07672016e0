// Route operation as the tick runs it: lineside data, signals, train protection, station stops
// and doors, lineside objects and the advice for the player.
#pragma once

#include <string>

namespace rv {

class DrivingSession;

void updateGradientAverage(DrivingSession& s);  // gradient averaged over the train length
void updateSlopeUnderHead(DrivingSession& s);   // gradient under the head and gradient post
void updateSignals(DrivingSession& s);          // aspects and the displayed signal
void updateTrafficSignals(DrivingSession& s);   // road traffic signals
void updateTrainProtection(DrivingSession& s);  // cab signalling, ATS bell and confirmation, patterns
void updateUpcomingLimits(DrivingSession& s);   // upcoming speed limits and the limit sign
void updateSpeedChecks(DrivingSession& s);      // point checks, check sections, maximum speed check
// Station texts, stop boards, arrival, doors, departure, next target, end of line. Returns false
// when the tick must end at once (doors opened at a station after which no stop follows).
bool updateStations(DrivingSession& s);
void updateVigilanceDevice(DrivingSession& s);
void updateStopApproachAlarm(DrivingSession& s);
void updateLinesideObjects(DrivingSession& s);  // animations, signs, timed events, crossings
void updateGuidanceTexts(DrivingSession& s);
void updateRollBackProtection(DrivingSession& s);
void updateTunnel(DrivingSession& s);
void updateDoorSideLamps(DrivingSession& s);
// Opens or closes the doors (the door key, the conductor and the automatic closing).
void Door_operate(DrivingSession& s);
// Ends the run: the idle loop fades the driving window out and closes it.
void BackClick(DrivingSession& s);
// The advice code for this tick: "" none, "0text" a text, "1file" a sound once, "2file" a loop.
std::string composeAdvice(DrivingSession& s);
// Train protection confirm ("space") and reset ("r"). Confirm returns false when refused.
bool atsConfirm(DrivingSession& s);
void atsReset(DrivingSession& s);

}  // namespace rv
