// Pictures of the pack: cab panels with their needles, lamps and indicator strips, the signs and
// signals drawn over the video, and the title window's pictures and buttons.
#pragma once

#include <QImage>
#include <QRect>

#include <string>
#include <vector>

#include "line_layout.h"

namespace demo {

// The caption of the driving window's first menu item while the run goes on, and while it is
// paused (the program writes them over the settings file's "[Start]" caption when the run
// starts), without their accelerators.
constexpr const char* kPauseCaption = "一時停止";
constexpr const char* kResumeCaption = "運転再開";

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

// Every lamp of the panel, lit picture and the dark cell painted under it, has this size.
constexpr int kLampWidth = 38;
constexpr int kLampHeight = 16;

struct LampArt {
  std::string section;  // vehicle file section: "[Lamp_Door]", "[Signal_Suppress]", "[Others]"
  int row = 0;          // row of an "[Others]" lamp in its list
  std::string file;     // picture name inside the vehicle's image folder
  std::string label;
  unsigned litColor;
  int x, y;
  // "[Lamp_Door]", or "[Others] 4" for a row of the list.
  std::string name() const;
};

// The analog clock: the program draws its hands as black lines from the centre of a 50 × 50
// picture that is see-through elsewhere, so the face is painted into the panel picture, centred
// on the "[Clock]" point: a light disc of radius kClockFaceRadius with a dark rim and hour ticks
// beyond the hands' reach (the minute hand is clockR long, the hour hand 0.6 clockR).
constexpr int kClockSquare = 50;
constexpr int kClockFaceRadius = 23;

// Where everything sits on the 640 × 360 cab view. The desk starts at y 250 at the sides (242 in
// the middle); left to right: the cab signal and two lamps, the brake gauge (MR/BC) with the
// vehicle's name under it, the speedometer, the ammeter (brake pipe gauge on the railcar), a
// column with the digital speed and the protection lamps, and the notch strips with the clock
// beside them above the lamp grid. Nothing overlaps but a needle over its dial, a lamp over its
// own dark cell, an indicator over its frame and the clock's hands over its face (tests/demo
// checks it).
struct PanelLayout {
  Gauge pressure{112, 297, 40, 0, 1000};
  Gauge speed{218, 302, 50, 0, 140};
  Gauge third{324, 297, 40, -500, 500};  // ammeter, or brake pipe gauge on the railcar
  int notchX = 436, notchPY = 254, notchBY = 274, notchW = 144, notchH = 18;
  int clockX = 607, clockY = 277, clockR = 18;  // "[Clock]": centre and minute hand length
  int gridY = 303;                              // top of the lamp grid's first row
  int digiX = 374, digiY = 252, digiW = 56, digiH = 22;
  int gearX = 374, gearY = 278, gearW = 56;  // gear strip of the railcar, notchH high
  int cabSigX = 13, cabSigY = 256, cabSigW = 48, cabSigH = 24;
  int titleX = 12, titleY = 344;  // name plate of the vehicle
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

// A feature painted into a vehicle's panel picture and the rectangle it covers.
struct PanelArea {
  std::string what;  // "speed dial", "cell [Lamp_Door]", "notch strip frame", "name plate" ...
  QRect rect;
};
// The panel picture ([Panel]): the desk with its dials, the dark lamp cells, the frames of the
// indicators and the vehicle's name plate. Every feature drawn on the desk is added to painted
// when it is given.
QImage panelPicture(const VehicleArt& v, std::vector<PanelArea>* painted = nullptr);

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
