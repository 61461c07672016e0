// The dynamics part of one idle pass: the step length, the load compensation, the cab pitch
// shift and the previous step's acceleration, then one dynamics step.
#pragma once

namespace rv {

class DrivingSession;

// Runs the dynamics for a pass whose measured length is `frameMs` milliseconds. A length above
// 1000 ms counts as 20 ms and a length of 0 as 1 ms. Nothing moves while the run is paused
// (movieReady 0).
void runDynamicsPass(DrivingSession& s, double frameMs);

}  // namespace rv
