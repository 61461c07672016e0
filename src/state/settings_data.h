// What the settings file "railvane.dat", the help text "operation.dat", the key map "mascon.dat"
// and the per-user store hold once they are read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/tables.h"

namespace rv {

// The largest view the settings may ask for (an 8K screen): the view is composed in pictures of
// its size, and a larger one would take gigabytes for nothing any screen shows.
inline constexpr int kMaxViewWidth = 7680;
inline constexpr int kMaxViewHeight = 4320;

struct SettingsData {
  int videoFps = 0;
  int videoLengthFactor = 0;
  int staffImageLeft = 0;
  int videoWidth = 0;
  int videoHeight = 0;
  std::string videoFolder;
  std::string textForward, textNeutral, textReverse;
  std::string textStop, textPass, textStop2;
  std::string textBrakeOff, textPowerOff;
  std::string textApply, textMaintain, textRemove, textHold, textHold2;
  std::string textEmergency, textConstSpeed, textCars, textTrafficSignal;
  std::array<std::string, 2> textStops;
  std::array<std::string, 2> textDoors;
  std::array<std::string, 3> textGears;
  Slots<std::string, 100> infoLabels;
  int infoLabelCount = 0;
  // Menu captions given by the file; empty when the file does not give them.
  std::string menuStart, menuMove, menuDisplay, menuControl, menuSave;
};

struct HelpText {
  std::string caption;
  std::vector<std::string> lines;
};

struct Options {
  int optCallouts = 0;     // 1: call-outs off
  int optInformation = 0;  // 1: explanations off
  int optAts = 0;          // 1: train protection starts switched off
  int optTunnel = 0;       // 1: visual effects off
  int optMoji = 0;         // 1: texts in the window's labels
};

struct ControllerMap {
  std::array<int32_t, 6> ctrlPowerCodes{};
  std::array<int32_t, 9> ctrlBrakeCodes{};
  int32_t ctrlEmergencyCode = 0;
};

struct KeyMap {
  Slots<std::string, 26> masconCodes;
  int count = 0;
};

}  // namespace rv
