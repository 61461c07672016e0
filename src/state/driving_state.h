// The driving state: every quantity of one run, owned by the driving session and passed by
// reference to every subsystem. Value-initialised at the start of every run, then loaded.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "state/cab_display.h"
#include "state/modes.h"
#include "state/numeric.h"
#include "state/route_data.h"
#include "state/run_report_data.h"
#include "state/scenario_choice.h"
#include "state/settings_data.h"
#include "state/signal_indication.h"
#include "state/sound_desk.h"
#include "state/vehicle_data.h"

namespace rv {

using flag = uint8_t;

// Slots of the display texts.
enum TextSlot {
  kReverserText = 0,
  kPowerText = 1,
  kBrakeText = 2,
  kModeText = 3,
  kStationText = 4,
  kBoardingText = 5,
  kDoorSideText = 6,
  kClockText = 7,
  kTrafficSignalText = 8,
  kTrafficWaitText = 9,
  kGuidanceText = 10,
  kSpeedText = 11,
  kAdviceText = 12,
  kGuidanceText2 = 13,
  kFromStationText = 14,
  kToStationText = 15,
  kRemainingText = 16,
  kMaxSpeedText = 19,
  kTextSlotCount = 20,
};

// Sprite ids of the cab panel elements (-1: the vehicle has no such element).
struct PanelSprites {
  int panel = -1, panel2 = -1;
  int lampDoor = -1, lampPower = -1, lampEB = -1, lampGen = -1, lampAir = -1, lampFin = -1,
      lampEle = -1, lampAts1 = -1, lampAts2 = -1, lampAts3 = -1, lampTasc1 = -1, lampTasc2 = -1,
      lampTasc3 = -1, lampAtsp1 = -1, lampAtsp2 = -1;
  int lampG = -1, lampYG = -1, lampY = -1, lampYY = -1, lampR = -1, lampFwd = -1, lampNeut = -1,
      lampBack = -1, lampConst = -1, lampStop = -1, lampSuppress = -1;
  int needleSpeed = -1, needleBrake = -1, needleER = -1, needleBP = -1, needleMR = -1,
      needleSAP = -1, needleBC = -1, needleV = -1, needleI = -1, needleBCL = -1, needleMRL = -1,
      needleIpL = -1, needleIbL = -1;
  int clock = -1;  // the analog clock's face, drawn by the view
  std::array<int, 11> others{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // Route images.
  int stopBoard = -1, stopLineS = -1, stopLineM = -1, stopLineE = -1, slope = -1, limit = -1,
      remain = -1, cross1 = -1, cross2 = -1, otherSign = -1;
  int signal = -1, signalS = -1, signalL = -1, signalR = -1, monitor = -1;
  // Road traffic signals: the light and its repeater, created from the traffic signal pictures.
  int trafficLight = -1, trafficRepeater = -1;
  int animation = -1;  // shows one picture of the route's animation list
  int other(int i) const { return i >= 0 && i < 11 ? others[i] : -1; }
};

// The hands of the analog clock on its 50 x 50 face: end points from (25, 25).
struct ClockHands {
  int hourX = 25, hourY = 25, minuteX = 25, minuteY = 25, secondX = 25, secondY = 25;
  int version = 0;  // incremented whenever the hands were redrawn
};

// Upcoming speed limits (slots 0-2) and speed checks (slots 3-5) ahead of the train.
struct LimitSlot {
  enum State : int32_t { ActiveLimit = 0, ActiveCheck = 1, Empty = 9 };
  int32_t row = 0;    // row of "[SpeedLimit]" or "[SpeedCheck1]"
  int32_t speed = 0;  // km/h
  int32_t brakeDistCm = 0;
  int32_t remainCm = 0;
  int32_t state = Empty;
};

// A clip of the call-out queue: the list it comes from, its number there and the wave the
// call-out channel is bound to for it (-1: the list names no file, and the clip is silent).
struct CalloutClip {
  enum List : int32_t { None = -1, Fixed = 0, Sign = 1, Limit = 2 };
  int32_t list = None;  // Fixed: calloutWaves, Sign: otherCalloutWaves, Limit: limitCalloutWaves
  int32_t index = 0;
  int32_t wave = -1;
  bool filled() const { return list != None; }
};
constexpr int kCalloutQueueSlots = 12;

// The folders and the chosen scenario (programFolder, vehicleFolder, ...) are its base.
struct DrivingState : ScenarioChoice {
  // Loaded data.
  SettingsData settings;
  KeyMap keyMap;
  ControllerMap controllerMap;
  Options options;
  VehicleData veh;
  RouteData route;
  HelpText help;
  // Values that loaded but make the run doubtful, one text each naming file and line.
  std::vector<std::string> loadWarnings;

  // Motion and time.
  extended speedKmh = 0;
  extended positionCm = 0;
  extended stopTargetCm = 0;
  extended remainingCm = 0;
  extended frameMs = 0;
  int stepsPerSecond = 60;
  int32_t clockTicks = 0;
  extended clockAccumMs = 0;
  int32_t videoFrame = 0;
  int32_t prevVideoFrame = 0;
  int32_t decodedFrame = 0;
  MovieMode movieMode = MovieMode::RouteVideo;
  flag movieReady = 0;
  int32_t movieDirection = 0;
  int32_t subMovieFrame = 0, subMovieOffset = 0, subMovieEnd = 0;
  flag decodeBusy = 0;
  int32_t videoFrameCount = 0;
  std::string videoDecoder;  // which decoder the video runs on, as the value display says it
  extended frameAccum = 0, frameAccumRest = 0;
  extended filmSpeedKmh = 0;
  int speedUnitIndex = -1;
  int32_t tickCount = 0;
  fixed4 gradientPermil;
  fixed4 headGradient;  // gradient under the train head, per mille
  flag inTunnel = 0;
  int32_t precedingTrainFrame = 0;
  flag autoRun = 0;
  // The train ran into an end of the line (the end of the video and its speed profile) and
  // stands there; lineEndReported once the driver was told.
  flag lineEndReached = 0, lineEndReported = 0;
  flag freezeSpeed = 0;
  extended stepDistanceCm = 0;

  // Handles and notches.
  int32_t reverser = 1;
  int32_t powerHandle = 0, powerNotch = 0;
  int32_t brakeHandle = 0, brakeNotch = 0, sapNotch = 0, elecBrakeNotch = 0;
  flag holdPosition = 0;
  flag justLeftHold = 0;
  int32_t suppressLevel = 0;
  int32_t powerMode = 0;
  int32_t constSpeedActive = 0;
  flag powerDelayPending = 0, brakeDelayPending = 0, sapDelayPending = 0, elecBrakeDelayPending = 0;
  int32_t powerDelayElapsed = 0, brakeDelayElapsed = 0, sapDelayElapsed = 0,
          elecBrakeDelayElapsed = 0;
  flag atsEmergency = 0, atsServiceMax = 0, ebDeviceEmergency = 0;

  // Traction, resistance and motion.
  fixed4 tractionForce, tractionForceCopy, tractionForceMeter, resistanceForce, brakeForce;
  fixed4 adhesionCoeff, adhesionLimit, predictedSpeed;
  extended tractionAccel = 0, netAccel = 0;
  fixed4 loadedMass, loadedMotorMass, loadedTrailerMass;
  std::string slipText;
  int32_t motorCurrent = 0;
  int32_t currentPRow = 0;
  flag stepAdvancePending = 0;
  int32_t stepAdvanceMs = 0;
  flag stepChanged = 0;
  int32_t ammeterTarget = 0, ammeterShown = 0;
  extended bodyPitch = 0, bodyPitchVel = 0, pitchJerk = 0, pitchAccelPrev = 0;
  int32_t panelShiftY = 0;
  int32_t notchingCurrentBoost = 0;
  DriveState driveState = DriveState::Coasting;

  // Brakes.
  fixed4 mrPressure, erPressure, sapPipePressure, bcMotor, bcTrailer;
  extended bpPressure = 0;
  extended feedPressure = 0;
  extended elecBrakeCurrent = 0;
  int32_t currentBRow = 0;
  extended commandedDecel = 0;
  fixed4 shoeFactor;
  flag compressorOn = 0;
  extended brakeCommandGauge = 0, brakeCommandTarget = 0;
  fixed4 hornNeedleDip;
  extended hornDipStep = 0;
  int32_t servicePressMax = 0, ebPressMax = 0, sapPressMax = 0;
  fixed4 lineVoltage, lineVoltageShown;

  // Engine and gearbox.
  EngineState engineState = EngineState::Running;
  int32_t engineSwitch = 0;
  int32_t engineSwitchTicks = 0;
  int32_t gearLever = 1;  // the gear row the lever selects, 0 neutral: a row number like engineRow
  int32_t engineRow = 0;
  int32_t clutchOut = 0;
  int32_t gearShiftTimer = 0;
  extended engineRpmTarget = 0, engineRpmShown = 0;

  // Signals and protection.
  int32_t atsOn = 1;
  SignalShown signalShown;  // the picture of the signal in view (signalImageNow) and its meaning
  int32_t signalImagePrev = 999, signalInView = 999, signalCalloutNow = 999;
  int32_t signalSpeed = 999;
  flag signalSuppress = 0;
  flag atsAlarm = 0, atsChime = 0;
  int32_t atsAlarmTicks = 0;
  PatternState patternState = PatternState::None, patternStatePrev = PatternState::None;
  int32_t patternSpeed = 0;
  extended patternPosCm = 0;
  int32_t patternSignal = 999;
  int32_t sectionMaxSpeed = 0;
  int32_t ebDeviceTicks = 0;
  flag limitSignBlink = 0;
  int32_t signImageShown = 999;
  int32_t crossingShown = -1;
  std::array<int32_t, 11> crossingQueue{};
  int32_t atsAlarmSpeed = 0;           // signalSpeed when the bell started
  flag atcBraking = 0;                 // the cab signal demands a brake
  flag protectionBrakeLampLit = 0;     // [Lamp_Ats2] lit because a protection brake is in force
  int32_t cabIndicatorShown = 0;       // 1-based cab indication shown by a check section, 0 none
  int32_t patternP = 0, patternQ = 0;  // pattern and approach speed of this tick, km/h
  int32_t signalAspectInView = 999;    // aspect of the signal in view, 999 none
  // Road traffic signals: the phase and pictures last drawn (999: none).
  int32_t trafficPhaseShown = 999, trafficLightShown = 999, trafficRepeaterShown = 999;
  // The protection log: its last lines, and how many lines were ever written.
  struct ProtectionLogLine {
    int32_t tickCount = 0;
    std::string text;
  };
  std::deque<ProtectionLogLine> protectionLog;
  int64_t protectionLogTotal = 0;

  // Stations and doors.
  int32_t currentStation = 0;
  int32_t nextStation = 0;
  std::vector<flag> stationArrivedFlag, stationStopped, stationDeparted, stationDoorsClosed,
      stationOneManEvent;
  int32_t stationsPassed = 0;
  flag doorsOpen = 0;
  flag doorsNotClosed = 0;
  int32_t doorClosingTicks = 0;
  int32_t doorSideSelect = 0;
  int32_t manualAnnounceIndex = 0;
  flag stopRequestPending = 0;
  int32_t stopRequestTicks = 0;
  flag runEnded = 0;
  int32_t fadeOutStep = 0;
  int32_t lastStationEventTicks = 0;      // clockTicks of the last arrival or departure event
  flag stoppedAtStation = 0;              // set at every processed arrival
  int32_t boardingRoll = 0;               // drawn 0 ... 99 when a stop window is entered
  int32_t boardingDoorProb = 0;           // doorprob of that station
  flag stopAlarmLatched = 0;              // the stop approach alarm sounded on this approach
  std::vector<flag> signalStopAnnounced;  // per station
  std::vector<int> routeSoundSeconds;     // length of each route sound in whole seconds

  // Loaded sounds: lengths of the vehicle sounds in whole seconds, and the call-out clips as waves
  // of the mixer (Mixer::kNoWave where the list names no file) that the call-out channel is bound
  // to clip by clip: 0-21 the fixed clips, 22 onward the second call-out list.
  std::vector<int> driveSoundSeconds;
  std::vector<int> calloutWaves, otherCalloutWaves, limitCalloutWaves;

  // The call-out queue: clips waiting for the call-out channel, slot 0 the head (the filled slots
  // are always 0 ... n - 1). calloutHeadStarted once the head was given to the channel,
  // calloutQueueBusy while a clip is being added; lastCalloutId identifies the sign or limit the
  // call-out key last called out (a repeat is refused). The clip the channel was last given and
  // how many it was given in all, for the sound log.
  std::array<CalloutClip, kCalloutQueueSlots> calloutQueue{};
  flag calloutHeadStarted = 0, calloutQueueBusy = 0;
  int32_t lastCalloutId = 0;
  CalloutClip calloutClipStarted;
  int32_t calloutStarts = 0;
  // Lineside sounds: the damping of the speed-dependent route sounds, 0.1 ... 1.
  extended soundAttenuation = 1.0;

  // Running sounds: per motor layer and per gear sound the level read from its speed points and
  // its gate (100 while its condition holds, decaying otherwise), the masters that follow the
  // handles, the percent levels of the two running bands that sound, and the one-shot latches of
  // the brake air and emergency-brake sounds.
  std::vector<extended> motorLayerLevel, motorLayerGate, gearLayerLevel, gearLayerGate;
  extended motorMaster = 1.0, gearMaster = 1.0;
  int32_t runBandLow = 0, runBandHigh = 0;
  flag brakeAirLatch = 0, ebSoundLatch = 0;
  // The brake squeal's level, hundredths of a decibel: it dies away from the level it was last
  // given.
  int32_t brakeSquealVolume = 0;
  // What the rules know of the mixer's channels, and the sounds they asked for in this batch.
  SoundDesk sound;
  // Lineside events: the preceding train, gradients, upcoming limits, signs, animations,
  // crossings and tunnels.
  int32_t precedingTrainSpeed = 0;  // km/h
  int32_t precedingFilmSpeed = 0;   // km/h of the filming run where the preceding train is
  int32_t precedingTrainAccum = 0;
  std::array<int32_t, kMaxCars> gradientHistory{};  // per mille, one per car from the head
  extended gradientSamplePos = 0;                   // cm
  std::array<LimitSlot, 6> limitSlots{};
  flag limitEndSign = 0;
  int32_t limitSignSpeed = 0;
  int32_t limitSignImage = 999;  // 999: none
  int32_t signTicks = 0;
  int32_t animTicks = 0, animStep = 0, animStepShown = 999;
  int32_t tunnelLevel = 0;

  // Controls.
  flag swapKeys28 = 0;
  int32_t powerHandlePrev = 0, brakeHandlePrev = 0;
  flag horn4Held = 0, horn2Held = 0, hornButtonHeld = 0;
  int32_t hornPartTicks = 0;
  flag key4Held = 0, buzzerHeld = 0;
  // Remaining distance marked by Backspace: the remaining-distance bar counts the train length
  // down from it (0: no mark).
  extended stopMarkCm = 0;
  flag visualEffectsOff = 0;

  // Cab view.
  std::array<int32_t, 10> bcHistory{};
  extended lastStepMs = 0;  // idle-loop clock at the last dynamics step
  // Bar positions of the linear gauges before the panel shift, once the idle loop has set them
  // (the layout Top until then).
  flag gaugeBarsSet = 0;
  int32_t barYBC = 0, barYMR = 0, barYIp = 0, barYIb = 0;
  // Measured extent of each display text when it was last drawn.
  std::array<int32_t, kTextSlotCount> textWidths{}, textHeights{};
  PanelSprites sprites;  // the view's: the rules write `display`
  CabDisplay display;    // what the cab shows
  ClockHands clockHands;
  int lastClockSeconds = -1;

  // Texts shown to the driver.
  std::array<std::string, kTextSlotCount> statusTexts;
  std::string& text(TextSlot slot) { return statusTexts[slot]; }

  // Advice and run control.
  std::string lastAdviceCode;
  RunReport report;
  // A one-man train stopped beyond the window of a station where it had to stop: that station,
  // for the overrun dialog (-1: none); overrunOffered once the dialog was offered for it.
  int32_t overrunStation = -1;
  flag overrunOffered = 0;
  std::vector<int> pausedChannelState = std::vector<int>(320, 0);
};

// The blinking rule of every blinking lamp or sign: lit when tickCount mod 10 = 0, dark when
// tickCount mod 5 = 0 and mod 10 != 0, otherwise unchanged. Returns the new visibility.
inline bool blinkVisibility(int32_t tickCount, bool current) {
  if (tickCount % 10 == 0) return true;
  if (tickCount % 5 == 0) return false;
  return current;
}

}  // namespace rv
