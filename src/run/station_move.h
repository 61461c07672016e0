// Moving the run to a station: the Move menu's stations and moveToStation, which puts the train,
// stopped, at a station's stop position with the clock before its departure and clears the
// route operation's state so that the run goes on as if the train had just arrived. The overrun
// dialog's retry uses the same operation for the current station.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rv {

class DrivingSession;
struct DrivingState;

// One item of the Move menu: the station it moves to and its caption (the station's name).
struct MoveMenuItem {
  int station = 0;
  std::string caption;
};

// The stations the run may restart at: kind 0 or 2 (stop or pass-with-stop), within the chosen
// start ... end range, never the last station.
std::vector<MoveMenuItem> moveMenuStations(const DrivingState& st);

// The clock a move to station s sets: its departure time, or the time interpolated by position
// between the nearest stations with a departure time; less the lengths of its arrival and
// departure announcements. Neighbours at the same position keep `current` (there is nothing to
// interpolate).
int32_t stationClock(const DrivingState& st, int s, int32_t current);

// The Move menu's action and the overrun dialog's retry. A station outside the route does
// nothing.
void moveToStation(DrivingSession& s, int station);

// Steps that restoring a saved state shares with a move.
namespace moving {
// A side video playing gives way to the route video (and the Move menu is enabled again).
void backToRouteVideo(DrivingSession& s);
// Every per-station flag and every video switch's done flag cleared.
void clearStationFlags(DrivingState& st);
// Stops every channel 1 ... 319 that holds a wave; channel 0 is left alone.
void silenceChannels(DrivingSession& s);
// The crossing queue emptied and refilled with the crossings around the frame, at most eleven.
void requeueCrossings(DrivingSession& s);
// Whether a "[Signal]" or a "[TrafficSignal]" row shows around the frame.
bool signalAround(const DrivingState& st);
bool trafficSignalAround(const DrivingState& st);
// Every signal picture blank and the signal trackers at "none".
void blankSignals(DrivingSession& s);
// The traffic signal's light blank and its remembered pictures at "none" (its phase is kept).
void blankTrafficSignal(DrivingSession& s);
}  // namespace moving

}  // namespace rv
