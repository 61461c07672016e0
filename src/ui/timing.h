// Start-up milestones for measuring: with RAILVANE_TIMING set (to anything), each mark prints
// "timing NAME MS" on standard error, MS being the milliseconds since the process started
// (read from /proc, to 10 ms).
#pragma once

namespace rv {

void timingMark(const char* what);

// The idle passes of a running stretch, for measuring: how many stepped, how many of them came
// late (more than one and a half frame times after the step before: a frame the window missed),
// the longest gap between two steps and the longest pass; with the waits for a video frame
// among them. report() prints "timing passes N late M gap G pass P waits W wait X"
// (milliseconds) with RAILVANE_TIMING set, and starts afresh; the driving window reports when
// the run is paused.
class PassTiming {
 public:
  void step(double atMs, double tookMs);
  void report(long videoWaits, double longestVideoWaitMs);

 private:
  long passes_ = 0, late_ = 0;
  double last_ = -1, worstGap_ = 0, longest_ = 0;
};

}  // namespace rv
