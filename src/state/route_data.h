// What a route file holds: the line and its video, the speed profile, stations, signals, the
// preceding train, lineside objects, sounds, call-outs and the images drawn over the video.
// Filled by loadRoute; positions derived from frames are filled by deriveRoutePositions.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "state/numeric.h"
#include "state/tables.h"
#include "state/vehicle_data.h"

namespace rv {

// Names of the pictures of the animation list in the sprite scene: this prefix and the row.
inline constexpr char kAnimImagePrefix[] = "img_anim";
// Z order of the animation sprite: over the video, under the signs and signals (100).
inline constexpr int kAnimationZ = 99;

struct SpeedUnit {
  int fromFrame = 0;
  int toFrame = 0;
  extended fromSpeed = 0;  // km/h
  extended toSpeed = 0;
  int64_t endPosition = 0;  // cm, derived
};

// How the train treats a station ("[Station]" field 2); the file's number, whatever it is.
enum class StationKind : int32_t {
  Stop = 0,
  Pass = 1,
  StopOther = 2,  // a stop of the second kind, with its own next-station text
  Special = 3,    // its next-station text is the first "[InfoLabel]"
};

struct StationData {
  StationKind trntype = StationKind::Stop;
  std::string Name;
  int Start = 0;   // frame of the stop position
  int genkai = 0;  // half width of the stop window, cm
  int arrsound = 0;
  int depsound = 0;
  int bcksound = 0;
  int deptime = 0;     // 1/30 s
  int position = 0;    // derived, cm
  int position_s = 0;  // derived
  int position_e = 0;  // derived
  int maxspeed = 0;
  int pattern = 0;
  int door = 0;
  int prob = 0;
  int time = 0;
  int person = 0;
  int doorprob = 0;
  int tail = 0;
  int percent = 0;
};

struct SignalRow {
  int holdType = 0, subImage = 0, calloutId = 0, headKind = 0, showFrom = 0, showTo = 0,
      alarmFrame = 0, passFrame = 0, heldAspect = 0, clearTime = 0, forcedAspect = 0,
      holdStation = 0, headX = 0, headY = 0, leftImage = 0, leftX = 0, leftY = 0, rightImage = 0,
      rightX = 0, rightY = 0, subX = 0, subY = 0, extraImage = 0;
  int aspect = 0, image = 0, state26 = 0;  // run-time state of the signal logic
  int leftStopImage = 0, rightStopImage = 0;
  // The alarm point and the passing acted during the current passage of their windows.
  bool alarmActed = false, passActed = false;
};

struct Signal2Row {
  std::array<int, 5> next{};
  std::array<int, 5> supp{};
};

// 35 integers; named positions below.
struct TrafficSignalRow {
  std::array<int, 35> f{};
  static constexpr int kShowFrom = 0, kShowTo = 1, kApproachFrame = 27, kEndFrame = 28,
                       kGoImage = 29, kStopImage = 30, kStopLineFrame = 31, kStopLineCm = 32,
                       kApproachCm = 33, kNoApproachText = 34, kPhase = 26;
  // Phase p (1 ... 6): image, duration, stop flag, countdown.
  static constexpr int phaseBase(int p) { return (p - 1) * 4 + 2; }
};

// The fastest filming speed a speed profile row may give, km/h.
constexpr double kMaxFilmSpeedKmh = 1000;

struct PrecedingTrain {
  int ptStation = 0;
  int ptSpeed = 0;
  int ptDeparture = 0;
  int ptSpread = 0;
  int ptDelay = 0;
};

struct PatternTarget {
  int posCm = 0;
  int speed = 0;
  int signalIndex = 0;
  int stationIndex = 0;
  int kind = 0;  // 2 signal, 3 station stop, speed limits their own kind
};

struct MovieSwitchData {
  int swtype = 0;
  int Start = 0;
  int Stop = 0;
  std::string name;
  int endf = 0;
  bool done = false;
  int next = 0;
  int time = 0;
  int soundf = 0;
  int sound = 0;
};

struct AnnounceRow {
  int sound = 0;
  int side = 0;
  int station = 0;
  int distance = 0;  // metres
  int calloutClip = 0;
  bool played = false;  // run-time flags
  bool calloutQueued = false;
};

struct CalloutClipFile {
  int name = 0;
  std::string filename;
};

struct EnvironmentSound {
  int sound = 0, startFrame = 0, endFrame = 0, refSpeed = 0, loop = 0, pitchFollowsSpeed = 0,
      volumeFollowsSpeed = 0, passTrigger = 0, fade = 0;
  bool started = false;
};

struct Sound2Row {
  int sound = 0, fromStation = 0, toStation = 0;
};

struct DopplerSound {
  int sound = 0, frame = 0, radius = 0, pitchMode = 0, gateStation = 0;
  int sourceCm = 0;  // derived
};

struct SignalCallout {
  int signalRow = 0, kind = 0, clip = 0, mode = 0;
};

struct StationCallout {
  int stationRow = 0, kind = 0, clip = 0;
};

struct Tunnel {
  int startFrame = 0, endFrame = 0, level = 0;
  int tunnelStartCm = 0, tunnelEndCm = 0;  // derived
};

struct Attenuation {
  int startFrame = 0, endFrame = 0, third = 0, value = 0;
};

struct Slope {
  int fromFrame = 0, toFrame = 0;
  fixed4 gradient;  // per mille
};

struct Sign {
  int fromFrame = 0, toFrame = 0, pattern = 0, changeValue = 0;
};

struct Animation {
  int fromFrame = 0, toFrame = 0, interval = 0, firstPattern = 0;
};

struct SpeedLimit {
  int limit = 0, signPattern = 0, kind = 0, startFrame = 0, endFrame = 0, endSignPattern = 0;
  int startCm = 0;  // derived
};

struct SpeedCheck1 {
  int checkSpeed = 0, triggerSpeed = 0, frame = 0, signalRow = 0;
  int checkCm = 0;  // derived
  bool done = false;
};

struct SpeedCheckSection {
  int limit = 0, second = 0, fromFrame = 0, toFrame = 0;
  int fromCm = 0;  // derived
};

struct Crossing {
  int pattern = 0, calloutClip = 0, enterFrame = 0, leaveFrame = 0, stationRow = 0;
};

struct TimeEvent {
  int fromFrame = 0, toFrame = 0, calloutValue = 0;
  bool fired = false;
};

struct SwitchRow {
  int frame = 0, kind = 0;
  bool played = false;
};

// A picture the route file names for the view, with the numbers of its line.
struct RoutePicture {
  std::string file;                         // as written, relative to the program folder
  int size = 0;                             // "[SignImageList]": the sign's size in pixels
  int patternWidth = 0, patternHeight = 0;  // "[SignalImageList]" and "[Monitor]"
  int x = 0, y = 0;                         // "[Monitor]": its place on the view
  int line = 0;                             // the line in the file (1-based), for messages
  std::string lineText;                     // that line as read
};

// The lines of "[SignImageList]" and "[SignalImageList]".
inline constexpr int kSignImageLines = 9;
inline constexpr int kSignalImageLines = 4;

// The sections of the route file that name pictures over the video.
enum class RoutePictureList : int32_t {
  Signs,           // [SignImageList]: nine lines in a fixed order
  Signals,         // [SignalImageList]: four lines in a fixed order
  Animation,       // [AnimImageList]
  TrafficSignals,  // [TrafficSignalImageList]
  Monitor,         // [Monitor] of the current vehicle: one picture
};

// One reading of a picture section, in file order: the scene is built from these in this order.
// A section given twice is read twice, and each reading adds pictures of its own. A reading cut
// short by a fault of the file holds the pictures named before the fault.
struct RoutePictureSection {
  RoutePictureList list = RoutePictureList::Signs;
  std::string part;                    // the part of the file the reader named in its messages
  std::vector<RoutePicture> pictures;  // a fixed-order list: its lines by position
};

struct RouteData {
  std::string lineName;
  std::string lineName2;
  int startPosition = 0;
  fixed4 railFriction;
  std::string videoName;
  int oneMan = 0;
  int oneMan2 = 0;

  Table<SpeedUnit, 30000> speedUnits;
  Table<StationData, 501> stations;
  Table<int, 501> stopSounds;
  Table<SignalRow, 501> signals;
  Table<Signal2Row, 501> signal2;
  Table<int, 11> speedSignalTable;
  Table<TrafficSignalRow, 501> trafficSignals;
  int preTrainStartFrame = 0;
  int preTrainEndFrame = 0;
  Table<PrecedingTrain, 999> precedingTrains;
  // Derived: targets of the protection patterns, sorted by position. Room for every entry the
  // route can produce (each signal, station and speed limit, twice on a row boundary).
  std::vector<PatternTarget> patternTargets;

  // Images and video switches.
  std::string staffImage, surfaceImage, subDisplayImage;
  Table<int, 10> staffSwitchFrames;
  Table<int, 100> movieStops;
  Table<MovieSwitchData, 100> movieSwitches;
  extended perspectiveDepth = 0;  // metres
  int perspectiveScale = 0;       // pixels
  ImageBlock monitorImage;

  // Sounds and call-outs.
  Table<std::string, 501> routeSoundFiles;
  int signalStopSound = 0;
  int signalStopFollowUp = 0;             // kept apart from the rows so row 99 cannot replace it
  Table<AnnounceRow, 500> announcements;  // row k of the file (from 1) is index k - 1
  Slots<std::string, 22> calloutFiles;
  Table<CalloutClipFile, 1000> calloutClips;  // clips 22, 23, ... of the second call-out list
  Table<EnvironmentSound, 501> environmentSounds;
  Table<Sound2Row, 501> sound2Rows;
  Table<DopplerSound, 501> dopplerSounds;
  Table<std::string, 1000> otherCalloutFiles;
  Table<std::string, 1000> limitCalloutFiles;
  Table<SignalCallout, 501> signalCallouts;
  Table<StationCallout, 501> stationCallouts;

  // Lineside objects.
  Table<Tunnel, 501> tunnels;
  Table<Attenuation, 501> attenuations;
  int tunnelResistance = 0;
  Table<Slope, 501> slopes;
  Table<Sign, 501> signs;
  Table<Animation, 501> animations;
  Table<SpeedLimit, 501> speedLimits;
  int maxSpeedCheck = 0;
  Table<SpeedCheck1, 501> speedChecks1;
  Table<SpeedCheckSection, 501> speedChecks2;
  Table<SpeedCheckSection, 501> speedChecks3;
  Table<Crossing, 1000> crossings;
  Table<TimeEvent, 100> timeEvents;
  Table<SwitchRow, 500> switches;

  // Images over the video.
  int signalOffsetX = 0;
  int signalOffsetY = 0;
  Table<std::string, 100> animImageFiles;
  Table<std::string, 100> trafficSignalImageFiles;
  std::vector<RoutePictureSection> pictureSections;

  int stationCount() const { return stations.count(); }
  int signalCount() const { return signals.count(); }
  int signal2Count() const { return signal2.count(); }
  int speedUnitCount() const { return speedUnits.count(); }
  int routeSoundCount() const { return routeSoundFiles.count(); }
  int announcementCount() const { return announcements.count(); }
  int calloutClipCount() const { return 22 + calloutClips.count(); }
  int animImageCount() const { return animImageFiles.count(); }
};

}  // namespace rv
