/*
 * Checks the CSV trace. `traceHeader` names the columns and `traceRow` gives the session's values
 * at a time in ms. `protectionLogRows` turns the protection log lines added since its last call
 * into time-stamped rows, keeping its place in the caller's `written` counter. The local `fields`
 * splits a header or row so columns can be matched by name or position.
 */
#include "run/trace.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "session_fixture.h"

namespace rv::test {
namespace {

// Splits only the first line, at each comma, with no regard to quotes, which suits the header and
// the numeric rows compared here.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  // Every comma starts a field, so that an empty last field counts too.
  std::string f;
  for (char c : line.substr(0, line.find('\n'))) {
    if (c == ',') {
      out.push_back(f);
      f.clear();
    } else {
      f += c;
    }
  }
  out.push_back(f);
  return out;
}

TEST(Trace, EveryColumnHasItsValueUnderItsName) {
  SessionFixture f;
  f.st.speedKmh = 42.5;
  f.st.sapNotch = -3;
  f.st.elecBrakeNotch = -2;
  f.st.compressorOn = 1;
  f.st.loadedMass = 312.25;
  f.st.filmSpeedKmh = 60;
  f.st.inTunnel = 1;
  f.st.headGradient = -12.5;
  f.st.mrPressure = 780;
  f.st.patternState = PatternState::Brake;
  f.st.patternP = 19;
  f.st.patternPosCm = 100000;
  f.st.signalAspectInView = 0;
  f.st.atsAlarm = 1;
  f.st.ebDeviceTicks = 601;
  for (int* lamp : {&f.st.sprites.lampAts1, &f.st.sprites.lampAts2, &f.st.sprites.lampEB}) {
    *lamp = f.session.scene.addSprite(0, 0, 0, 0, 1, 1);
  }
  // Lit as the rules light them, for the lamps the vehicle has (no ATS-P lamps here).
  f.st.display.setLamp(PanelLamp::Ats2, true);
  f.st.display.setLamp(PanelLamp::EB, true);
  f.st.display.setLamp(PanelLamp::Atsp1, true);
  const auto names = fields(traceHeader());
  // The time 1200.4 ms is written as whole milliseconds, "1200".
  const auto values = fields(traceRow(f.session, 1200.4));
  ASSERT_EQ(names.size(), values.size());
  std::map<std::string, std::string> row;
  for (size_t i = 0; i < names.size(); ++i) {
    // A column name appearing twice would make `emplace` fail.
    EXPECT_TRUE(row.emplace(names[i], values[i]).second) << "column twice: " << names[i];
  }
  // The expected texts pin each column's format: some doubles carry six decimals, others four, and
  // `PatternState::Brake` is written as 2.
  const std::map<std::string, std::string> expected = {
      {"time_ms", "1200"},
      {"speedKmh", "42.500000"},
      {"sapNotch", "-3"},
      {"elecBrakeNotch", "-2"},
      {"compressorOn", "1"},
      {"loadedMass", "312.2500"},
      {"filmSpeedKmh", "60.000000"},
      {"inTunnel", "1"},
      {"headGradient", "-12.5000"},
      {"mrPressure", "780.0000"},
      {"patternState", "2"},
      {"patternP", "19"},
      {"patternPosCm", "100000.000000"},
      {"signalAspect", "0"},
      {"atsAlarm", "1"},
      {"ebDeviceTicks", "601"},
      {"signalInView", "999"},
      {"atsChime", "0"},
      {"protectionLamps", "Ats2 EB"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(row[name], value) << name;
}

TEST(Trace, TheFirstColumnsKeepTheirPlaces) {
  // Scripts and tools read columns by position too: new columns only ever go at the end.
  const auto names = fields(traceHeader());
  const char* first[] = {
      "time_ms",          "tickCount",      "clockTicks",      "speedKmh",     "positionCm",
      "videoFrame",       "reverser",       "powerHandle",     "powerNotch",   "brakeHandle",
      "brakeNotch",       "tractionForce",  "resistanceForce", "brakeForce",   "bcTrailer",
      "bcMotor",          "bpPressure",     "erPressure",      "mrPressure",   "sapPipePressure",
      "elecBrakeCurrent", "gradientPermil", "signalSpeed",     "patternSpeed", "atsEmergency",
      "atsServiceMax",    "doorsOpen",      "currentStation",  "nextStation",  "remainingCm"};
  // Only the first 30 positions are pinned; any later columns are free.
  ASSERT_GE(names.size(), std::size(first));
  for (size_t i = 0; i < std::size(first); ++i) EXPECT_EQ(names[i], first[i]) << i;
}

TEST(Trace, ProtectionLogRowsAreTheLinesWrittenSinceTheLastCall) {
  SessionFixture f;
  int64_t written = 0;
  // `written` is compared with `protectionLogTotal`; with an empty log, nothing is emitted.
  EXPECT_EQ(protectionLogRows(f.st, written, 100), "");
  auto add = [&](const std::string& text) {
    f.st.protectionLog.push_back({0, text});
    ++f.st.protectionLogTotal;
  };
  add("停止信号3まで21m");
  add("a, \"quoted\" line");
  // A field holding a comma or a quote is enclosed in quotes, with each inner quote doubled, as
  // CSV requires.
  EXPECT_EQ(protectionLogRows(f.st, written, 1200),
            "1200,停止信号3まで21m\n1200,\"a, \"\"quoted\"\" line\"\n");
  // No lines were added since the last call, so the result is empty.
  EXPECT_EQ(protectionLogRows(f.st, written, 1300), "");
  // More lines than the log keeps: the ones it still has.
  f.st.protectionLog.clear();
  // The total grows by 5000 while the log holds a single line, so only the lines still held are
  // emitted.
  f.st.protectionLogTotal += 5000;
  add("last");
  EXPECT_EQ(protectionLogRows(f.st, written, 1400), "1400,last\n");
}

}  // namespace
}  // namespace rv::test
