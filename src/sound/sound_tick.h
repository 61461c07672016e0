// Sounds as the tick runs them: brake and running sounds, lineside sounds and the call-outs.
#pragma once

namespace rv {

class DrivingSession;

void updateBrakeSqueak(DrivingSession& s);
void updateBrakeSounds(DrivingSession& s);     // brake, emergency-brake and brake-apply sounds
void updateLinesideSounds(DrivingSession& s);  // attenuation, route sounds, points, announcements
void updateRunningSounds(DrivingSession& s);   // rail noise, motor and engine layers
void playNotchStepSound(DrivingSession& s);    // the resistor-step sound
// The call-out queue.
void kanko_queue_play(DrivingSession& s);
void queueCallout(DrivingSession& s, int clip);
void raiseStationCalloutEvent(DrivingSession& s, int event);
void driverCallout(DrivingSession& s);  // the Enter key

}  // namespace rv
