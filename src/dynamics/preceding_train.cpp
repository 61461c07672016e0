#include "dynamics/preceding_train.h"

#include <cmath>

namespace rv {
namespace {

// The last frame of a station's platform; a station the route does not have reads as none.
bool stationTail(const DrivingState& st, int station, int& tail) {
  const StationData* s = st.route.stations.at(station);
  if (!s) return false;
  tail = s->tail;
  return true;
}

}  // namespace

void movePrecedingTrain(DrivingState& st, double frameMs) {
  const int64_t frame = st.precedingTrainFrame;
  if (frame == 0 || frame < st.videoFrame) return;

  // Its speed: the timetable record of the stretch it is in, once that record's departure came.
  const auto& records = st.route.precedingTrains;
  for (int j = 0; j < records.count(); ++j) {
    const PrecedingTrain& r = records[j];
    const PrecedingTrain* next = records.at(j + 1);
    int from = 0, to = 0;
    if (!stationTail(st, r.ptStation, from) || !stationTail(st, next ? next->ptStation : 0, to)) {
      continue;
    }
    if (from <= frame && frame < to) {
      st.precedingTrainSpeed = r.ptDeparture < st.clockTicks ? r.ptSpeed : 0;
    }
  }

  // The filming run's speed where it is.
  for (const SpeedUnit& u : st.route.speedUnits) {
    if (!(u.fromFrame <= frame && frame < u.toFrame)) continue;
    const double span = static_cast<double>(u.toFrame) - u.fromFrame;
    st.precedingFilmSpeed =
        RoundHalfAway(u.fromSpeed + (u.toSpeed - u.fromSpeed) / span *
                                        (static_cast<double>(frame) - u.fromFrame));
  }

  // Frames at the filming speed per frame of video: the train's own speed over the film's.
  const double perStep = st.settings.videoFps * frameMs / 1000.0 * st.precedingTrainSpeed;
  const int64_t accum = std::min<int64_t>(
      int64_t{st.precedingTrainAccum} + std::llabs(roundHalfAway64(perStep)), INT32_MAX);
  st.precedingTrainAccum = static_cast<int32_t>(accum);
  if (accum < st.precedingFilmSpeed) return;
  int64_t move;
  if (st.precedingFilmSpeed <= 0) {
    // Where the filming run stood still the frames pass at once.
    move = 2 * accum;
    st.precedingTrainAccum = 0;
  } else {
    move = accum / st.precedingFilmSpeed;
    st.precedingTrainAccum = static_cast<int32_t>(accum % st.precedingFilmSpeed);
  }
  const int sign = st.precedingTrainSpeed > 0 ? 1 : st.precedingTrainSpeed < 0 ? -1 : 0;
  st.precedingTrainFrame = saturateToInt32(frame + sign * move);
}

void resetPrecedingTrainAtEnd(DrivingState& st) {
  if (st.precedingTrainFrame > st.route.preTrainEndFrame) st.precedingTrainFrame = 0;
}

}  // namespace rv
