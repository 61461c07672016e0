/*
 * Turns the driving state into what the cab panel shows: needle angles, linear-gauge bars, lamps,
 * speed and distance texts and the clock. Needles map a value to degrees as value × one + zero and
 * convert to the 1023-step angle unit; bars count down from the meter's zero. smoothGauges moves
 * the shown line voltage and brake-command gauge towards their targets, and updateGauges reads
 * those shown values.
 */
#include "dynamics/gauges.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dynamics/brakes.h"
#include "dynamics/motion.h"

namespace rv {
namespace {

// Zero 30, one 2 and value 50 give 130°, i.e. 130 × 1023 / 360 ≈ 369.4, rounded to 369.
int needleAngle(const Meter& m, double value) {
  return Round((value * m.one + m.zero) * kDegreesToAngle);
}

// Zero 200, one 1.5 and value 5 give 200 − 8 = 192, the 7.5 rounding away from zero.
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
  // With no known car the history stays frozen and the needle keeps its average.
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
  // At 160 km/h and above, or rolling back under 1 km/h, the needle stays where it was.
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
  // In other drive states both ammeter bar lamps keep their last state.
  if (st.driveState == DriveState::ElectricBraking || st.driveState == DriveState::Powering) {
    st.display.ammeterBrakeBar = st.driveState == DriveState::ElectricBraking;
    st.display.ammeterPowerBar = st.driveState == DriveState::Powering;
  }
  if (mcKnown) st.barYBC = gaugeBar(v.needleBCL, bc);
  st.barYMR = gaugeBar(v.needleMRL, st.mrPressure);
  // With no known car the BC bar is parked at the top on the first call only.
  if (!st.gaugeBarsSet && !mcKnown) st.barYBC = v.needleBCL.Top;
  st.gaugeBarsSet = 1;

  // The digital speed shows whole km/h up to 199.
  ShownPattern& digital = st.display.digitalSpeed;
  digital.shown = true;
  const int rounded = RoundHalfAway(st.speedKmh);
  // From 200 km/h the last pattern stays.
  if (rounded < 200) digital.pattern = saturateToInt32(std::abs(int64_t{rounded}));
}

namespace {

std::string format1(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string twoDigits(int v) {
  std::string s = std::to_string(v);
  return s.size() == 1 ? "0" + s : s;
}

}  // namespace

void updateSpeedTexts(DrivingState& st) {
  st.text(kSpeedText) = format1("%5.1f", st.speedKmh) + " km/h";
  double r = std::fabs(st.remainingCm);
  // Metres with precision by distance: whole metres beyond 10 m, two decimals up to 5 m, one
  // decimal between; 750 cm gives "  7.5 m".
  const char* fmt = r > 1000 ? "%5.0f" : r <= 500 ? "%5.2f" : "%5.1f";
  st.text(kRemainingText) = format1(fmt, st.remainingCm / 100.0) + " m";
}

void updatePanelLamps(DrivingState& st) {
  auto& d = st.display;
  d.setLamp(PanelLamp::Power, st.driveState == DriveState::Powering);
  d.setLamp(PanelLamp::Gen, st.driveState == DriveState::ElectricBraking);
  // The electric-brake lamp changes only while the doors allow traction.
  if (doorsAllowTraction(st)) {
    d.setLamp(PanelLamp::Ele,
              st.powerNotch >= 1 || (serviceBrakeApplied(st) && st.elecBrakeCurrent > 0));
  }
  // The resistor-step lamp: the current row is neither the first nor the last, and its current
  // differs from the next row's.
  const auto& rows = st.veh.currentCurveP;
  bool fin = false;
  if (st.currentPRow > 0 && st.currentPRow < rows.count() - 1) {
    fin = rows[st.currentPRow].coeffK != rows[st.currentPRow + 1].coeffK;
  }
  d.setLamp(PanelLamp::Fin, fin);
  d.setLamp(PanelLamp::Air, serviceBrakeApplied(st));
  d.setLamp(PanelLamp::Const, st.constSpeedActive == 1);
}

void showClock(DrivingState& st, int32_t clockTicks) {
  // 30 ticks per second, 108000 per hour: 1234567 gives hour 11, 1552 s into it, minute 25 and
  // second 52, shown as 11:25:52.
  int h = clockTicks / 108000;
  int s = clockTicks / 30 - 3600 * h;
  int m = s / 60;
  int seconds = s - 60 * m;
  if (seconds == st.lastClockSeconds) return;
  st.lastClockSeconds = seconds;
  st.text(kClockText) = twoDigits(h) + ":" + twoDigits(m) + ":" + twoDigits(seconds);
  const auto& g = st.veh.clockGeometry;
  if (g[0] > 0 && g[1] > 0) {
    const int r = g[2];
    // Hand ends around (25, 25): 0° points up and angles run clockwise; the hour hand is 0.6 of
    // the radius, and the hour and minute hands creep with the minutes and seconds.
    auto end = [](double degrees, double length, int& x, int& y) {
      double t = degrees * M_PI / 180.0;
      x = saturateToInt32(25 + int64_t{Round(std::sin(t) * length)});
      y = saturateToInt32(25 - int64_t{Round(std::cos(t) * length)});
    };
    auto& hands = st.clockHands;
    end(m * 0.5 + h * 30, RoundHalfAway(0.6 * r), hands.hourX, hands.hourY);
    end(seconds * 0.1 + m * 6, r, hands.minuteX, hands.minuteY);
    end(seconds * 6, r, hands.secondX, hands.secondY);
    ++hands.version;
  }
}

void smoothGauges(DrivingState& st) {
  // The shown voltage moves 250 per call towards the line voltage.
  if (st.lineVoltageShown != st.lineVoltage) {
    if (st.lineVoltageShown > st.lineVoltage) st.lineVoltageShown -= 250;
    if (st.lineVoltageShown < st.lineVoltage) st.lineVoltageShown += 250;
  }
  updateBrakeCommandGauge(st);
}

}  // namespace rv
