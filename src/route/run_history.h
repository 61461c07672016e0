// The history of drives: at the end of every run one line of its figures is added to a file of
// the user's, so that the report can set this drive beside the last and the best one on the same
// pack, route and train.
//
// The file is text in UTF-8: the line "railvane-history 1", then one line per drive of thirteen
// fields separated by tabs: the local date and time, the pack folder, the route file, the train
// file (these three are the key), the number of stops, the mean absolute stop error in cm, the
// worst stop error in cm (signed), the last stop's name, its delay in seconds against the
// timetable ("-" when the timetable gives no time), the warning bells, the pattern brakes, the
// emergency brakes and the highest overspeed in km/h. A tab, a line end or a backslash inside a
// text is written as \t, \n, \r or \\.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/driving_state.h"

namespace rv {

inline constexpr const char* kHistoryVersionLine = "railvane-history 1";

struct HistoryKey {
  std::string pack;   // the pack's folder, absolute
  std::string route;  // the route file
  std::string train;  // the vehicle file, with its folder when it has one
  bool operator==(const HistoryKey&) const = default;
};

struct HistoryEntry {
  std::string when;  // "2025-05-01 14:03:22", local time
  HistoryKey key;
  int stops = 0;
  double meanStopErrorCm = 0;    // the mean of |stop error| over the stops
  int32_t worstStopErrorCm = 0;  // the stop error farthest from the mark, with its sign
  std::string lastStop;          // the name of the last stop made
  std::optional<int32_t> lastStopDelaySeconds;
  int bells = 0, patternBrakes = 0, emergencies = 0;
  double maxOverspeedKmh = 0;
};

// The key of a run: its pack folder made absolute, the route file, the vehicle file.
HistoryKey historyKey(const ScenarioChoice& choice);

// The figures of the run the report of `st` holds. The last stop is the one made last; its delay
// is the departure against the timetable's time of that station, or the arrival when the train
// did not leave it (the end of the run: the timetable's time of the last station is its arrival).
HistoryEntry historyEntry(const DrivingState& st, const HistoryKey& key, const std::string& when);

// The local date and time now, as HistoryEntry::when writes it.
std::string localTimeNow();

// Whether drive `a` was better than drive `b`: a drive with an emergency brake or without a stop
// is never the better one; otherwise the smaller mean absolute stop error, then fewer warning
// bells and pattern brakes, then the smaller highest overspeed.
bool betterDrive(const HistoryEntry& a, const HistoryEntry& b);
// Whether a drive can be the best one at all: it stopped at a station and had no emergency brake.
bool rankedDrive(const HistoryEntry& e);

// The text of a history file, and its reading. A line that is not a drive, or a first line that
// is not the version line, makes the reading fail with the line's number and text in `error`.
std::string formatHistory(const std::vector<HistoryEntry>& entries);
bool parseHistory(std::string_view text, std::vector<HistoryEntry>& entries, std::string& error);

// What adding a drive to the history found.
struct HistoryUpdate {
  bool written = false;   // the drive is in the file
  std::string message;    // for the user: why it is not, or that a damaged file was moved aside
  std::string keptAside;  // where a damaged history file was moved
  // The drives before this one with the same key: the last one, and the best one (the first of
  // equals; none when no drive could rank).
  std::optional<HistoryEntry> last, best;
};

// Adds `entry` to the history file at `path` (made, with its folder, when missing). A file that
// cannot be read is left as it is and nothing is written; a damaged file (not a history file of
// this version, or a line that cannot be read) is moved aside to path + ".damaged" (".damaged.2"
// ... when taken) and a new history begins with this drive.
HistoryUpdate recordDrive(const std::string& path, const HistoryEntry& entry);

// The comparison the report shows: one row per figure, its caption and its value this drive, the
// last one and the best one ("—" where there is none).
struct HistoryRow {
  std::string caption, now, last, best;
};
std::vector<HistoryRow> historyRows(const HistoryEntry& now, const HistoryUpdate& update);
// Whether this drive is better than every drive before it (and can rank at all).
bool newBestDrive(const HistoryEntry& now, const HistoryUpdate& update);
// The rows as lines of text, for the headless runner.
std::string historyText(const HistoryEntry& now, const HistoryUpdate& update);

}  // namespace rv
