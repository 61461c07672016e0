/*
 * Reads a headless run's script, one event a line (time in milliseconds, command, arguments), and
 * applies its events to a DrivingSession. parseScript checks every argument as it reads the line,
 * so applyScriptEvent can convert with std::stoi and dereference key, character and option lookups
 * without checks; both share argumentCount, parseRanged and the controller and option helpers. Bad
 * input stops parsing with the line number in the message. applyScriptEvent instead returns false
 * with a message for an event it cannot deliver.
 */
#include "script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>

#include "controls/key_names.h"
#include "controls/serial_controller.h"
#include "dynamics/handles.h"
#include "platform/memory/memory_controller.h"
#include "platform/text_file.h"
#include "run/saved_states.h"
#include "run/session.h"
#include "run/speed_profile.h"
#include "run/station_move.h"

namespace rv {
namespace {

bool oneHandle(const DrivingSession& s) {
  // The handle type picks between the single-handle step functions and the separate power and
  // brake ones.
  return s.st.veh.handleType == HandleType::OneHandle;
}

// Number of arguments each command takes; -1 for the rest of the line as one argument.
int argumentCount(const std::string& c) {
  if (c == "power+" || c == "power-" || c == "brake+" || c == "brake-" || c == "eb" ||
      c == "neutral" || c == "reload-speed-profile" || c == "freeze-speed") {
    return 0;
  }
  if (c == "reverser" || c == "key" || c == "keyup" || c == "char" || c == "move" || c == "save" ||
      c == "load" || c == "option") {
    return 1;
  }
  // window and serial take the rest of the line; window's text is split into words later.
  if (c == "window") return -1;
  if (c == "notch") return 2;
  if (c == "controller") return 3;
  if (c == "serial") return -1;
  // -2 marks a command the script does not know.
  return -2;
}

// A whole number within [min, max]: decimal with an optional minus sign, or (where `allowHex`
// says so) hexadecimal with 0x.
bool parseRanged(const std::string& text, long long min, long long max, long long& out,
                 bool allowHex = false) {
  // Longer text is rejected before strtoll; 20 characters are enough for any value of these
  // ranges.
  if (text.empty() || text.size() > 20) return false;
  const bool hex =
      allowHex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // A minus sign is taken only in decimal, and a plus sign never.
  size_t i = hex ? 2 : (text[0] == '-' ? 1 : 0);
  // Rejects a lone "-"; "0x" alone is not hexadecimal (it needs more than two characters) and
  // fails the digit test.
  if (i >= text.size()) return false;
  for (size_t k = i; k < text.size(); ++k) {
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(text[k]))
              : std::isdigit(static_cast<unsigned char>(text[k])))) {
      return false;
    }
  }
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
  // errno catches values beyond long long; min and max then bound the rest. Example: "0x8000" is
  // 32768, which is over 32767 and rejected for X.
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

// The menu's display options by their script names.
std::optional<DrivingSession::DisplayOption> displayOption(const std::string& name) {
  using O = DrivingSession::DisplayOption;
  if (name == "callouts") return O::Callouts;
  if (name == "advice") return O::Advice;
  if (name == "stoplines") return O::StopLines;
  if (name == "effects") return O::VisualEffects;
  if (name == "labels") return O::TextLabels;
  return std::nullopt;
}

}  // namespace

bool isWindowName(const std::string& name) {
  return name == "value" || name == "simple" || name == "settings" || name == "help" ||
         name == "overrun";
}

bool parseControllerArgs(const std::vector<std::string>& args, int32_t& x, int32_t& y,
                         uint32_t& buttons) {
  long long a = 0, b = 0, m = 0;
  if (args.size() != 3 || !parseRanged(args[0], -32768, 32767, a, true) ||
      !parseRanged(args[1], -32768, 32767, b, true) || !parseRanged(args[2], 0, 0xFFFF, m, true)) {
    return false;
  }
  x = static_cast<int32_t>(a);
  y = static_cast<int32_t>(b);
  buttons = static_cast<uint32_t>(m);
  return true;
}

bool parsePlainDecimal(const std::string& text, double& out) {
  // Accepts digits with an optional fraction: "12.5" passes, while ".5", "5.", "-1" and "1e3" do
  // not.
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
  // Also rejects trailing text and more than 30 characters.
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
    // Allows files with CRLF line ends.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const size_t first = raw.find_first_not_of(" \t");
    // Blank and comment lines are skipped but still counted, so messages give the file's line
    // numbers.
    if (first == std::string::npos || raw[first] == '#') continue;
    std::istringstream words(raw);
    ScriptEvent e;
    e.line = lineNo;
    std::string time;
    // A missing time reads as an empty string, which the time check rejects; a missing command is
    // empty and thus unknown.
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
      // Leading blanks are trimmed; trailing ones stay in the argument.
      rest.erase(0, rest.find_first_not_of(" \t"));
      e.args.push_back(rest);
    } else {
      std::string w;
      while (words >> w) e.args.push_back(w);
      // Too many or too few words are both rejected.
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
    // Positions, stations and slots are plain decimal numbers, as they are delivered.
    if (e.command == "notch") {
      long long p = 0, b = 0;
      // The 32-bit range keeps the later std::stoi calls from throwing where int has 32 bits.
      if (!parseRanged(e.args[0], INT32_MIN, INT32_MAX, p) ||
          !parseRanged(e.args[1], INT32_MIN, INT32_MAX, b)) {
        error = "script line " + std::to_string(lineNo) +
                ": notch takes two whole decimal numbers, not \"" + excerpt(e.args[0], 20) + " " +
                excerpt(e.args[1], 20) + "\"";
        return false;
      }
    }
    if (e.command == "move" || e.command == "save" || e.command == "load") {
      long long n = 0;
      const bool slot = e.command != "move";
      // Slots run from 1 to 3, stations from 0 to 500, decimal only.
      if (!parseRanged(e.args[0], slot ? 1 : 0, slot ? 3 : 500, n)) {
        error = "script line " + std::to_string(lineNo) + ": " + e.command +
                (slot ? " takes a slot from 1 to 3" : " takes a station number from 0 to 500") +
                " in decimal, not \"" + excerpt(e.args[0], 20) + "\"";
        return false;
      }
    }
    if (e.command == "window") {
      // The window's text becomes a name and an optional PNG file, replacing the single argument.
      std::istringstream words(e.args[0]);
      std::vector<std::string> parts;
      for (std::string w; words >> w;) parts.push_back(w);
      if (parts.empty() || parts.size() > 2 || !isWindowName(parts[0])) {
        error = "script line " + std::to_string(lineNo) +
                ": window takes a name (value, simple, settings, help, overrun) and optionally "
                "a PNG file";
        return false;
      }
      e.args = parts;
    }
    if (e.command == "option" && !displayOption(e.args[0])) {
      error = "script line " + std::to_string(lineNo) + ": unknown option \"" +
              excerpt(e.args[0], 40) + "\" (callouts, advice, stoplines, effects, labels)";
      return false;
    }
    if (e.command == "controller") {
      int32_t x = 0, y = 0;
      uint32_t buttons = 0;
      if (!parseControllerArgs(e.args, x, y, buttons)) {
        error = "script line " + std::to_string(lineNo) +
                ": controller takes X and Y from -32768 to 32767 and a button mask from 0 to "
                "65535";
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

bool applyScriptEvent(DrivingSession& s, const ScriptEvent& e, std::string& error,
                      MemoryController* controller) {
  const std::string& c = e.command;
  // The handle commands stand for the driver's hand on the handles: like a key or a controller
  // change, each one is driver activity for the vigilance device.
  static const std::set<std::string> kHandleCommands = {"power+", "power-",  "brake+",   "brake-",
                                                        "eb",     "neutral", "reverser", "notch"};
  // Any handle command resets the vigilance count, unless the device has already called an
  // emergency.
  if (kHandleCommands.count(c) && s.st.ebDeviceEmergency == 0) s.st.ebDeviceTicks = 0;
  if (c == "power+") {
    // On a single handle, power+ and brake- both call powerStep, and power- and brake+ both call
    // brakeStep.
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
    // f gives 1, b gives -1, n gives 0; parseScript allows no other letter.
    setReverser(s, p == "f" ? 1 : p == "b" ? -1 : 0);
  } else if (c == "notch") {
    const int power = std::stoi(e.args[0]);
    const int brake = std::stoi(e.args[1]);
    // A positive brake wins: "notch 3 2" sets brake 2 and ignores power 3. Otherwise the power
    // position is set, which may be 0.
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
    typeChar(s, *parseCharName(e.args[0]));
  } else if (c == "serial") {
    // As the master controller sends it: the message, then a carriage return.
    receiveSerial(s, e.args[0] + "\r");
  } else if (c == "move") {
    // The Move menu's item "Sta" + K.
    const int station = std::stoi(e.args[0]);
    bool offered = false;
    // The station must be among the Move menu's items for the current state; otherwise nothing
    // moves.
    for (const MoveMenuItem& item : moveMenuStations(s.st)) offered |= item.station == station;
    if (!offered) {
      error = "script line " + std::to_string(e.line) + ": station " + e.args[0] +
              " is not in the Move menu; ignored";
      return false;
    }
    moveToStation(s, station);
  } else if (c == "reload-speed-profile") {
    rereadSpeedProfile(s);  // the value display's "SU再読込"
  } else if (c == "option") {
    s.toggleDisplayOption(*displayOption(e.args[0]));  // the Display menu's item
  } else if (c == "freeze-speed") {
    s.toggleFreezeSpeed();  // the value display's button
  } else if (c == "save") {
    saveToSlot(s, std::stoi(e.args[0]));
  } else if (c == "load") {
    restoreFromSlot(s, std::stoi(e.args[0]));
  } else if (c == "controller") {
    if (!controller) {
      error = "script line " + std::to_string(e.line) +
              ": \"controller\" events need --controller-kind; ignored";
      return false;
    }
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    // Parsed again from the event's strings, which parseScript has already checked.
    if (!parseControllerArgs(e.args, x, y, buttons)) return false;
    controller->set(x, y, buttons);
  } else {
    // Reached, for example, by a window event in a run with no openWindow.
    error = "script line " + std::to_string(e.line) + ": \"" + c +
            "\" events are not delivered yet; ignored";
    return false;
  }
  return true;
}

}  // namespace rv
