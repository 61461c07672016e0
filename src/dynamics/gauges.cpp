#include "dynamics/gauges.h"

#include <cmath>
#include <cstdlib>

namespace rv {
namespace {

int needleAngle(const Meter& m, double value) {
  return Round((value * m.one + m.zero) * kDegreesToAngle);
}

int gaugeBar(const Meter& m, double value) {
  return m.zero - RoundHalfAway(value * m.one);
}

}  // namespace

void updateGauges(DrivingState& st) {
  const auto& v = st.veh;
  auto& n = st.display.needles;

  // The ammeter: with sign 1 it shows the magnitude; with sign 2 the needle stands at `zero`,
  // already in the needle's angle unit.
  if (v.needleI.sign == 2) {
    n.amps = v.needleI.zero;
  } else {
    double i = st.ammeterShown;
    n.amps = needleAngle(v.needleI, v.needleI.sign == 1 ? std::fabs(i) : i);
  }
  n.volt = needleAngle(v.needleV, st.lineVoltageShown);
  n.brake = needleAngle(v.needleBrake, st.brakeCommandGauge);

  // The BC needle is smoothed over the last ten frames.
  const bool mcKnown = v.mcValue == BcGaugeCar::Trailer || v.mcValue == BcGaugeCar::Motor;
  const double bc = v.mcValue == BcGaugeCar::Motor ? double(st.bcMotor) : double(st.bcTrailer);
  if (mcKnown) {
    for (size_t k = 0; k + 1 < st.bcHistory.size(); ++k) st.bcHistory[k] = st.bcHistory[k + 1];
    st.bcHistory.back() = RoundHalfAway((v.needleBC.one * bc + v.needleBC.zero) * kDegreesToAngle);
  }
  double sum = 0;
  for (int32_t a : st.bcHistory) sum += a;
  n.bc = Round(sum / st.bcHistory.size());

  n.bp = needleAngle(v.needleBP, st.bpPressure);
  n.mr = needleAngle(v.needleMR, st.mrPressure + st.hornNeedleDip);
  n.sap = needleAngle(v.needleSAP, st.sapPipePressure);
  n.er = needleAngle(v.needleER, st.erPressure);

  // The speedometer stops at 160 km/h and ignores a slow backwards roll.
  const double speed = std::fabs(st.speedKmh);
  if (speed < 160 && !(st.speedKmh < 0 && speed < 1)) {
    const Meter& m = v.needleSpeed;
    double degrees;
    if (m.c == 0) {
      degrees = speed * m.one + m.zero;
    } else if (speed < 10) {
      degrees = speed * m.c + m.zero;
    } else {
      degrees = speed * m.one + m.zero - (m.one - m.c) * 10;
    }
    n.speed = Round(degrees * kDegreesToAngle);
  }

  // Linear gauges: the bar position; the panel shift adds the cab pitch.
  st.barYIp = gaugeBar(v.needleIpL, st.ammeterShown);
  st.barYIb = gaugeBar(v.needleIbL, st.ammeterShown);
  if (st.driveState == 1 || st.driveState == 2) {
    st.display.ammeterBrakeBar = st.driveState == 1;
    st.display.ammeterPowerBar = st.driveState == 2;
  }
  if (mcKnown) st.barYBC = gaugeBar(v.needleBCL, bc);
  st.barYMR = gaugeBar(v.needleMRL, st.mrPressure);
  if (!st.gaugeBarsSet && !mcKnown) st.barYBC = v.needleBCL.Top;
  st.gaugeBarsSet = 1;

  // The digital speed shows whole km/h up to 199.
  ShownPattern& digital = st.display.digitalSpeed;
  digital.shown = true;
  const int rounded = RoundHalfAway(st.speedKmh);
  if (rounded < 200) digital.pattern = saturateToInt32(std::abs(int64_t{rounded}));
}

}  // namespace rv
