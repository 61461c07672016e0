// The trace of a run: one CSV row of the driving state per tick, for tests and tools.
#include "run/trace.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <variant>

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

// A text as one CSV field: quoted, with its quotes doubled.
std::string quoted(const std::string& text) {
  std::string q = "\"";
  for (char c : text) {
    q += c;
    if (c == '"') q += '"';
  }
  return q + "\"";
}

// A column: its name and the driving state's field it prints, or a function of the state (or of
// the session, for what the cab shows) for a value that is not a plain field.
using Computed = std::string (*)(const DrivingState&);
using Shown = std::string (*)(const DrivingSession&);
using Field = std::variant<int32_t DrivingState::*, flag DrivingState::*, extended DrivingState::*,
                           fixed4 DrivingState::*, Computed, Shown>;
struct Column {
  const char* name;
  Field field;
};

// The columns after time_ms, in their order. Columns are only ever added at the end.
const Column kColumns[] = {
    {"tickCount", &DrivingState::tickCount},
    {"clockTicks", &DrivingState::clockTicks},
    {"speedKmh", &DrivingState::speedKmh},
    {"positionCm", &DrivingState::positionCm},
    {"videoFrame", &DrivingState::videoFrame},
    {"reverser", &DrivingState::reverser},
    {"powerHandle", &DrivingState::powerHandle},
    {"powerNotch", &DrivingState::powerNotch},
    {"brakeHandle", &DrivingState::brakeHandle},
    {"brakeNotch", &DrivingState::brakeNotch},
    {"tractionForce", &DrivingState::tractionForce},
    {"resistanceForce", &DrivingState::resistanceForce},
    {"brakeForce", &DrivingState::brakeForce},
    {"bcTrailer", &DrivingState::bcTrailer},
    {"bcMotor", &DrivingState::bcMotor},
    {"bpPressure", &DrivingState::bpPressure},
    {"erPressure", &DrivingState::erPressure},
    {"mrPressure", &DrivingState::mrPressure},
    {"sapPipePressure", &DrivingState::sapPipePressure},
    {"elecBrakeCurrent", &DrivingState::elecBrakeCurrent},
    {"gradientPermil", &DrivingState::gradientPermil},
    {"signalSpeed", &DrivingState::signalSpeed},
    {"patternSpeed", &DrivingState::patternSpeed},
    {"atsEmergency", &DrivingState::atsEmergency},
    {"atsServiceMax", &DrivingState::atsServiceMax},
    {"doorsOpen", &DrivingState::doorsOpen},
    {"currentStation", &DrivingState::currentStation},
    {"nextStation", &DrivingState::nextStation},
    {"remainingCm", &DrivingState::remainingCm},
    {"doorsNotClosed", &DrivingState::doorsNotClosed},
    {"engineState", +[](const DrivingState& st) { return modeText(st.engineState); }},
    {"gearLever", &DrivingState::gearLever},
    {"engineRow", &DrivingState::engineRow},
    {"engineRpmShown", &DrivingState::engineRpmShown},
    {"ammeterShown", &DrivingState::ammeterShown},
    {"sapNotch", &DrivingState::sapNotch},
    {"elecBrakeNotch", &DrivingState::elecBrakeNotch},
    {"compressorOn", &DrivingState::compressorOn},
    {"loadedMass", &DrivingState::loadedMass},
    {"filmSpeedKmh", &DrivingState::filmSpeedKmh},
    {"inTunnel", &DrivingState::inTunnel},
    {"headGradient", &DrivingState::headGradient},
    {"signalInView", &DrivingState::signalInView},
    {"signalImageNow", [](const DrivingState& st) { return num(st.signalShown.picture()); }},
    {"signalAspect", &DrivingState::signalAspectInView},
    {"atsAlarm", &DrivingState::atsAlarm},
    {"atsChime", &DrivingState::atsChime},
    {"patternState", +[](const DrivingState& st) { return modeText(st.patternState); }},
    {"patternPosCm", &DrivingState::patternPosCm},
    {"patternP", &DrivingState::patternP},
    {"ebDeviceTicks", &DrivingState::ebDeviceTicks},
    {"ebDeviceEmergency", &DrivingState::ebDeviceEmergency},
    {"precedingTrainFrame", &DrivingState::precedingTrainFrame},
    {"limitSignSpeed", &DrivingState::limitSignSpeed},
    // The first upcoming limit: its speed and distance, empty when there is none.
    {"limit0Speed",
     [](const DrivingState& st) {
       const LimitSlot& s = st.limitSlots[0];
       return s.state == LimitSlot::Empty ? std::string() : num(s.speed);
     }},
    {"limit0RemainCm",
     [](const DrivingState& st) {
       const LimitSlot& s = st.limitSlots[0];
       return s.state == LimitSlot::Empty ? std::string() : num(s.remainCm);
     }},
    {"guidanceText", [](const DrivingState& st) { return quoted(st.statusTexts[kGuidanceText]); }},
    {"adviceCode", [](const DrivingState& st) { return quoted(st.lastAdviceCode); }},
    // What the call-out key would call: the sign shown (999 none, 900 the time sign) and the
    // crossing at the head of the queue (-1 none); the clips waiting; the route sounds' damping.
    {"signImageShown", &DrivingState::signImageShown},
    {"crossingShown", &DrivingState::crossingShown},
    {"calloutsWaiting",
     [](const DrivingState& st) {
       int n = 0;
       for (const CalloutClip& c : st.calloutQueue) n += c.filled() ? 1 : 0;
       return num(n);
     }},
    {"soundAttenuation", &DrivingState::soundAttenuation},
    // The protection's lamps that are lit, by their sections' names, separated by spaces.
    {"protectionLamps",
     [](const DrivingSession& s) {
       const auto& sp = s.st.sprites;
       const std::tuple<const char*, PanelLamp, int> lamps[] = {
           {"Ats1", PanelLamp::Ats1, sp.lampAts1},    {"Ats2", PanelLamp::Ats2, sp.lampAts2},
           {"Ats3", PanelLamp::Ats3, sp.lampAts3},    {"ATSP1", PanelLamp::Atsp1, sp.lampAtsp1},
           {"ATSP2", PanelLamp::Atsp2, sp.lampAtsp2}, {"EB", PanelLamp::EB, sp.lampEB}};
       std::string lit;
       // The lamps the vehicle has, as the rules light them.
       for (const auto& [name, lamp, id] : lamps) {
         if (!s.scene.sprite(id) || !s.st.display.lamp(lamp)) continue;
         if (!lit.empty()) lit += ' ';
         lit += name;
       }
       return lit;
     }},
};

std::string value(const DrivingSession& s, const Field& field) {
  struct Print {
    const DrivingSession& s;
    const DrivingState& st = s.st;
    std::string operator()(int32_t DrivingState::*m) const { return num(st.*m); }
    std::string operator()(flag DrivingState::*m) const { return num(st.*m); }
    std::string operator()(extended DrivingState::*m) const { return real(st.*m); }
    std::string operator()(fixed4 DrivingState::*m) const { return fixed(st.*m); }
    std::string operator()(Computed f) const { return f(st); }
    std::string operator()(Shown f) const { return f(s); }
  };
  return std::visit(Print{s}, field);
}

}  // namespace

std::string traceHeader() {
  std::string h = "time_ms";
  for (const Column& c : kColumns) {
    h += ',';
    h += c.name;
  }
  h += '\n';
  return h;
}

std::string traceRow(const DrivingSession& s, double timeMs) {
  std::string r;
  r.reserve(512);
  r += num(std::llround(timeMs));
  for (const Column& c : kColumns) {
    r += ',';
    r += value(s, c.field);
  }
  r += '\n';
  return r;
}

std::string protectionLogRows(const DrivingState& st, int64_t& written, double timeMs) {
  const auto& log = st.protectionLog;
  const int64_t fresh =
      std::min<int64_t>(st.protectionLogTotal - written, static_cast<int64_t>(log.size()));
  written = st.protectionLogTotal;
  std::string rows;
  const std::string stamp = num(std::llround(timeMs)) + ",";
  for (size_t i = log.size() - static_cast<size_t>(std::max<int64_t>(fresh, 0)); i < log.size();
       ++i) {
    const std::string& text = log[i].text;
    rows += stamp;
    if (text.find_first_of(",\"\n") == std::string::npos) {
      rows += text;
    } else {
      rows += '"';
      for (char c : text) {
        if (c == '"') rows += '"';
        rows += c;
      }
      rows += '"';
    }
    rows += '\n';
  }
  return rows;
}

}  // namespace rv
