// The five scenarios of the title menu: which stations of the Lumen line each one serves, its
// timetable, and the names of its pictures.
#pragma once

#include <string>
#include <vector>

#include "line_layout.h"

namespace demo {

constexpr long kTicksPerSecond = 30;  // clock ticks of the timetable
// A departure time no run reaches (92 hours): the preceding train stays where it stopped.
constexpr long kPrecedingTrainStays = 9999999;

struct RouteStop {
  int station = 0;    // index into Line::stations
  int trntype = 0;    // 0 stop, 1 pass
  long arrTicks = 0;  // arrival (first stop: same as departure)
  long depTicks = 0;  // departure or passing time
};

struct RouteInfo {
  std::string file;      // "line_Lumen_up1.dat"
  std::string button;    // "image/title/line01.bmp"
  std::string id;        // "up1": names the route's pictures
  std::string lineName;  // window caption
  std::string menuText;  // text of the route button
  std::string service;   // "各駅停車", "快速", ...
  int percent = 100;     // passenger load
  bool stationMovie = false;
  std::vector<RouteStop> stops;
  int startFrame = 0;
  int endFrame = 0;
};

std::vector<RouteInfo> buildRoutes(const Line& line);

// "10:01:30" from clock ticks.
std::string clockText(long ticks, bool seconds = true);

}  // namespace demo
