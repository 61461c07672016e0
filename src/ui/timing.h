// Start-up milestones for measuring: with RAILVANE_TIMING set (to anything), each mark prints
// "timing NAME MS" on standard error, MS being the milliseconds since the process started
// (read from /proc, to 10 ms).
#pragma once

namespace rv {

void timingMark(const char* what);

}  // namespace rv
