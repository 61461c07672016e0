// Pictures of the pack: cab panels with their needles, lamps and indicator strips, the signs and
// signals drawn over the video, and the title window's pictures and buttons.
#pragma once

#include <QImage>

#include <string>
#include <vector>

#include "line_layout.h"

namespace demo {

// The colour every transparent picture uses for its see-through parts (and as its bottom-left
// pixel, which names the transparent colour).
constexpr unsigned kKeyColor = 0xffff00ff;

// Geometry of one round gauge on the panel; the needle picture is a square of side 2 × radius
// whose centre is the pivot, so Left/Top = centre − radius.
struct Gauge {
  int cx, cy, radius;
  double minValue, maxValue;  // scale ends, at −135° and +135° from straight up
  int zeroAngle() const { return -135; }
  double degreesPerUnit() const { return 270.0 / (maxValue - minValue); }
};

struct LampArt {
  std::string section;  // vehicle file section, e.g. "[Lamp_Door]"
  std::string file;     // picture name inside the vehicle's image folder
  std::string label;
  unsigned litColor;
  int x, y;
};

struct PanelLayout {
  Gauge pressure{110, 302, 50, 0, 1000};
  Gauge speed{250, 300, 54, 0, 140};
  Gauge third{390, 302, 46, -500, 500};  // ammeter, or brake pipe gauge on the railcar
  int notchX = 440, notchPY = 250, notchBY = 272, notchW = 190, notchH = 18;
  int digiX = 222, digiY = 320, digiW = 56, digiH = 22;
  int cabSigX = 8, cabSigY = 300, cabSigW = 48, cabSigH = 24;
  int clockX = 32, clockY = 268, clockR = 20;
  std::vector<LampArt> lamps;
};

struct VehicleArt {
  std::string imageDir;  // folder of the panel pictures, relative to the vehicle file, with '/'
  std::string title;     // shown on the panel
  bool diesel = false;
  bool oneHandle = true;
  bool automaticBrake = false;
  int powerNotches = 4;
  int brakeNotches = 8;  // including EB
  double speedScale = 140;
  PanelLayout layout;
};

// Fills the lamp list of the layout for a vehicle.
void addStandardLamps(VehicleArt& v);

class Pack;
// Writes the panel picture, the tunnel overlay, the needles, lamps, strips, digital speed and
// cab-signal pictures of a vehicle under folder (the vehicle's folder in the pack, "" or "dc/").
void writeVehicleArt(const Pack& pack, const std::string& folder, const VehicleArt& v);

// Route images: the nine sign pictures and the four signal pictures named by [SignImageList] and
// [SignalImageList], under image/route/.
void writeRouteSignArt(const Pack& pack, const Line& line);

// Head picture number (0 … 42) of the lineside signal images: which lamps it lights.
std::string signalImageAspect(int image);

struct RouteInfo;
// Title pictures, menu, route buttons, train buttons.
void writeTitleArt(const Pack& pack, const Line& line, const std::vector<RouteInfo>& routes);
// Timetable, paused-screen and side display pictures of one route.
void writeRouteStaffArt(const Pack& pack, const Line& line, const RouteInfo& route);

}  // namespace demo
