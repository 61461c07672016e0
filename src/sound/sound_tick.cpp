/*
 * Runs the sound steps of the tick. Each Cab wrapper hands the driving state to the brake, running
 * and resistor-step rules, and the lineside step calls its five rules in a fixed order. The ATS
 * warning works on the driving state alone.
 */
#include "sound/sound_tick.h"

#include "sound/callouts.h"
#include "sound/lineside_sounds.h"
#include "sound/running_sounds.h"
#include "state/channels.h"

namespace rv {

void updateBrakeSqueak(Cab s) {
  updateBrakeSqueal(s.st);
}

void updateBrakeSounds(Cab s) {
  updateBrakeAirSounds(s.st);
}

void updateRunningSounds(Cab s) {
  updateRunningBands(s.st);
  // Running bands are updated for every engine type. Only electric cars and diesel railcars add
  // layers, and any other type gets the bands alone.
  if (s.st.veh.engineType == EngineType::ElectricCar) {
    updateMotorLayers(s.st);
  } else if (s.st.veh.engineType == EngineType::DieselRailcar) {
    updateDieselLayers(s.st);
    updateIdleSounds(s.st);
    updateGearSounds(s.st);
  }
}

void playNotchStepSound(Cab s) {
  updateResistorStepSound(s.st);
}

void updateLinesideSounds(Cab s) {
  updateSoundAttenuation(s.st);
  updateEnvironmentSounds(s.st);
  updatePointSounds(s.st);
  updateAnnouncements(s.st);
  updateDopplerSounds(s.st);
}

void updateAtsWarningSound(DrivingState& st) {
  int ch = vehicleChannel(st, st.veh.soundAtsWarn);
  // Checking status first keeps a warning that is already sounding running, rather than starting
  // it again on every call.
  if (st.atsOn == 0 && st.options.optAts == 0 && st.powerHandle >= 2) {
    if (st.sound.status(ch) == 0) st.sound.loopPlay(ch);
  } else if (st.sound.status(ch) != 0) {
    st.sound.stop(ch);
  }
}

}  // namespace rv
