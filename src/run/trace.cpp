// The trace of a run: one CSV row of the driving state per tick, for tests and tools.
#include "run/trace.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "run/session.h"

namespace rv {
namespace {

std::string fixed(fixed4 v) {
  const int64_t raw = v.raw();
  const uint64_t mag = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%" PRIu64 ".%04" PRIu64, raw < 0 ? "-" : "", mag / 10000,
                mag % 10000);
  return buf;
}

std::string real(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

std::string num(long long v) {
  return std::to_string(v);
}

}  // namespace

std::string traceHeader() {
  return "time_ms,tickCount,clockTicks,speedKmh,positionCm,videoFrame,reverser,powerHandle,"
         "powerNotch,brakeHandle,brakeNotch,tractionForce,resistanceForce,brakeForce,bcTrailer,"
         "bcMotor,bpPressure,erPressure,mrPressure,sapPipePressure,elecBrakeCurrent,"
         "gradientPermil,signalSpeed,patternSpeed,atsEmergency,atsServiceMax,doorsOpen,"
         "currentStation,nextStation,remainingCm,doorsNotClosed,engineState,gearLever,engineRow,"
         "engineRpmShown,ammeterShown\n";
}

std::string traceRow(const DrivingSession& s, double timeMs) {
  const DrivingState& st = s.st;
  std::string r;
  r.reserve(400);
  auto add = [&](const std::string& v) {
    r += v;
    r += ',';
  };
  add(num(std::llround(timeMs)));
  add(num(st.tickCount));
  add(num(st.clockTicks));
  add(real(st.speedKmh));
  add(real(st.positionCm));
  add(num(st.videoFrame));
  add(num(st.reverser));
  add(num(st.powerHandle));
  add(num(st.powerNotch));
  add(num(st.brakeHandle));
  add(num(st.brakeNotch));
  add(fixed(st.tractionForce));
  add(fixed(st.resistanceForce));
  add(fixed(st.brakeForce));
  add(fixed(st.bcTrailer));
  add(fixed(st.bcMotor));
  add(real(st.bpPressure));
  add(fixed(st.erPressure));
  add(fixed(st.mrPressure));
  add(fixed(st.sapPipePressure));
  add(real(st.elecBrakeCurrent));
  add(fixed(st.gradientPermil));
  add(num(st.signalSpeed));
  add(num(st.patternSpeed));
  add(num(st.atsEmergency));
  add(num(st.atsServiceMax));
  add(num(st.doorsOpen));
  add(num(st.currentStation));
  add(num(st.nextStation));
  add(real(st.remainingCm));
  add(num(st.doorsNotClosed));
  add(num(st.engineState));
  add(num(st.gearLever));
  add(num(st.engineRow));
  add(real(st.engineRpmShown));
  r += num(st.ammeterShown);
  r += '\n';
  return r;
}

}  // namespace rv
