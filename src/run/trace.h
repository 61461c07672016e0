// The trace of a run: a CSV header and one row of the driving state. Columns are only ever
// added, never renamed; forces and pressures are printed as decimals in their real units.
#pragma once

#include <cstdint>
#include <string>

namespace rv {

class DrivingSession;
struct DrivingState;

std::string traceHeader();
std::string traceRow(const DrivingSession& s, double timeMs);

// The protection log's lines written since `written` lines (updated), as CSV rows
// `time_ms,text` stamped with the given time; a text with a comma or a quote is quoted.
std::string protectionLogRows(const DrivingState& st, int64_t& written, double timeMs);

}  // namespace rv
