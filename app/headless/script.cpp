#include "script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "controls/key_names.h"
#include "dynamics/handles.h"
#include "platform/text_file.h"
#include "run/session.h"

namespace rv {
namespace {

bool oneHandle(const DrivingSession& s) {
  return s.st.veh.handleType == HandleType::OneHandle;
}

// Number of arguments each command takes; -1 for the rest of the line as one argument.
int argumentCount(const std::string& c) {
  if (c == "power+" || c == "power-" || c == "brake+" || c == "brake-" || c == "eb" ||
      c == "neutral") {
    return 0;
  }
  if (c == "reverser" || c == "key" || c == "keyup" || c == "char") return 1;
  if (c == "notch") return 2;
  if (c == "serial") return -1;
  return -2;
}

}  // namespace

bool parsePlainDecimal(const std::string& text, double& out) {
  size_t i = 0;
  auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i != text.size() || text.size() > 30) return false;
  out = std::strtod(text.c_str(), nullptr);
  return std::isfinite(out);
}

bool parseScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error) {
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const size_t first = raw.find_first_not_of(" \t");
    if (first == std::string::npos || raw[first] == '#') continue;
    std::istringstream words(raw);
    ScriptEvent e;
    e.line = lineNo;
    std::string time;
    words >> time >> e.command;
    if (!parsePlainDecimal(time, e.timeMs)) {
      error = "script line " + std::to_string(lineNo) + ": bad time \"" + excerpt(time, 40) +
              "\" (milliseconds: digits with an optional decimal point)";
      return false;
    }
    const int wanted = argumentCount(e.command);
    if (wanted == -2) {
      error = "script line " + std::to_string(lineNo) + ": unknown command \"" +
              excerpt(e.command, 40) + "\"";
      return false;
    }
    if (wanted == -1) {
      std::string rest;
      std::getline(words, rest);
      rest.erase(0, rest.find_first_not_of(" \t"));
      e.args.push_back(rest);
    } else {
      std::string w;
      while (words >> w) e.args.push_back(w);
      if (static_cast<int>(e.args.size()) != wanted) {
        error = "script line " + std::to_string(lineNo) + ": \"" + e.command + "\" takes " +
                std::to_string(wanted) + " argument(s)";
        return false;
      }
    }
    if (e.command == "reverser" && e.args[0] != "f" && e.args[0] != "n" && e.args[0] != "b") {
      error = "script line " + std::to_string(lineNo) + ": reverser takes f, n or b";
      return false;
    }
    if ((e.command == "key" || e.command == "keyup") && !parseKeyName(e.args[0])) {
      error = "script line " + std::to_string(lineNo) + ": unknown key \"" +
              excerpt(e.args[0], 40) + "\"";
      return false;
    }
    if (e.command == "char" && !parseCharName(e.args[0])) {
      error = "script line " + std::to_string(lineNo) + ": unknown character \"" +
              excerpt(e.args[0], 40) + "\"";
      return false;
    }
    if (e.command == "notch") {
      try {
        (void)std::stoi(e.args[0]);
        (void)std::stoi(e.args[1]);
      } catch (const std::exception&) {
        error = "script line " + std::to_string(lineNo) + ": notch takes two integers";
        return false;
      }
    }
    out.push_back(std::move(e));
  }
  // Events keep their file order among equal times.
  std::stable_sort(out.begin(), out.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.timeMs < b.timeMs; });
  return true;
}

bool applyScriptEvent(DrivingSession& s, const ScriptEvent& e, std::string& error) {
  const std::string& c = e.command;
  if (c == "power+") {
    oneHandle(s) ? powerStep(s) : powerUp(s);
  } else if (c == "power-") {
    oneHandle(s) ? brakeStep(s) : powerDown(s);
  } else if (c == "brake+") {
    oneHandle(s) ? brakeStep(s) : brakeApply(s);
  } else if (c == "brake-") {
    oneHandle(s) ? powerStep(s) : brakeRelease(s);
  } else if (c == "eb") {
    emergencyBrake(s, oneHandle(s));
  } else if (c == "neutral") {
    neutralAll(s);
  } else if (c == "reverser") {
    const std::string& p = e.args[0];
    setReverser(s, p == "f" ? 1 : p == "b" ? -1 : 0);
  } else if (c == "notch") {
    const int power = std::stoi(e.args[0]);
    const int brake = std::stoi(e.args[1]);
    if (brake > 0) {
      setBrakePosition(s, brake);
    } else {
      setPowerPosition(s, power);
    }
  } else if (c == "key") {
    pressKey(s, *parseKeyName(e.args[0]));
  } else if (c == "keyup") {
    releaseKey(s, *parseKeyName(e.args[0]));
  } else if (c == "char") {
    AsciiDown(s, *parseCharName(e.args[0]));
  } else {
    error = "script line " + std::to_string(e.line) + ": \"" + c +
            "\" events are not delivered yet; ignored";
    return false;
  }
  return true;
}

}  // namespace rv
