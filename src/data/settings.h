// The settings file "railvane.dat", the help text "operation.dat", the per-user options and
// the key map "mascon.dat" with the controller button map.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "data/load_error.h"
#include "data/tables.h"
#include "platform/store.h"

namespace rv {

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

// Reads the settings file; the error carries "stringファイルに誤りがあります".
std::optional<LoadError> loadSettings(const std::string& path, SettingsData& out);

struct HelpText {
  std::string caption;
  std::vector<std::string> lines;
};
// Reads the help text; a missing file gives an empty help text.
HelpText loadHelpText(const std::string& path);

struct Options {
  int optKanko = 0;        // 1: call-outs off
  int optInformation = 0;  // 1: explanations off
  int optAts = 0;          // 1: train protection starts switched off
  int optTunnel = 0;       // 1: visual effects off
  int optMoji = 0;         // 1: texts in the window's labels
};

// Reads the five options; when any of them is absent or not an integer, all five take their
// defaults (0, 0, 0, 0, 1), whatever was read before.
void loadOptions(KeyValueStore& store, Options& out);
// Writes the five options as one transaction; failures are ignored (returns false).
bool saveOptions(KeyValueStore& store, const Options& opts);

struct ControllerMap {
  std::array<int32_t, 6> ctrlPowerCodes{};
  std::array<int32_t, 9> ctrlBrakeCodes{};
  int32_t ctrlEmergencyCode = 0;
};
// Reads P0 ... P5, B0 ... B8, EB in this order; the first missing value ends the reading.
void loadControllerMap(KeyValueStore& store, ControllerMap& out);

struct KeyMap {
  Slots<std::string, 26> masconCodes;
  int count = 0;
};
// Reads "mascon.dat" up to the first line beginning with "#", at most 26 codes. A file that
// cannot be read gives an error that names it.
std::optional<LoadError> loadKeyMap(const std::string& path, KeyMap& out);

}  // namespace rv
