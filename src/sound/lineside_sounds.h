// The sounds the route places along the line: ambient sounds of stretches of the video ("[Sound]",
// damped by "[Atten]"), the clatter of points ("[Switch]" with the vehicle's "[SwitchSound]"),
// announcements at distances from stations ("[Announce]") and sources passed with a Doppler shift
// ("[Doppler]"). Each rule runs once per tick, in this order.
#pragma once

#include "state/driving_state.h"

namespace rv {

// The damping of the speed-dependent route sounds: the last "[Atten]" row around the frame.
void updateSoundAttenuation(DrivingState& st);
// The "[Sound]" rows: pass triggers, rows played once, looping rows with their fades.
void updateEnvironmentSounds(DrivingState& st);
// The "[Switch]" rows within 10 frames: the vehicle's points sound for the switch's kind.
void updatePointSounds(DrivingState& st);
// The signal-stop announcement and the "[Announce]" rows.
void updateAnnouncements(DrivingState& st);
// The "[Doppler]" sources within their radius.
void updateDopplerSounds(DrivingState& st);

// Hundredths of a decibel for a level given as a factor of full: scale x log10(factor), held to
// -10000 ... 0; a factor of 0 or less, or one that is not a number, is silent.
int logVolume(double scale, double factor);
// The pitch of a Doppler source 300 cm beside the track, heard from a train at speedKmh, the
// source `aheadCm` ahead of the train (negative once passed); 1 when it is abreast.
double dopplerRate(double aheadCm, double speedKmh);

}  // namespace rv
