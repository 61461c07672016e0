#include "dynamics/brakes.h"

#include "run/session.h"
#include "sound/channels.h"

namespace rv {

void updateCompressor(DrivingSession& s) {
  auto& st = s.st;
  const auto& v = st.veh;
  Mixer& m = s.mixer();
  if (st.mrPressure < v.compressorStart && !st.compressorOn) {
    m.play(vehicleChannel(st, v.soundCpStart));
    m.loopPlay(vehicleChannel(st, v.soundCpLoop));
    st.compressorOn = 1;
  }
  if (st.compressorOn && st.mrPressure >= v.compressorStop) {
    m.play(vehicleChannel(st, v.soundCpEnd));
    m.stop(vehicleChannel(st, v.soundCpLoop));
    st.compressorOn = 0;
  }
  if (st.compressorOn) {
    if (v.engineType == 0) {
      st.mrPressure += st.engineRpmShown / 100.0 * 0.4;
    } else {
      st.mrPressure += 0.3;
    }
  }
}

void updateBrakeCommandGauge(DrivingSession& s) {
  auto& st = s.st;
  st.brakeCommandTarget =
      st.brakeNotch == -st.veh.brakeNotchCount ? 4.5 : -st.brakeNotch / 2.0;
  st.brakeCommandGauge += (st.brakeCommandTarget - st.brakeCommandGauge) / 2.0;
}

}  // namespace rv
