// The dynamics part of one idle pass: the step length, the load compensation, the cab pitch
// shift and the previous step's acceleration, then one dynamics step.
#pragma once

namespace rv {

struct DrivingState;

// The length a pass counts with: a pass of more than a second (the program was held up) counts
// as 20 ms, and one of no length as 1 ms.
double passLengthMs(double elapsedMs);

// The start of an idle pass, before anything is drawn: the step length and steps per second,
// the load compensation, the panel shift of the cab pitch and the previous step's acceleration.
void beginPass(DrivingState& st, double elapsedMs);

// beginPass, then one dynamics step (tests and tools that run the dynamics without a view).
// Runs the dynamics for a pass whose measured length is `frameMs` milliseconds. A length above
// 1000 ms counts as 20 ms and a length of 0 as 1 ms. Nothing moves while the run is paused
// (movieReady 0).
void runDynamicsPass(DrivingState& st, double frameMs);

}  // namespace rv
