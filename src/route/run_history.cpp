/*
 * Turns a finished run's report into one history line, keeps those lines in a text file under a
 * version line, and sets a new drive beside earlier ones with the same key. historyEntry builds
 * the entry, rounding figures to tenths as the file stores them. recordDrive then reads the file
 * within a size cap and parses it through parseHistory, parseEntry, split, unescaped and the
 * number readers. It moves a damaged file aside, finds the last and best earlier drive for the
 * key, appends the entry and rewrites the whole file via formatHistory. historyRows and
 * historyText present the entry against the HistoryUpdate that recordDrive returned.
 */
#include "route/run_history.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/replace_file.h"
#include "platform/text_file.h"

namespace rv {
namespace {

// Fields per drive line; parseEntry rejects a line with any other count.
constexpr int kFields = 13;
// A history larger than this is not read (nor replaced): some 300 000 drives.
constexpr size_t kMaxHistoryBytes = size_t{64} << 20;

// A tab, line end or backslash becomes a two-character escape, so no field can hold a raw tab or
// newline that would split the line when read back.
std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The inverse of escaped. A lone backslash at the end, or any escape other than the four written,
// fails the whole line.
bool unescaped(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i == s.size()) return false;
    switch (s[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

// Accepts a field only when from_chars consumes all of it: "12x" fails, an empty field fails, and
// a value outside T's range fails through the error code.
template <typename T>
bool wholeNumber(std::string_view s, T& v) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// Copied so strtod sees a terminated string. Trailing text fails, and so do "inf" and "nan", which
// strtod would otherwise accept.
bool decimal(std::string_view s, double& v) {
  if (s.empty() || s.size() > 40) return false;
  const std::string text(s);
  char* end = nullptr;
  v = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(v);
}

std::string fixed1(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// Empty fields are kept, so "a\t\tb" gives three parts and a trailing tab gives an empty last
// part; the field count stays exact.
std::vector<std::string_view> split(std::string_view line, char sep) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  for (;;) {
    const size_t next = line.find(sep, at);
    parts.push_back(line.substr(at, next == std::string_view::npos ? line.npos : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

// Fills `e` as it goes, so on false `e` holds partial values and must be dropped.
bool parseEntry(std::string_view line, HistoryEntry& e) {
  const auto f = split(line, '\t');
  if (f.size() != kFields) return false;
  if (!unescaped(f[0], e.when) || !unescaped(f[1], e.key.pack) || !unescaped(f[2], e.key.route) ||
      !unescaped(f[3], e.key.train) || !unescaped(f[7], e.lastStop)) {
    return false;
  }
  if (!wholeNumber(f[4], e.stops) || e.stops < 0) return false;
  if (!decimal(f[5], e.meanStopErrorCm) || e.meanStopErrorCm < 0) return false;
  if (!wholeNumber(f[6], e.worstStopErrorCm)) return false;
  // "-" is how formatHistory writes a drive with no timetable time.
  if (f[8] == "-") {
    e.lastStopDelaySeconds.reset();
  } else if (int32_t d; wholeNumber(f[8], d)) {
    e.lastStopDelaySeconds = d;
  } else {
    return false;
  }
  if (!wholeNumber(f[9], e.bells) || !wholeNumber(f[10], e.patternBrakes) ||
      !wholeNumber(f[11], e.emergencies) || e.bells < 0 || e.patternBrakes < 0 ||
      e.emergencies < 0) {
    return false;
  }
  return decimal(f[12], e.maxOverspeedKmh) && e.maxOverspeedKmh >= 0;
}

// Two decimals with the sign always shown: -1234 cm gives "-12.34 m".
std::string signedMetres(int32_t cm) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+.2f m", cm / 100.0);
  return buf;
}

// A signed delay in minutes and seconds: -75 gives a = 75 and so "-1分15秒"; 0 gives "+0分00秒".
std::string delayText(const std::optional<int32_t>& s) {
  if (!s) return "時刻なし";
  const int32_t a = std::abs(*s);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%d分%02d秒", *s < 0 ? "-" : "+", a / 60, a % 60);
  return buf;
}

}  // namespace

// The pack folder is made absolute and resolved, so that one folder reached by different paths
// yields one key. If either step fails, the folder string is used as given. The train part joins
// the vehicle folder and file name.
HistoryKey historyKey(const ScenarioChoice& choice) {
  std::error_code ec;
  std::filesystem::path pack = std::filesystem::absolute(choice.programFolder, ec);
  if (!ec) pack = std::filesystem::weakly_canonical(pack, ec);
  return {ec ? choice.programFolder : pack.string(), choice.routeFileName,
          choice.vehicleFolder + choice.vehicleFileName};
}

HistoryEntry historyEntry(const DrivingState& st, const HistoryKey& key, const std::string& when) {
  const RunReport& r = st.report;
  HistoryEntry e;
  e.when = when;
  e.key = key;
  e.stops = static_cast<int>(r.stops.size());
  double sum = 0;
  for (const StationStopRecord& s : r.stops) {
    sum += std::fabs(static_cast<double>(s.stopErrorCm));
    // Magnitudes are compared as int64 so std::abs cannot overflow on INT32_MIN. The strict
    // comparison keeps the earlier stop when two errors are equally far off.
    if (std::abs(int64_t{s.stopErrorCm}) > std::abs(int64_t{e.worstStopErrorCm})) {
      e.worstStopErrorCm = s.stopErrorCm;
    }
  }
  // As the file keeps it, so that this drive compares with the ones read back alike.
  e.meanStopErrorCm =
      r.stops.empty() ? 0 : std::round(sum / static_cast<double>(r.stops.size()) * 10) / 10;
  if (!r.stops.empty()) {
    const StationStopRecord& last = r.stops.back();
    e.lastStop = last.name;
    // Departure time, unless the stop is the terminus or the train never left (negative ticks).
    // Ticks run at 30 per second: departing at 5430 against 5400 gives a delay of 1 s.
    const int32_t at =
        last.departureTicks >= 0 && !last.terminus ? last.departureTicks : last.arrivalTicks;
    // A station without a time in the timetable (0) gives no delay.
    if (last.timetableDepartureTicks != 0) {
      e.lastStopDelaySeconds = static_cast<int32_t>(
          std::lround((static_cast<double>(at) - last.timetableDepartureTicks) / 30.0));
    }
  }
  e.bells = r.bells;
  e.patternBrakes = r.patternBrakes;
  e.emergencies = r.emergencies;
  e.maxOverspeedKmh = std::round(r.maxOverspeedKmh * 10) / 10;
  return e;
}

std::string localTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// Only ranked drives can become the best in recordDrive or newBestDrive.
bool rankedDrive(const HistoryEntry& e) {
  return e.emergencies == 0 && e.stops > 0;
}

// Two unranked drives compare false both ways. The doubles can be compared exactly because both
// sides were rounded to tenths. For example, equal means of 12.3 with warnings 2 against 3 make
// `a` the better drive.
bool betterDrive(const HistoryEntry& a, const HistoryEntry& b) {
  if (rankedDrive(a) != rankedDrive(b)) return rankedDrive(a);
  if (!rankedDrive(a)) return false;
  if (a.meanStopErrorCm != b.meanStopErrorCm) return a.meanStopErrorCm < b.meanStopErrorCm;
  const int warningsA = a.bells + a.patternBrakes, warningsB = b.bells + b.patternBrakes;
  if (warningsA != warningsB) return warningsA < warningsB;
  return a.maxOverspeedKmh < b.maxOverspeedKmh;
}

// Entries are written in the given order, so the last line is always the latest drive.
std::string formatHistory(const std::vector<HistoryEntry>& entries) {
  std::string t(kHistoryVersionLine);
  t += '\n';
  for (const HistoryEntry& e : entries) {
    t += escaped(e.when) + '\t' + escaped(e.key.pack) + '\t' + escaped(e.key.route) + '\t' +
         escaped(e.key.train) + '\t' + std::to_string(e.stops) + '\t' + fixed1(e.meanStopErrorCm) +
         '\t' + std::to_string(e.worstStopErrorCm) + '\t' + escaped(e.lastStop) + '\t' +
         (e.lastStopDelaySeconds ? std::to_string(*e.lastStopDelaySeconds) : std::string("-")) +
         '\t' + std::to_string(e.bells) + '\t' + std::to_string(e.patternBrakes) + '\t' +
         std::to_string(e.emergencies) + '\t' + fixed1(e.maxOverspeedKmh) + '\n';
  }
  return t;
}

// CRLF endings are accepted, and blank lines after the first are skipped. The first line must
// match the version line exactly.
bool parseHistory(std::string_view text, std::vector<HistoryEntry>& entries, std::string& error) {
  entries.clear();
  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number == 1) {
      if (line != kHistoryVersionLine) {
        error =
            "1 行目「" + excerpt(line, 60) + "」が「" + kHistoryVersionLine + "」ではありません";
        return false;
      }
      continue;
    }
    if (line.empty()) continue;
    HistoryEntry e;
    if (!parseEntry(line, e)) {
      error = std::to_string(number) + " 行目「" + excerpt(line, 80) + "」が読めません";
      return false;
    }
    entries.push_back(std::move(e));
  }
  // Reached only with empty text; recordDrive never parses an empty file.
  if (number == 0) {
    error = "1 行目がありません";
    return false;
  }
  return true;
}

HistoryUpdate recordDrive(const std::string& path, const HistoryEntry& entry) {
  namespace fs = std::filesystem;
  HistoryUpdate u;
  std::vector<HistoryEntry> entries;
  std::error_code ec;
  // symlink_status makes a link count as present even when its target is missing. Such a path then
  // goes through the reading below.
  const bool exists = fs::exists(fs::symlink_status(path, ec));
  // An empty file is a history without drives; anything else must read as one.
  const bool empty = exists && fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0;
  // When the file is missing or empty, entries stay empty and replaceFile writes a new history.
  if (exists && !empty) {
    const auto bytes = readFileBytes(path, kMaxHistoryBytes);
    if (!bytes) {
      // Unreadable, too large, or no file at all: left for the user as it is.
      u.message = "運転の履歴 " + path + " を読めないため、今回の運転を記録しませんでした";
      return u;
    }
    std::string why;
    if (!parseHistory(*bytes, entries, why)) {
      std::string error;
      // moveAside returns the new path, or an empty string when the move failed.
      u.keptAside = moveAside(path, ".damaged", error);
      if (u.keptAside.empty()) {
        u.message = "運転の履歴 " + path + " が壊れています（" + why + "）。移せないため、" +
                    "今回の運転を記録しませんでした: " + error;
        return u;
      }
      u.message = "運転の履歴 " + path + " が壊れていました（" + why + "）。" + u.keptAside +
                  " に移し、新しい履歴を始めました";
      // parseHistory may have kept the lines read before the bad one.
      entries.clear();
    }
  }
  // File order makes `last` the latest earlier drive with this key. The strict betterDrive keeps
  // the first of equals as `best`.
  for (const HistoryEntry& e : entries) {
    if (!(e.key == entry.key)) continue;
    u.last = e;
    if (rankedDrive(e) && (!u.best || betterDrive(e, *u.best))) u.best = e;
  }
  // Appended only after the search, so `last` and `best` never refer to this drive.
  entries.push_back(entry);
  std::string error;
  // The whole file is rewritten. A write error is added after any message about a moved-aside
  // file.
  if (!replaceFile(path, formatHistory(entries), error)) {
    const std::string why = "運転の履歴を書けません: " + error;
    u.message = u.message.empty() ? why : u.message + "\n" + why;
    return u;
  }
  u.written = true;
  return u;
}

// Strict: a drive that ties the best earlier drive is not a new best.
bool newBestDrive(const HistoryEntry& now, const HistoryUpdate& u) {
  return rankedDrive(now) && (!u.best || betterDrive(now, *u.best));
}

std::vector<HistoryRow> historyRows(const HistoryEntry& now, const HistoryUpdate& u) {
  const HistoryEntry* last = u.last ? &*u.last : nullptr;
  const HistoryEntry* best = u.best ? &*u.best : nullptr;
  // Each row formats this drive, and the last and best ones when present, with the same lambda.
  auto row = [&](const char* caption, auto text) {
    return HistoryRow{caption, text(now), last ? text(*last) : "—", best ? text(*best) : "—"};
  };
  std::vector<HistoryRow> rows;
  rows.push_back(row("日時", [](const HistoryEntry& e) { return e.when; }));
  rows.push_back(row("停車駅数", [](const HistoryEntry& e) { return std::to_string(e.stops); }));
  rows.push_back(row("停止位置誤差（平均）", [](const HistoryEntry& e) {
    char buf[32];
    // Centimetres shown as metres, e.g. 123.4 gives "1.23 m"; a drive without stops shows "—".
    std::snprintf(buf, sizeof buf, "%.2f m", e.meanStopErrorCm / 100);
    return e.stops ? std::string(buf) : std::string("—");
  }));
  rows.push_back(row("停止位置誤差（最大）", [](const HistoryEntry& e) {
    return e.stops ? signedMetres(e.worstStopErrorCm) : std::string("—");
  }));
  rows.push_back(row("最後の停車駅の遅れ", [](const HistoryEntry& e) {
    return e.stops ? e.lastStop + " " + delayText(e.lastStopDelaySeconds) : std::string("—");
  }));
  rows.push_back(row("ATS警報・パターン・非常", [](const HistoryEntry& e) {
    return std::to_string(e.bells) + "・" + std::to_string(e.patternBrakes) + "・" +
           std::to_string(e.emergencies);
  }));
  rows.push_back(row("最大速度超過",
                     [](const HistoryEntry& e) { return fixed1(e.maxOverspeedKmh) + " km/h"; }));
  return rows;
}

std::string historyText(const HistoryEntry& now, const HistoryUpdate& u) {
  std::string t = "運転の履歴: 今回 / 前回 / 最高\n";
  for (const HistoryRow& r : historyRows(now, u)) {
    t += r.caption + ": " + r.now + " / " + r.last + " / " + r.best + "\n";
  }
  if (newBestDrive(now, u)) t += "今回が最高記録です\n";
  return t;
}

}  // namespace rv
