// Route operation as the tick runs it: lineside data, signals, train protection, station stops
// and doors, lineside objects and the advice for the player.
#pragma once

#include <string>

#include "state/cab.h"

namespace rv {

class RandomSource;
class UiPort;

void updateGradientAverage(Cab s);  // gradient averaged over the train length
// For a train just placed on the line: the gradient under every car from the "[Slope]" rows,
// as the averaging would have sampled it had the train run there, and its mean.
void fillGradientHistory(DrivingState& st);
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
// Lights "[Lamp_Ats2]" while a protection brake is in force, whatever demanded it.
void updateProtectionBrakeLamp(Cab s);
void updateTunnel(Cab s);
void updateDoorSideLamps(Cab s);
// Opens or closes the doors (the door key, the conductor and the automatic closing).
void operateDoors(Cab s);
// Once per displayed frame: the bar of the remaining distance beside the view (the last 30 m, or
// the train's length counted down from the mark the driver set) and the three stop lines drawn in
// perspective within the last 20 m.
void updateRemainingBar(DrivingState& st);
void updateStopLines(DrivingState& st);
// Ends the run: the idle loop fades the driving window out and closes it.
void leaveRun(Cab s);
// The advice code for this tick: "" none, "0text" a text, "1file" a sound once, "2file" a loop.
// It has no side effects.
struct AdviceInputs {
  const DrivingState& st;
  bool atsChimePlaying = false;  // the protection's confirmation chime is sounding
};
std::string composeAdvice(const AdviceInputs& in);
std::string composeAdvice(Cab s);
// Whether an upcoming limit or check is active and the train is within its braking distance.
bool withinBrakingDistance(const LimitSlot& slot);
// Shows picture `picture` of the route's animation list on the animation sprite (hidden when the
// list has no such picture).
void showAnimationPicture(DrivingState& st, int picture);
// The driver's time call-out: every "[Time]" row the train is in asks for its call-out (mode 0
// only).
void checkTimetable(Cab s, int mode);
// Train protection confirm ("space") and reset ("r"). Confirm returns false when refused.
bool atsConfirm(Cab s);
void atsReset(Cab s);

// The section's maximum speed and its text, from the station the train has passed last.
void updateSectionMaxSpeed(DrivingState& st);
// Counts the ticks the doors take to close.
void countDoorClosingTicks(DrivingState& st);
// The doors are closed once their sounds have ended: the pilot lamp lights, the departure
// signal sounds and the station counts as passed.
void detectDoorsClosed(Cab s);
// The stop request lamp lights after the announcement's wait.
void updateStopRequestLamp(DrivingState& st);
// Doors open above 5 km/h close; at an end of the line the emergency brake holds the train and
// the driver is told once.
void closeDoorsWhenMoving(Cab s, UiPort& ui);
// The overrun dialog is offered once per overrun.
void offerOverrun(DrivingState& st, UiPort& ui);
// The speed-limit sign blinks while it asks to.
void blinkLimitSign(DrivingState& st);
// The [Others] lamps, the engine's stall check and start/stop sequence, the roll-back protection
// and the protection brake lamp.
void updateOtherLamps(Cab s);
// The advice: a text, or a sound played once or looping.
void applyAdvice(Cab s);

}  // namespace rv
