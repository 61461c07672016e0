#include "sound/sound_tick.h"

#include "sound/callouts.h"
#include "sound/lineside_sounds.h"
#include "sound/running_sounds.h"

namespace rv {

void updateBrakeSqueak(Cab s) {
  updateBrakeSqueal(s.st, s.mixer);
}

void updateBrakeSounds(Cab s) {
  updateBrakeAirSounds(s.st, s.mixer);
}

void updateRunningSounds(Cab s) {
  updateRunningBands(s.st, s.mixer);
  if (s.st.veh.engineType == EngineType::ElectricCar) {
    updateMotorLayers(s.st, s.mixer);
  } else if (s.st.veh.engineType == EngineType::DieselRailcar) {
    updateDieselLayers(s.st, s.mixer);
    updateIdleSounds(s.st, s.mixer);
    updateGearSounds(s.st, s.mixer);
  }
}

void playNotchStepSound(Cab s) {
  updateResistorStepSound(s.st, s.mixer);
}

void updateLinesideSounds(Cab s) {
  updateSoundAttenuation(s.st);
  updateEnvironmentSounds(s.st, s.mixer);
  updatePointSounds(s.st, s.mixer);
  updateAnnouncements(s.st, s.mixer);
  updateDopplerSounds(s.st, s.mixer);
}

}  // namespace rv
