/*
 * Writes and reads a line-based text recording of a drive, and replays its input events into a
 * DrivingSession. DriveRecorder writes a magic and version line, NAME VALUE header lines and
 * "begin", then one line per event as PASSES COMMAND ARGUMENTS, where PASSES counts the Pass
 * events written before it. parseDriveRecording reads the same layout back, checking each argument
 * against the letters kForms gives the event's kind, and puts the machine's answers (ended sounds,
 * pad, store read and write) in a list apart from the other events. Text arguments are
 * percent-escaped so each one stays a single word.
 */
#include "run/drive_recording.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "controls/game_controller.h"
#include "controls/key_names.h"
#include "controls/keyboard.h"
#include "controls/serial_controller.h"
#include "dynamics/engine.h"
#include "platform/text_file.h"
#include "route/route_tick.h"
#include "run/saved_states.h"
#include "run/session.h"
#include "run/speed_profile.h"
#include "run/station_move.h"
#include "run/train_settings.h"

namespace rv {
namespace {

using K = DriveEvent::Kind;

// The arguments each event takes, in order: m a time in ms, n a whole number, c a count (the
// machine's answers), k a key, b a flag 0/1, t a text, w up/down, o an option name, h a character
// code, p the pad's state, s a store answer, e ok/fail and a text.
struct EventForm {
  K kind;
  const char* name;
  // Letters in order from the table above; an 'r' is only recognised as the last letter, since its
  // text takes the rest of the line.
  const char* args;
};
// The letters fix both how driveEventText writes an event and how readArguments reads it back.
// formOf and formNamed search it from the top, so the first match wins.
constexpr EventForm kForms[] = {
    {K::Pass, "pass", "m"},
    {K::Tick, "tick", "m"},
    {K::PausedTick, "paused-tick", "m"},
    {K::Deliver, "deliver", "m"},
    {K::KeyDown, "keydown", "kbhb"},
    {K::KeyUp, "keyup", "kb"},
    {K::Wheel, "wheel", "w"},
    {K::Serial, "serial", "t"},
    {K::Move, "move", "n"},
    {K::OverrunRetry, "overrun-retry", ""},
    {K::Save, "save", "n"},
    {K::Load, "load", "n"},
    {K::Option, "option", "o"},
    {K::Pause, "pause", ""},
    {K::ControllerKind, "controller-kind", "n"},
    {K::ControllerCaption, "controller-caption", ""},
    {K::Back, "back", ""},
    {K::Close, "close", ""},
    {K::Resume, "resume", "m"},
    {K::Redecode, "redecode", ""},
    {K::ReloadSpeedProfile, "reload-speed-profile", ""},
    {K::Jump, "jump", "n"},
    {K::FreezeSpeed, "freeze-speed", ""},
    {K::StopChannel, "stop-channel", "n"},
    {K::Post, "post", "h"},
    {K::Ats, "ats", "n"},
    {K::EngineStart, "engine-start", ""},
    {K::EngineStarted, "engine-started", ""},
    {K::EngineStop, "engine-stop", ""},
    {K::Box, "box", "n"},
    {K::BoxEnd, "box-end", ""},
    {K::Script, "script", "mr"},
    {K::AutoDrive, "autodrive", "tm"},
    {K::SoundsEnded, "ended", "ct"},
    {K::Pad, "pad", "cp"},
    {K::StoreRead, "store-read", "cs"},
    {K::StoreWrite, "store-write", "ce"},
};

// Returns null for a kind not in the table; driveEventText then writes "?".
const EventForm* formOf(K kind) {
  for (const EventForm& f : kForms) {
    if (f.kind == kind) return &f;
  }
  return nullptr;
}

// Null for an unknown name, which parseDriveRecording reports as an unknown event.
const EventForm* formNamed(const std::string& name) {
  for (const EventForm& f : kForms) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

// Index i matches the options array in performDriveInput's Option case, and readArguments accepts
// only these words.
constexpr const char* kOptionNames[] = {"callouts", "advice", "stoplines", "effects", "labels"};

// The shortest text that reads back as exactly this number.
std::string exactNumber(double v) {
  // Without a precision, to_chars writes the shortest round-trip form, e.g. 20.0 becomes "20"; a
  // failed conversion gives "0".
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

bool parseWhole(const std::string& t, long long min, long long max, long long& out) {
  // Only an optional leading minus and digits pass, so "+5", " 5", "" and "-" are refused before
  // strtoll. Overflow shows in errno, and the range check then refuses e.g. "256" when max is 255.
  if (t.empty() || t.size() > 20) return false;
  size_t i = t[0] == '-' ? 1 : 0;
  if (i == t.size()) return false;
  for (size_t k = i; k < t.size(); ++k) {
    if (t[k] < '0' || t[k] > '9') return false;
  }
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

// A time as the recorder writes it: a finite number, not negative, within ten days and more.
bool parseMs(const std::string& t, double& out) {
  if (t.empty() || t.size() > 40) return false;
  // The character filter keeps out "inf", "nan", hex and spaces that strtod would otherwise
  // accept. Overflow such as "1e400" becomes infinity and fails the finite check, a lone "e"
  // leaves end at the start and fails, and the value must lie in 0 … 1e12.
  for (char c : t) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) {
      return false;
    }
  }
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v) || v < 0 || v > 1e12) return false;
  out = v;
  return true;
}

}  // namespace

std::string escapeRecordingText(const std::string& text, bool keepSpaces) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // Control bytes, '%', 0x7F and, unless keepSpaces, the space become %XX in upper-case hex, so
    // "a b" gives "a%20b" and "50%" gives "50%25". Bytes from 0x80 up pass as they are. keepSpaces
    // is for texts that run to the end of the line.
    if (c < 0x20 || (c == 0x20 && !keepSpaces) || c == '%' || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  // An empty text is one word all the same.
  return out.empty() ? "%" : out;
}

std::optional<std::string> unescapeRecordingText(const std::string& text) {
  // A lone "%" is the empty text written by escapeRecordingText. Any other '%' needs two hex
  // digits of either case after it, else the result is nullopt: "a%20b" gives "a b", "a%2" and
  // "%%" fail.
  if (text == "%") return std::string();
  std::string out;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::string driveEventText(const DriveEvent& e) {
  // Writes the name and then each argument, in the order of its letters, each after one space. For
  // example, a KeyDown with shift, no repeat and ch 65 gives "keydown <key> 1 65 0".
  const EventForm* form = formOf(e.kind);
  if (!form) return "?";
  std::string out = form->name;
  for (const char* a = form->args; *a; ++a) {
    out += ' ';
    switch (*a) {
      case 'm':
        out += exactNumber(e.ms);
        break;
      case 'n':
        out += std::to_string(e.number);
        break;
      case 'c':
        out += std::to_string(e.count);
        break;
      case 'k':
        out += keyIdName(static_cast<Key>(e.key));
        break;
      case 'b':
        // The first flag is the shift key, a second one the key's auto-repeat.
        out += a == form->args + 1 ? (e.shift ? "1" : "0") : (e.repeat ? "1" : "0");
        break;
      case 'h':
        out += std::to_string(e.ch);
        break;
      case 'w':
        // Any positive number is "up" and the rest "down", so reading back yields 1 or -1.
        out += e.number > 0 ? "up" : "down";
        break;
      case 'o':
      case 't':
        out += escapeRecordingText(e.text);
        break;
      case 'r':
        out += escapeRecordingText(e.text, true);
        break;
      case 'p':
        // One letter writes four words, which readArguments takes with three extra reads.
        out += std::to_string(e.x) + ' ' + std::to_string(e.y) + ' ' + std::to_string(e.buttons) +
               ' ' + (e.attached ? "1" : "0");
        break;
      case 's':
        out += escapeRecordingText(e.text) + ' ' + escapeRecordingText(e.text2) + ' ';
        // number 1 writes ch as an int and 2 writes text3; any other number is written as none.
        out += e.number == 1   ? "int " + std::to_string(e.ch)
               : e.number == 2 ? "text " + escapeRecordingText(e.text3)
                               : std::string("none");
        break;
      case 'e':
        // Any non-zero number is written as ok.
        out += std::string(e.number ? "ok" : "fail") + ' ' + escapeRecordingText(e.text);
        break;
    }
  }
  return out;
}

namespace {

// Reads the arguments of one event from `words` (after its name); false with the reason.
bool readArguments(const EventForm& form, const std::vector<std::string>& words, DriveEvent& e,
                   std::string& why) {
  // w indexes the next unread word. next() fails once the words run out, which the loop reports as
  // a missing argument, and the 'p', 's' and 'e' cases take their extra words through it.
  size_t w = 0;
  auto next = [&](std::string& out) {
    if (w >= words.size()) return false;
    out = words[w++];
    return true;
  };
  for (const char* a = form.args; *a; ++a) {
    std::string word;
    if (!next(word)) {
      why = std::string("\"") + form.name + "\" lacks an argument";
      return false;
    }
    long long v = 0;
    switch (*a) {
      case 'm':
        if (!parseMs(word, e.ms)) {
          why = "bad time \"" + excerpt(word, 40) + "\"";
          return false;
        }
        break;
      case 'n':
        // A whole number must fit in int32, because e.number is 32-bit.
        if (!parseWhole(word, INT32_MIN, INT32_MAX, v)) {
          why = "bad number \"" + excerpt(word, 40) + "\"";
          return false;
        }
        e.number = static_cast<int32_t>(v);
        break;
      case 'c':
        // A count is any non-negative int64.
        if (!parseWhole(word, 0, INT64_MAX, v)) {
          why = "bad count \"" + excerpt(word, 40) + "\"";
          return false;
        }
        e.count = v;
        break;
      case 'k': {
        const auto key = keyFromIdName(word);
        if (!key) {
          why = "unknown key \"" + excerpt(word, 40) + "\"";
          return false;
        }
        e.key = static_cast<int>(*key);
        break;
      }
      case 'b':
        if (word != "0" && word != "1") {
          why = "a flag is 0 or 1, not \"" + excerpt(word, 40) + "\"";
          return false;
        }
        // Position 1 is the shift flag, as the writer puts it; a later 'b' is the repeat flag.
        if (a == form.args + 1) {
          e.shift = word == "1";
        } else {
          e.repeat = word == "1";
        }
        break;
      case 'h':
        if (!parseWhole(word, 0, 255, v)) {
          why = "a character code is 0 ... 255, not \"" + excerpt(word, 40) + "\"";
          return false;
        }
        e.ch = static_cast<int32_t>(v);
        break;
      case 'w':
        if (word != "up" && word != "down") {
          why = "the wheel turns up or down, not \"" + excerpt(word, 40) + "\"";
          return false;
        }
        e.number = word == "up" ? 1 : -1;
        break;
      case 'o': {
        bool known = false;
        // Only names in kOptionNames pass; the word is stored as it is, without unescaping.
        for (const char* o : kOptionNames) known |= word == o;
        if (!known) {
          why = "unknown option \"" + excerpt(word, 40) + "\"";
          return false;
        }
        e.text = word;
        break;
      }
      case 't': {
        const auto text = unescapeRecordingText(word);
        if (!text) {
          why = "a broken %XX in \"" + excerpt(word, 40) + "\"";
          return false;
        }
        e.text = *text;
        break;
      }
      case 'p': {
        long long x = 0, y = 0, b = 0, at = 0;
        std::string wy, wb, wa;
        // X and Y must fit in 16-bit signed range and the buttons in 16 bits (the recorder masks
        // them to that), and ATTACHED must be 0 or 1.
        if (!parseWhole(word, -32768, 32767, x) || !next(wy) || !parseWhole(wy, -32768, 32767, y) ||
            !next(wb) || !parseWhole(wb, 0, 0xFFFF, b) || !next(wa) || !parseWhole(wa, 0, 1, at)) {
          why = "the pad's state is X Y BUTTONS ATTACHED";
          return false;
        }
        e.x = static_cast<int32_t>(x);
        e.y = static_cast<int32_t>(y);
        e.buttons = static_cast<uint32_t>(b);
        e.attached = at == 1;
        break;
      }
      case 's': {
        std::string name, kind;
        const auto key = unescapeRecordingText(word);
        std::optional<std::string> n;
        // The key and name are unescaped before the kind word is read; a missing word or a broken
        // %XX in either is refused.
        if (!key || !next(name) || !(n = unescapeRecordingText(name)) || !next(kind)) {
          why = "a store answer is KEY NAME none|int N|text T";
          return false;
        }
        e.text = *key;
        e.text2 = *n;
        std::string value;
        if (kind == "none") {
          e.number = 0;
        } else if (kind == "int" && next(value) && parseWhole(value, INT32_MIN, INT32_MAX, v)) {
          e.number = 1;
          e.ch = static_cast<int32_t>(v);
        } else if (kind == "text" && next(value) && unescapeRecordingText(value)) {
          e.number = 2;
          e.text3 = *unescapeRecordingText(value);
        } else {
          why = "a store answer is KEY NAME none|int N|text T";
          return false;
        }
        break;
      }
      case 'e': {
        std::string message;
        // MESSAGE is required even for ok, where the recorder writes the empty text as "%".
        if ((word != "ok" && word != "fail") || !next(message) || !unescapeRecordingText(message)) {
          why = "a store write is ok|fail MESSAGE";
          return false;
        }
        e.number = word == "ok" ? 1 : 0;
        e.text = *unescapeRecordingText(message);
        break;
      }
    }
  }
  // Words left after the last argument are refused, so a line never carries more than its form.
  if (w != words.size()) {
    why = std::string("\"") + form.name + "\" takes fewer arguments";
    return false;
  }
  if (e.kind == K::SoundsEnded) {
    // Channel numbers, comma-separated.
    std::istringstream list(e.text);
    for (std::string c; std::getline(list, c, ',');) {
      long long ch = 0;
      if (!parseWhole(c, 0, 100000, ch)) {
        why = "the ended channels are numbers separated by commas";
        return false;
      }
    }
  }
  return true;
}

std::vector<std::string> splitWords(const std::string& line) {
  // Splits on runs of any whitespace, so no word is ever empty.
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

bool parseDriveRecording(const std::string& text, DriveRecording& out, std::string& error) {
  // out is reset first, and on failure it holds what was read before the bad line. Lines pass
  // three stages: the magic line, header lines up to "begin", then events. Blank lines and lines
  // whose first word starts with '#' are skipped in every stage, and each error reads "line N:
  // reason".
  out = DriveRecording{};
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  bool versionSeen = false, begun = false;
  // Pass counts may repeat but never go down, so events keep the recorded order.
  int64_t lastPasses = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    // Drops the carriage return of CRLF files so that it does not end the last word.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::vector<std::string> words = splitWords(raw);
    if (words.empty() || words[0][0] == '#') continue;
    if (!versionSeen) {
      long long version = 0;
      // Exactly two words, the magic and a version from 1 up; a later version than this reader's
      // is refused next.
      if (words.size() != 2 || words[0] != kDriveRecordingMagic ||
          !parseWhole(words[1], 1, INT32_MAX, version)) {
        return fail("not a drive recording (it begins with \"" + std::string(kDriveRecordingMagic) +
                    " VERSION\")");
      }
      if (version > kDriveRecordingVersion) {
        return fail("a recording of version " + std::to_string(version) +
                    ", made by a later Railvane; this one reads version " +
                    std::to_string(kDriveRecordingVersion) + " and older");
      }
      versionSeen = true;
      continue;
    }
    if (!begun) {
      if (words[0] == "begin" && words.size() == 1) {
        // Only the route and train are required; every other header line is optional.
        if (out.header.choice.routeFileName.empty() || out.header.choice.vehicleFileName.empty()) {
          return fail("the recording names no route or no train before \"begin\"");
        }
        begun = true;
        continue;
      }
      // The value runs to the end of the line.
      const size_t from = raw.find(words[0]) + words[0].size();
      // Exactly one character after the name is skipped. With "route  a b", the value is " a b",
      // because the recorder keeps spaces literal in header values.
      const std::string rest = raw.substr(std::min(from + 1, raw.size()));
      const auto value = unescapeRecordingText(rest);
      // The value is computed before this check, but it is not used when the line has only a name.
      if (words.size() < 2) return fail("a header line is NAME VALUE");
      if (!value) return fail("a broken %XX in \"" + excerpt(rest, 40) + "\"");
      ScenarioChoice& c = out.header.choice;
      long long n = 0;
      if (words[0] == "program-folder") {
        c.programFolder = *value;
      } else if (words[0] == "train") {
        c.vehicleFileName = *value;
      } else if (words[0] == "vehicle-folder") {
        c.vehicleFolder = *value;
      } else if (words[0] == "route") {
        c.routeFileName = *value;
      } else if (words[0] == "start" || words[0] == "end") {
        // Station indexes must lie in 0 … 100000.
        if (!parseWhole(*value, 0, 100000, n))
          return fail("bad station \"" + excerpt(*value) + "\"");
        (words[0] == "start" ? c.startStationIndex : c.endStationIndex) = static_cast<int>(n);
      } else if (words[0] == "made-by") {
        out.header.madeBy = *value;
      } else if (words[0] == "started") {
        out.header.started = *value;
      } else if (words[0] == "frame-ms") {
        if (!parseMs(*value, out.header.frameMs))
          return fail("bad frame-ms \"" + excerpt(*value) + "\"");
      } else {
        // Header lines of later versions of the same format are skipped.
      }
      continue;
    }
    DriveEvent e;
    e.line = lineNo;
    long long passes = 0;
    // An event line needs at least a pass count and a command.
    if (words.size() < 2 || !parseWhole(words[0], 0, INT64_MAX, passes)) {
      return fail("an event is PASSES COMMAND [ARGUMENTS]");
    }
    if (passes < lastPasses) return fail("the pass count goes back");
    lastPasses = passes;
    e.passes = passes;
    const EventForm* form = formNamed(words[1]);
    if (!form) return fail("unknown event \"" + excerpt(words[1], 40) + "\"");
    e.kind = form->kind;
    std::string why;
    const std::string args = form->args;
    if (!args.empty() && args.back() == 'r') {
      // The words before the text as usual; the text runs to the end of the line.
      size_t at = raw.find(words[1]) + words[1].size();
      for (size_t w = 0; w + 1 < args.size(); ++w) {
        at = raw.find_first_not_of(" \t", at);
        at = at == std::string::npos ? raw.size() : raw.find_first_of(" \t", at);
        if (at == std::string::npos) at = raw.size();
      }
      const std::string rest = raw.substr(std::min(at + 1, raw.size()));
      const auto text = unescapeRecordingText(rest);
      if (!text) return fail("a broken %XX in \"" + excerpt(rest, 40) + "\"");
      std::string shortArgs = args.substr(0, args.size() - 1);
      // shortArgs must outlive head, because head keeps its c_str pointer.
      const EventForm head{form->kind, form->name, shortArgs.c_str()};
      // Only as many words as the head letters are given to readArguments, so the text's own words
      // never count as extra arguments.
      const std::vector<std::string> headWords(
          words.begin() + 2, words.begin() + std::min(words.size(), 2 + shortArgs.size()));
      if (!readArguments(head, headWords, e, why)) return fail(why);
      e.text = *text;
      // An event whose text runs to the end of the line always goes to events, never to answers.
      out.events.push_back(std::move(e));
      continue;
    }
    if (!readArguments(*form, std::vector<std::string>(words.begin() + 2, words.end()), e, why)) {
      return fail(why);
    }
    // The four answer kinds go to out.answers and everything else to out.events; each list keeps
    // file order.
    const bool answer = e.kind == K::SoundsEnded || e.kind == K::Pad || e.kind == K::StoreRead ||
                        e.kind == K::StoreWrite;
    (answer ? out.answers : out.events).push_back(std::move(e));
  }
  // An empty file, or one of only blank and comment lines, ends here.
  if (!versionSeen) {
    error = "line 1: not a drive recording (it is empty)";
    return false;
  }
  if (!begun) {
    error = "line " + std::to_string(lineNo) + ": the recording ends before \"begin\"";
    return false;
  }
  return true;
}

// Any read failure gives "cannot be read" without a reason, while parse errors carry their line
// number.
bool readDriveRecording(const std::string& path, DriveRecording& out, std::string& error) {
  // A recording of hours of driving is large: a line per pass.
  const auto text = readFileBytes(path, kMaxTextFileBytes * 64);
  if (!text) {
    error = "cannot be read";
    return false;
  }
  return parseDriveRecording(*text, out, error);
}

// Closes without reporting errors; only close() tells whether the file was written whole.
DriveRecorder::~DriveRecorder() {
  if (file_) std::fclose(file_);
}

// An earlier file is closed without checking it. The pass count and failure flag are reset, and
// the header is written in the order parseDriveRecording accepts. Optional lines appear only when
// set. Returns true even if a header write failed; that shows later in close().
bool DriveRecorder::open(const std::string& path, const DriveRecordingHeader& h,
                         std::string& error) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  passes_ = 0;
  failed_ = false;
  line(std::string(kDriveRecordingMagic) + ' ' + std::to_string(kDriveRecordingVersion));
  auto text = [](const std::string& t) { return escapeRecordingText(t, true); };
  line("program-folder " + text(h.choice.programFolder));
  if (!h.choice.vehicleFolder.empty()) line("vehicle-folder " + text(h.choice.vehicleFolder));
  line("train " + text(h.choice.vehicleFileName));
  line("route " + text(h.choice.routeFileName));
  line("start " + std::to_string(h.choice.startStationIndex));
  line("end " + std::to_string(h.choice.endStationIndex));
  if (!h.madeBy.empty()) line("made-by " + text(h.madeBy));
  if (!h.started.empty()) line("started " + text(h.started));
  if (h.frameMs > 0) line("frame-ms " + exactNumber(h.frameMs));
  line("begin");
  flush();
  return true;
}

void DriveRecorder::line(const std::string& text) {
  if (!file_) return;
  // A failed write only sets failed_; later lines are still tried, and close() reports the
  // failure.
  if (std::fputs(text.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF) failed_ = true;
}

// e is taken by value so that the pass count can be stamped on it. A Pass line carries the count
// before it is raised, so pass, keydown, pass gives "0 pass", "1 keydown", "1 pass".
void DriveRecorder::write(DriveEvent e) {
  if (!file_) return;
  e.passes = passes_;
  line(std::to_string(e.passes) + ' ' + driveEventText(e));
  if (e.kind == K::Pass) ++passes_;
}

void DriveRecorder::pass(double ms) {
  DriveEvent e;
  e.kind = K::Pass;
  e.ms = ms;
  write(e);
}

void DriveRecorder::tick(double ms, bool paused) {
  DriveEvent e;
  e.kind = paused ? K::PausedTick : K::Tick;
  e.ms = ms;
  write(e);
}

void DriveRecorder::soundsEnded(int64_t read, const std::vector<int>& channels) {
  DriveEvent e;
  e.kind = K::SoundsEnded;
  e.count = read;
  // Channels are joined by commas; an empty list gives the empty text, which is written as "%".
  for (size_t i = 0; i < channels.size(); ++i) {
    if (i) e.text += ',';
    e.text += std::to_string(channels[i]);
  }
  write(e);
}

void DriveRecorder::pad(int64_t poll, int32_t x, int32_t y, uint32_t buttons, bool attached) {
  DriveEvent e;
  e.kind = K::Pad;
  e.count = poll;
  e.x = x;
  e.y = y;
  // Masked to 16 bits, the range readArguments accepts back.
  e.buttons = buttons & 0xFFFFu;
  e.attached = attached;
  write(e);
}

void DriveRecorder::storeRead(int64_t read, const std::string& key, const std::string& name,
                              const std::optional<int32_t>& number,
                              const std::optional<std::string>& text) {
  DriveEvent e;
  e.kind = K::StoreRead;
  e.count = read;
  e.text = key;
  e.text2 = name;
  // A number takes precedence over a text when both are given.
  if (number) {
    e.number = 1;
    e.ch = *number;
  } else if (text) {
    e.number = 2;
    e.text3 = *text;
  }
  write(e);
}

void DriveRecorder::storeWrite(int64_t write_, bool ok, const std::string& error) {
  DriveEvent e;
  e.kind = K::StoreWrite;
  e.count = write_;
  e.number = ok ? 1 : 0;
  // On success the message is dropped, and the empty text is written as "%".
  e.text = ok ? std::string() : error;
  write(e);
}

void DriveRecorder::flush() {
  // A flush failure sticks in failed_ until the next open().
  if (file_ && std::fflush(file_) != 0) failed_ = true;
}

bool DriveRecorder::close(std::string& error) {
  if (!file_) return true;
  // Fails if any earlier write or flush failed, the stream has an error, or fclose fails. file_ is
  // cleared in every case, so a second close() returns true. The system's reason is added only
  // when fclose itself failed.
  const bool failed = failed_ || std::ferror(file_) != 0;
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (failed || closed != 0) {
    error = "the drive recording " + path_ + " could not be written whole" +
            (closed != 0 ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
  }
  return true;
}

bool performDriveInput(DrivingSession& s, const DriveEvent& e) {
  // Applies one input event and returns true. Any other kind, such as Pass, Tick, PausedTick,
  // Script, AutoDrive or the answer kinds, is left alone and returns false. Most inputs run inside
  // handleInput, while toggles, pause, close, resume, redecode and the like call the session
  // directly.
  switch (e.kind) {
    case K::Deliver:
      s.deliverPostedChars();
      return true;
    case K::KeyDown: {
      const Key key = static_cast<Key>(e.key);
      // A held key is marked before its handler runs; an auto-repeat does not press it again, and
      // Key::None is never tracked.
      if (!e.repeat && key != Key::None) s.heldKeys.set(key, true);
      s.handleInput([&] {
        handleKeyDown(s, key, e.shift);
        // A non-zero character code is typed after the key handler, within the same handleInput.
        if (e.ch) typeChar(s, static_cast<char>(e.ch));
      });
      return true;
    }
    case K::KeyUp: {
      const Key key = static_cast<Key>(e.key);
      if (key != Key::None) s.heldKeys.set(key, false);
      s.handleInput([&] { handleKeyUp(s, key, e.shift); });
      return true;
    }
    case K::Wheel:
      s.handleInput([&] { e.number > 0 ? WheelU(s) : WheelD(s); });
      return true;
    case K::Serial:
      s.handleInput([&] { receiveSerial(s, e.text); });
      return true;
    case K::Move:
      s.handleInput([&] { moveToStation(s, e.number); });
      return true;
    case K::OverrunRetry:
      // Moves to the current station again.
      s.handleInput([&] { moveToStation(s, s.st.currentStation); });
      return true;
    case K::Save:
      s.handleInput([&] { saveToSlot(s, e.number); });
      return true;
    case K::Load:
      s.handleInput([&] { restoreFromSlot(s, e.number); });
      return true;
    case K::Option: {
      using O = DrivingSession::DisplayOption;
      const O options[] = {O::Callouts, O::Advice, O::StopLines, O::VisualEffects, O::TextLabels};
      for (size_t i = 0; i < std::size(options); ++i) {
        // Matches by name; a name outside kOptionNames toggles nothing, though the parser never
        // lets one through.
        if (e.text == kOptionNames[i]) s.toggleDisplayOption(options[i]);
      }
      return true;
    }
    case K::Pause:
      s.togglePause();
      return true;
    case K::ControllerKind:
      s.handleInput([&] { chooseControllerType(s, e.number); });
      return true;
    case K::ControllerCaption:
      s.handleInput([&] { toggleControllerCaption(s); });
      return true;
    case K::Back:
      s.handleInput([&] { leaveRun(s); });
      return true;
    case K::Close:
      s.endRun();
      return true;
    case K::Resume:
      s.resumeAt(e.ms);
      return true;
    case K::Redecode:
      s.redecodeFrame();
      return true;
    case K::ReloadSpeedProfile:
      rereadSpeedProfile(s);
      return true;
    case K::Jump:
      // With no jumpToFrame set, the event does nothing but still counts as handled.
      if (s.jumpToFrame) s.jumpToFrame(e.number);
      return true;
    case K::FreezeSpeed:
      s.toggleFreezeSpeed();
      return true;
    case K::StopChannel:
      s.stopSoundChannel(e.number);
      return true;
    case K::Post:
      s.postChar(static_cast<char>(e.ch));
      return true;
    case K::Ats:
      chooseAts(s, e.number != 0);
      return true;
    case K::EngineStart:
      s.handleInput([&] { dialogEngineStart(s.cab()); });
      return true;
    case K::EngineStarted:
      dialogEngineStarted(s.st);
      return true;
    case K::EngineStop:
      s.handleInput([&] { dialogEngineStop(s.cab()); });
      return true;
    default:
      return false;
  }
}

}  // namespace rv
