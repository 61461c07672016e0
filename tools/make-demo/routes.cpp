/*
 * Builds the five title-menu scenarios of the line and formats timetable clock times. buildRoutes
 * calls makeRoute once per scenario with its stops and first time. makeRoute derives each stop's
 * arrival and departure ticks from the frames at which the filming run reaches the stops.
 * buildRoutes then sets the load percentages and numbers the button pictures. Times are counted in
 * ticks, kTicksPerSecond to the second.
 */
#include "routes.h"

#include <cmath>
#include <cstdio>

namespace demo {
namespace {

constexpr long kDwellSeconds = 30;

// Example: hms(10, 0, 30) is 36030 s, times 30, giving 1080900 ticks.
long hms(int h, int m, int s) {
  return ((h * 60L + m) * 60 + s) * kTicksPerSecond;
}

// Builds the timetable: the scheduled run between two stops is the filming run's time plus a
// margin, rounded up to 5 s.
RouteInfo makeRoute(const Line& line, std::string file, std::string id, std::string service,
                    std::vector<std::pair<int, int>> stations, long startTicks) {
  RouteInfo r;
  r.file = std::move(file);
  r.id = std::move(id);
  r.service = std::move(service);
  long t = startTicks;
  int prevFrame = -1;
  for (const auto& [st, type] : stations) {
    RouteStop s;
    s.station = st;
    s.trntype = type;
    const int frame = line.frameAt(line.stations[st].stopM);
    if (prevFrame >= 0) {
      const double film = (frame - prevFrame) / static_cast<double>(kFps);
      // Example: a filming run of 60 s gives 60 × 1.12 + 12 = 79.2 s. That is 15.84 fives, rounded
      // up to 16, so the scheduled run is 80 s.
      const long run = static_cast<long>(std::ceil((film * 1.12 + 12) / 5.0)) * 5;
      t += run * kTicksPerSecond;
    }
    s.arrTicks = t;
    // The first stop gets no dwell, so its arrival equals its departure. A passing stop (type 1)
    // also leaves at the moment it arrives.
    if (type == 0 && prevFrame >= 0) t += kDwellSeconds * kTicksPerSecond;
    s.depTicks = t;
    prevFrame = frame;
    r.stops.push_back(s);
  }
  // stations must not be empty, because front() and back() are read here without a check.
  r.startFrame = line.frameAt(line.stations[stations.front().first].stopM);
  r.endFrame = line.frameAt(line.stations[stations.back().first].stopM);
  const std::string& a = line.stations[stations.front().first].name;
  const std::string& b = line.stations[stations.back().first].name;
  r.lineName = "ルーメン線 " + r.service + " " + a + "→" + b;
  return r;
}

}  // namespace

std::string clockText(long ticks, bool seconds) {
  // Integer division drops any part of a second, and hours are not wrapped at 24. Example: 1080900
  // ticks is 36030 s, shown as "10:00:30".
  const long s = ticks / kTicksPerSecond;
  char buf[32];
  if (seconds) {
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 3600, s / 60 % 60);
  }
  return buf;
}

std::vector<RouteInfo> buildRoutes(const Line& line) {
  std::vector<RouteInfo> routes;
  routes.push_back(makeRoute(line, "line_Lumen_up1.dat", "up1", "各駅停車",
                             {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, hms(10, 0, 30)));
  routes.back().stationMovie = true;
  routes.back().percent = 80;
  routes.push_back(makeRoute(line, "line_Lumen_up2.dat", "up2", "快速",
                             {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}, hms(10, 20, 0)));
  routes.back().percent = 120;
  routes.push_back(makeRoute(line, "line_Lumen_up3.dat", "up3", "区間運転",
                             {{2, 0}, {3, 0}, {4, 0}}, hms(10, 40, 15)));
  routes.back().percent = 60;
  routes.push_back(makeRoute(line, "line_lumen_down1.dat", "down1", "夕方 各駅停車",
                             {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, hms(18, 12, 0)));
  routes.back().percent = 150;
  routes.push_back(makeRoute(line, "line_lumen_down2.dat", "down2", "夕方 区間運転",
                             {{1, 0}, {2, 0}, {3, 0}}, hms(18, 40, 30)));
  routes.back().percent = 100;
  for (size_t i = 0; i < routes.size(); ++i) {
    char buf[64];
    // Buttons are numbered from 1 in the order of push_back, from line01.bmp to line05.bmp.
    std::snprintf(buf, sizeof buf, "image/title/line%02zu.bmp", i + 1);
    routes[i].button = buf;
    routes[i].menuText = routes[i].lineName;
  }
  return routes;
}

}  // namespace demo
