// The run report and the overrun of a one-man train, kept from the driving state every tick.
#pragma once

#include <string>

#include "state/driving_state.h"

namespace rv {

// Records stops at stations (the last standstill within 50 m of a stop position counts), the
// protection's interventions and the highest speed over the limit in force; notes a one-man
// train that stopped beyond the window of a station where it had to stop (overrunStation).
void updateRunReport(DrivingState& st);

// The train was put somewhere (moved to a station, a saved state restored): a new leg of the run
// begins there; the train has not stopped there, and an overrun there may be offered again.
void runReportTrainPlaced(DrivingState& st, RunLeg::Kind how);

// The report as JSON (times as HH:MM:SS of the run's clock) and as lines for the driver: one
// line per stop, leg by leg in route order, each move or restore marked; the end of the run shows
// no departure.
std::string runReportJson(const DrivingState& st);
std::string runReportSummary(const DrivingState& st);

}  // namespace rv
