// Call-outs that rules below the sound room ask for: the door closing, the station logic and the
// handles queue clips and raise station call-out events. The call-out queue of the sound room
// carries them out at once, so that the queue holds the clips in the order they were asked for.
#pragma once

namespace rv {

class CalloutRequests {
 public:
  virtual ~CalloutRequests() = default;
  // Appends a clip of the call-out list to the queue (dropped when the queue is full).
  virtual void queueClip(int clip) = 0;
  // A station event (0 arrival approach ... 5) for the station call-outs of the route.
  virtual void stationEvent(int event) = 0;
  // The time call-out of a "[Time]" row's value (a clock time the driver calls).
  virtual void timeCallout(int value) = 0;
};

// Asks for nothing: for tools and tests that run rules without a call-out queue.
class NoCallouts : public CalloutRequests {
 public:
  void queueClip(int) override {}
  void stationEvent(int) override {}
  void timeCallout(int) override {}
};

}  // namespace rv
