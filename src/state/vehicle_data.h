// What a vehicle file holds: handles, brakes, masses, traction, engine and gearbox, protection
// equipment, sounds and the cab panel layout. Filled by loadVehicle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/numeric.h"
#include "state/tables.h"

namespace rv {

// The largest train a vehicle file may describe (the gradient under the train is averaged over
// at most this many cars).
constexpr int kMaxCars = 30;

// Mode codes of the vehicle file. Each holds the number the file gives, whatever it is; the named
// values are the ones the program acts on (docs/glossary.md says what each one means).
enum class HandleType : int32_t { OneHandle = 0, TwoHandles = 1 };  // [Handle]
enum class BrakeType : int32_t {                                    // [BrakeType]
  AutomaticAir = 0,      // brake valve: release, hold, lap, apply ... and emergency
  ElectroPneumatic = 1,  // with a straight air pipe
  ElectricCommand = 2,
};
enum class BrakeBlend : int32_t {  // [BrakeType2]
  AirOnly = 0,
  Blending = 1,              // the motor cars keep [ELBR] while the electric brake works
  DecelerationFeedback = 2,  // air makes up what the electric brake does not
};
enum class PullMode : int32_t { Normal = 0, FirstPositionReleases = 1 };  // [Pull]
enum class InterLock : int32_t { Free = 0, AtEmergencyOnly = 1 };  // [InterLock]; others: locked
enum class EngineType : int32_t { DieselRailcar = 0, ElectricCar = 1 };  // [Engine_Type]
enum class DoorLock : int32_t { None = 0, NoTractionWhileOpen = 1 };     // [DoorLock]
enum class PowerType : int32_t { CurrentSteps = 0, NotchTable = 1 };     // [Power_Type]
enum class ElecBrakeType : int32_t { CurrentRows = 0, NotchRate = 1 };   // [Brake_Type]
enum class BcGaugeCar : int32_t { Trailer = 0, Motor = 1 };  // [Mc]; others: no new samples
enum class AtsType : int32_t { WarningBell = 0, Pattern = 1, CabSignal = 2 };  // [ATS_Type]
enum class GearType : int32_t { Automatic = 0, Manual = 1 };                   // [Gear_Type]

// An image placed on the cab panel. An empty name means the element is absent.
struct Lamp {
  std::string name;
  int Left = 0;
  int Top = 0;
};

// A needle gauge or a linear bar gauge.
struct Meter {
  std::string name;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int zero = 0;      // angle (or bar position) at value 0
  extended one = 0;  // angle per unit of the value
  int sign = 0;      // sign handling of the ammeter
  extended c = 0;    // slope of the first 10 km/h of the speedometer; 0 = linear
};

// A multi-pattern image: position, pattern size and file. `sprite` is the sprite the scene
// building created for it (-1: none).
struct ImageBlock {
  int x = 0;
  int y = 0;
  int patternWidth = 0;
  int patternHeight = 0;
  std::string name;
  int line = 0;  // the line of the file name in its file (1-based), for messages
  int sprite = -1;
};

// The multi-pattern image sections of the vehicle file.
enum class PanelImageSection : int32_t {
  CabSignal,     // [Lamp_signal]
  NotchP,        // [NotchImageP]
  NotchB,        // [NotchImageB]
  NotchP2,       // [NotchImageP2]
  NotchB2,       // [NotchImageB2]
  Gear,          // [GearImageList]
  GearLever,     // [GearImageList2]
  DigitalSpeed,  // [Digi_Speed]
};

// One reading of a multi-pattern image section as the file gave it. A section given twice is read
// twice: each reading places a picture of its own, and the last one is the section's.
struct ImageBlockReading {
  PanelImageSection section = PanelImageSection::CabSignal;
  ImageBlock block;
};

// Click and air sound of one brake position.
struct SoundPair {
  int click = 0;
  int air = 0;
};

// One row of the notch table.
struct NotchRow {
  extended accel0 = 0;  // km/h/s at standstill
  extended accel1 = 0;  // km/h/s at speed1
  int speed1 = 0;       // km/h
  int speed2 = 0;       // km/h
  extended exponent = 0;
  int mode = 0;  // notch group
};

struct CurrentPRow {
  int stepNotch = 0;
  extended coeffK = 0;
  extended speedOffset = 0;
  int stepDelayMs = 0;
  int stepSound = 0;
};

struct CurrentBRow {
  extended coeffA = 0;
  extended offsetB = 0;
  int third = 0;
};

struct EngineCurve {
  int gearSpeed0 = 0, gearSpeed1 = 0, gearSpeed2 = 0;       // km/h
  extended gearForce0 = 0, gearForce1 = 0, gearForce2 = 0;  // kgf of the whole train
};

struct EngineRate {
  int baseRevolutions = 0;
  extended revolutionsPerKmh = 0;
};

struct PowerModeLabel {
  std::string powerModePrefix;
  std::string powerModeLabel;
};

struct SwitchSound {
  int sound = 0;
  int belowSpeed = 0;
  int kind = 0;
};

// A motor or engine sound layer.
struct MotorSoundData {
  std::string index;  // the sound file name
  int kagen = 0;
  extended Speed1 = 0, Speed2 = 0, Speed3 = 0, Speed4 = 0;
  extended Rate1 = 0, Rate2 = 0, Rate3 = 0, Rate4 = 0;
  extended Volume1 = 0, Volume2 = 0, Volume3 = 0, Volume4 = 0;
};

// A gear-change sound of a diesel car.
struct HensokuSoundData {
  std::string index;
  int kagen = 0;
  int gear = 0;
  extended StartSpeed = 0, EndSpeed = 0, StartRate = 0, EndRate = 0, StartVolume = 0, EndVolume = 0;
};

struct VehicleData {
  // Handles and brakes.
  HandleType handleType = HandleType::OneHandle;
  BrakeType brakeType = BrakeType::AutomaticAir;
  BrakeBlend brakeType2 = BrakeBlend::AirOnly;
  int brakeNotchCount = 0;
  int powerNotchCount = 0;
  int notchBackMin = 0;
  int holdMode = 0;
  PullMode pullMode = PullMode::Normal;
  int constNotch = 0;
  int constMinSpeed = 0;
  int backValue = 0;
  InterLock interlockMode = InterLock::Free;
  fixed4 brakeRateMax;
  fixed4 shoeRefSpeed;
  Slots<fixed4, 10> notchDecel;
  extended shoeCoeff = 0;  // "[BrakeRate2]" / 10 000
  int powerDelayMs = 0;
  int brakeDelayMs = 0;
  int elecBrakeDelayMs = 0;
  int powerJerk = 0;
  int sapDelayMs = 0;
  int brakeUpRate = 0;
  int brakeDownRate = 0;
  int sapUpRate = 0;
  int sapDownRate = 0;
  int ammeterMode = 0;
  int ammeterScale = 0;
  int elecBrakeUpRate = 0;
  int elecBrakeDownRate = 0;
  int elecBrakeMaxCurrent = 0;
  extended elecBrakeForceFactor = 0;
  int bpReturnRate = 0;
  int servicePressBase = 0;
  extended servicePressPerLoad = 0;
  int ebPressBase = 0;
  extended ebPressPerLoad = 0;
  int sapPressBase = 0;
  extended sapPressPerLoad = 0;
  int compressorStop = 0;
  int compressorStart = 0;
  EngineType engineType = EngineType::DieselRailcar;
  DoorLock doorLock = DoorLock::None;
  PowerType powerType = PowerType::CurrentSteps;
  ElecBrakeType elecBrakeType = ElecBrakeType::CurrentRows;
  int doorType = 0;
  fixed4 tonsBase, tonsPerLoad;
  fixed4 mtBase, mtPerLoad;
  fixed4 ttBase, ttPerLoad;
  int carCount = 0;
  int trainLength = 0;  // metres
  int ebValue = 0;
  int maxSpeed = 0;
  int elecBrakeLoseSpeed = 0;
  int elecBrakeMinSpeed = 0;
  int elbrPressure = 0;
  BcGaugeCar mcValue = BcGaugeCar::Trailer;
  AtsType atsType = AtsType::WarningBell;
  int atsAlert = 0;
  int atsTime = 0;
  int atsCount = 0;

  // Sounds (vehicle sound numbers = channels).
  Slots<SoundPair, 11> soundBK, soundBR, soundBA;
  Slots<int, 11> soundPA, soundPR, soundPK;
  Slots<int, 3> soundRev;
  int soundEB = 0;
  int soundEBSpeed = 0;
  Slots<int, 2> soundApply;
  int soundAts1 = 0, soundAts2 = 0, soundAts3 = 0, soundAtc = 0;
  int soundHorn = 0;
  int soundHorn2 = 0;
  Slots<int, 3> horn2Parts;
  int horn2Limit = 0;
  fixed4 horn2Factor;
  int soundHorn3 = 0;
  Slots<int, 4> horn4Parts;
  int horn4Limit = 0;
  fixed4 horn4Factor;
  int soundDoorOpen = 0, soundDoorClose = 0;
  Lamp signalSuppressLamp;
  Slots<int, 2> signalSuppressSounds;
  Slots<int, 2> soundHasten;
  std::string key4Text;
  int soundEBring = 0;
  int soundSqueak = 0;
  int soundCpStart = 0, soundCpLoop = 0, soundCpEnd = 0;
  int soundStop = 0, stopSoundMode = 0;
  int soundBuzzer = 0;
  int soundDepSign = 0;
  int soundAtsWarn = 0;
  Table<SwitchSound, 501> switchSounds;

  // Lists.
  Slots<EngineRate, 9> engineRates;
  GearType gearType = GearType::Automatic;
  Table<NotchRow, 11> notches;
  Slots<int, 10> powerModeFirstRow;
  int notchingCurrent = 0;
  extended currentAccel = 0;
  extended currentBaseSpeed = 0;
  Table<CurrentPRow, 100> currentCurveP;
  Slots<int, 10> brakeCurrents;
  Table<CurrentBRow, 100> currentCurveB;
  Table<EngineCurve, 11> engineCurves;
  Table<PowerModeLabel, 10> powerModeLabels;
  Table<int, 10> suppressSpeed;

  // Engine and running sounds.
  Table<MotorSoundData, 100> motorSounds;
  int idleSound = 0, doorIdleSound = 0, engineStartSound = 0, engineStopSound = 0;
  Table<HensokuSoundData, 100> gearChangeSounds;
  Table<std::string, 501> driveSoundFiles;

  // Cab panel.
  Slots<int, 3> clockGeometry;
  Lamp panelImage, panelImage2;
  Lamp lampDoor, lampPower, lampEB, lampGen, lampAir, lampFin, lampEle, lampAts1, lampAts2,
      lampAts3, lampTasc1, lampTasc2, lampTasc3, lampAtsp1, lampAtsp2;
  Lamp lampG, lampYG, lampY, lampYY, lampR, lampFwd, lampNeut, lampBack, lampConst, lampStop;
  Meter needleBrake, needleSpeed, needleBC, needleBCL, needleIpL, needleIbL, needleSAP, needleER,
      needleBP, needleMR, needleMRL, needleV, needleI;
  ImageBlock cabSignalImage;
  Slots<int, 12> cabSignalTable;
  int cabSignalCount = 0;
  ImageBlock notchImageP, notchImageB, notchImageP2, notchImageB2;
  ImageBlock gearImage, gearLeverImage;
  ImageBlock digitalSpeedImage;
  Table<Lamp, 11> otherLamps;
  // Every reading of the image sections above, in file order: the scene is built from these.
  std::vector<ImageBlockReading> imageBlockReadings;

  // The section's image block (the values of its last reading).
  ImageBlock& imageBlock(PanelImageSection s) {
    switch (s) {
      case PanelImageSection::CabSignal:
        return cabSignalImage;
      case PanelImageSection::NotchP:
        return notchImageP;
      case PanelImageSection::NotchB:
        return notchImageB;
      case PanelImageSection::NotchP2:
        return notchImageP2;
      case PanelImageSection::NotchB2:
        return notchImageB2;
      case PanelImageSection::Gear:
        return gearImage;
      case PanelImageSection::GearLever:
        return gearLeverImage;
      case PanelImageSection::DigitalSpeed:
        break;
    }
    return digitalSpeedImage;
  }

  int powerModeCount() const { return powerModeLabels.count(); }
  int suppressCount() const { return suppressSpeed.count(); }
  int engineRowCount() const { return engineCurves.count(); }
  int motorSoundCount() const { return motorSounds.count(); }
  int gearChangeSoundCount() const { return gearChangeSounds.count(); }
  int driveSoundCount() const { return driveSoundFiles.count(); }
  int currentPRows() const { return currentCurveP.count(); }
  int currentBRows() const { return currentCurveB.count(); }
};

}  // namespace rv
