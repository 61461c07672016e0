// The driver's call-outs: a queue of clips played one after another on the call-out channel, one
// step per tick, filled by the call-out key, the station events and the door closing.
#pragma once

#include <optional>
#include <string>

#include "state/cab.h"
#include "state/callout_requests.h"
#include "state/driving_state.h"

namespace rv {

// Clips of the fixed call-out list that the rules queue themselves.
constexpr int kCalloutOnTime = 18;       // within 10 s of the scheduled time
constexpr int kCalloutDoorsClosed = 19;  // the doors count as closed
constexpr int kCalloutDeparture = 20;    // the first power notch after a station stop
// A "[StationKanko]" value that stands for the call-out key, and the first that is a clock time.
constexpr int kCalloutKeyValue = 999;
constexpr int kCalloutTimeValue = 1000;

// Appends a clip to the queue; a full queue (12 clips waiting) drops it.
void queueCalloutClip(DrivingState& st, const CalloutClip& clip);
// Queues clip `clip` of the call-out list (0-21 the fixed clips, 22 + k the second list). A
// number outside the list queues nothing; one whose file was not given queues a silent clip.
void queueCallout(DrivingState& st, int clip);
// One playing step, last in the tick: when the channel is free, the clip that played leaves the
// queue and the next is given to the channel (played unless call-outs are off). A failure to ask
// for the bind or the play returns its message; the head then stays and is tried again next tick.
std::optional<std::string> playCalloutQueue(Cab s);
// The sound output refused the clip just given to the call-out channel (its bind or play failed):
// the head stays, to be given to the channel again next tick.
void calloutRefused(DrivingState& st);
// Empties the queue (moving to a station).
void clearCalloutQueue(DrivingState& st);

// The time call-out for a scheduled clock time (1/30 s): on time within 10 s, else late in 10 s
// steps up to 130 s; early by more than 10 s or later than 130 s says nothing.
void queueTimeCallout(DrivingState& st, int64_t scheduled);
// The "[SignalKanko]" rows of the signal in view: kind 1 before the signal's own clip, kind 2
// after it.
void queueSignalCallouts(DrivingState& st, int kind);
// The "[StationKanko]" rows of the current station for a station event 0-5.
void stationCallout(Cab s, int event);
// The call-out key (Enter): the sign, limit sign, end of limit, level crossing or signal in view.
void driverCallout(Cab s);

// A clip as the sound log names it: its number in the call-out list, or "sign N" / "limit N".
std::string calloutClipName(const CalloutClip& clip);

// The session's call-out queue: what the rules below the sound room ask for, carried out at once.
class CalloutQueue : public CalloutRequests {
 public:
  explicit CalloutQueue(DrivingState& st) : st_(st) {}
  void queueClip(int clip) override { queueCallout(st_, clip); }
  void stationEvent(int event) override { stationCallout(Cab{st_, *this}, event); }
  void timeCallout(int value) override { queueTimeCallout(st_, value); }
  void clearQueue() override { clearCalloutQueue(st_); }

 private:
  DrivingState& st_;
};

}  // namespace rv
