/*
 * Reloads the route's speed profile during a stopped run and re-anchors the train to it. The route
 * positions are derived again, the train stays on its current video frame and moves to that
 * frame's new position, and the stop target and remaining distance follow. The protection pattern
 * and gradient history are then reset, and every outcome ends in a message.
 */
#include "run/speed_profile.h"

#include <cmath>

#include "data/route_reader.h"
#include "route/protection.h"
#include "route/route_tick.h"
#include "run/session.h"

namespace rv {

void rereadSpeedProfile(DrivingSession& s) {
  DrivingState& st = s.st;
  auto& route = st.route;
  // A magnitude below 0.1 km/h counts as standing; a moving train only gets the message.
  if (std::fabs(st.speedKmh) >= 0.1) {
    s.ui().showMessage("速度プロファイルは停車中に再読込してください");
    return;
  }
  const std::string path = st.programFolder + st.routeFileName;
  if (auto e = reloadSpeedProfile(path, route)) {
    std::string text = "速度プロファイルを再読込できません。";
    for (const std::string& m : e->messages) text += "\n" + m;
    if (e->line > 0) text += "\n" + e->where();
    s.ui().showMessage(text);
    return;
  }
  deriveRoutePositions(route, st.settings.videoFps);

  // The train keeps its picture: it stands at its frame's position on the new profile.
  if (auto at = positionAtFrame(route, st.videoFrame, st.settings.videoFps)) {
    st.positionCm = static_cast<double>(*at);
  }
  st.speedUnitIndex = -1;
  st.stepDistanceCm = 0;
  if (const StationData* next = route.stations.at(st.nextStation)) {
    st.stopTargetCm = next->position;
  }
  // The remaining distance is recomputed even when the next station is missing, using the old stop
  // target against the possibly moved position.
  st.remainingCm = st.stopTargetCm - st.positionCm;
  clearPattern(st);
  fillGradientHistory(st);
  s.ui().showMessage("速度プロファイルを再読込しました（" +
                     std::to_string(route.speedUnits.count()) + " 行）");
}

}  // namespace rv
