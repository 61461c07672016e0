// The sounds of the pack, synthesised: running noise, motors, engine, air, doors, horns, bells,
// and the spoken call-outs and announcements.
#pragma once

#include <string>
#include <vector>

#include "line_layout.h"

namespace demo {

class Pack;

// Vehicle sound numbers: the position of each sound in a vehicle's [DriveSound] list. Numbers 0 to
// 12 are the running noise in 10 km/h bands.
enum DriveSound {
  kRunBand0 = 0,
  kAirRelease = 13,
  kAirApply,
  kEmergency,
  kClickBrake,
  kClickPower,
  kReverser,
  kAtsBell,
  kAtsChime,
  kAtsConfirm,
  kAtc,
  kHorn,
  kHorn2,
  kWhistleLoop,
  kDoorOpen,
  kDoorClose,
  kDepSign,
  kBuzzer,
  kSqueal,
  kCpStart,
  kCpLoop,
  kCpEnd,
  kStopAlarm,
  kAtsWarn,
  kEbRing,
  kSuppressOn,
  kSuppressOff,
  kHasten1,
  kHasten2,
  kExhaust,
  kCharge,
  kPoints,
  kStep,
  kIdle,
  kIdleDoor,
  kEngineStart,
  kEngineStop,
  kDriveSoundCount
};

enum class Family { kE233, k209, kKiha };

// File base names of the drive sounds, in list order.
const std::vector<std::string>& driveSoundNames();

struct MotorLayer {
  std::string file;  // base name
  int kagen;
  double speed[4], rate[4], volume[4];
};
// The motor (or engine) layers of a vehicle family, in [EngineSound1] order.
std::vector<MotorLayer> motorLayers(Family f);

// Folder of a family's sounds inside its vehicle folder, with '/': "sound/E233/".
std::string vehicleSoundDir(Family f);

// Writes every sound a vehicle names, under vehicleFolder ("" or "dc/").
void writeVehicleSounds(const Pack& pack, const std::string& vehicleFolder, Family f);

// Route sounds: numbers of the [SoundData] list.
enum RouteSound {
  kRouteStartAnnounce = 0,
  kRouteMelody,
  kRouteSignalStop,
  kRouteSignalStopFollow,
  kRouteCrossingBell,
  kRouteTunnel,
  kRoutePlatform,
  kRouteMovieDoors,
  kRouteStationBase  // then per station: arrival, next, soon
};
inline int routeArrivalSound(int station) {
  return kRouteStationBase + 3 * station;
}
inline int routeNextSound(int station) {
  return kRouteStationBase + 3 * station + 1;
}
inline int routeSoonSound(int station) {
  return kRouteStationBase + 3 * station + 2;
}

// The [SoundData] list (paths with '/').
std::vector<std::string> routeSoundFiles(const Line& line);
// Call-out clips: the 22 fixed clips, the signal clips ([KankoSound2]), sign and limit clips.
std::vector<std::string> calloutFiles();
std::vector<std::string> signalCalloutFiles();
std::vector<std::string> otherCalloutFiles();
std::vector<std::string> limitCalloutFiles();

// Writes the route sounds, the call-out clips and the title jingles.
void writeRouteSounds(const Pack& pack, const Line& line);

}  // namespace demo
