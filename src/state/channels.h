// The channel layout of the mixer: vehicle sounds first, then route sounds, motor layers,
// gear-change sounds, and the call-out and event channels. Sound numbers from the data files are
// checked here: a number outside its list, or a channel beyond the mixer's 320, means "no sound"
// (channel -1, which the mixer ignores).
#pragma once

#include "state/driving_state.h"

namespace rv {

constexpr int kMixerChannels = 320;  // the mixer's channel count

// The channel itself when the mixer has it, else -1.
inline int mixerChannel(int channel) {
  return channel >= 0 && channel < kMixerChannels ? channel : -1;
}

inline int vehicleChannel(const DrivingState& st, int sound) {
  return sound >= 0 && sound < st.veh.driveSoundCount() ? sound : -1;
}
inline int routeChannel(const DrivingState& st, int sound) {
  return sound >= 0 && sound < st.route.routeSoundCount()
             ? mixerChannel(st.veh.driveSoundCount() + sound)
             : -1;
}
inline int channelBase(const DrivingState& st) {
  return st.veh.driveSoundCount() + st.route.routeSoundCount() + st.veh.motorSoundCount() +
         st.veh.gearChangeSoundCount();
}
inline int motorChannel(const DrivingState& st, int layer) {
  return layer >= 0 && layer < st.veh.motorSoundCount()
             ? mixerChannel(st.veh.driveSoundCount() + st.route.routeSoundCount() + layer)
             : -1;
}
inline int gearChannel(const DrivingState& st, int gear) {
  return gear >= 0 && gear < st.veh.gearChangeSoundCount()
             ? mixerChannel(st.veh.driveSoundCount() + st.route.routeSoundCount() +
                            st.veh.motorSoundCount() + gear)
             : -1;
}
inline int calloutChannel(const DrivingState& st) {
  return mixerChannel(channelBase(st) + 1);
}
inline int eventChannel(const DrivingState& st) {
  return mixerChannel(channelBase(st) + 2);
}

}  // namespace rv
