// The sounds that follow the train's own state: brake squeal, brake-valve air, running noise in
// speed bands, motor layers of electric cars, engine, idle and gear sounds of diesel cars, and the
// resistor-step sound. Each rule reads what the dynamics left and turns it into play, stop,
// volume and rate commands; the tick runs them at their places once per 100 ms.
//
// Sound numbers from the vehicle file are checked where they are used: one outside the sound
// list addresses no channel, and every command to it is dropped.
#pragma once

#include "state/driving_state.h"

namespace rv {

// Volume laws, in hundredths of a decibel. A level p on the 0-100 scale:
// Round(2000 x log10(p / 100)); a product of three such levels: Round(1660 x log10(product /
// 1 000 000)). A level (or product) of 0 or less, or one that is not finite, is silent (-10000).
int levelToVolume(extended percent);
int layerVolume(extended product);

void updateBrakeSqueal(DrivingState& st);        // step 6
void updateBrakeAirSounds(DrivingState& st);     // step 11
void updateRunningBands(DrivingState& st);       // step 26
void updateMotorLayers(DrivingState& st);        // step 26, electric cars
void updateDieselLayers(DrivingState& st);       // step 26, diesel cars
void updateIdleSounds(DrivingState& st);         // step 26, diesel cars
void updateGearSounds(DrivingState& st);         // step 26, diesel cars
void updateResistorStepSound(DrivingState& st);  // step 33

}  // namespace rv
