// The trace of a run: a CSV header and one row of the driving state. Columns are only ever
// added, never renamed; forces and pressures are printed as decimals in their real units.
#pragma once

#include <string>

namespace rv {

class DrivingSession;

std::string traceHeader();
std::string traceRow(const DrivingSession& s, double timeMs);

}  // namespace rv
