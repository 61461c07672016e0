// The settings file "railvane.dat", the help text "operation.dat", the per-user options and
// the key map "mascon.dat" with the controller button map.
#pragma once

#include <optional>
#include <string>

#include "data/load_error.h"
#include "platform/store.h"
#include "state/settings_data.h"

namespace rv {

// Reads the settings file; the error names the file, the line at fault and what is wrong there.
std::optional<LoadError> loadSettings(const std::string& path, SettingsData& out);

// Reads the help text; a missing file gives an empty help text.
HelpText loadHelpText(const std::string& path);

// Reads the five options; one that is absent, not an integer or neither 0 nor 1 takes its own
// default (Moji 1, the others 0).
void loadOptions(KeyValueStore& store, Options& out);
// Writes the five options as one transaction; false when the write failed.
bool saveOptions(KeyValueStore& store, const Options& opts);

// Reads P0 ... P5, B0 ... B8, EB in this order; the first missing value ends the reading.
void loadControllerMap(KeyValueStore& store, ControllerMap& out);

// Reads "mascon.dat" up to the first line beginning with "#", at most 26 codes. A file that
// cannot be read gives an error that names it.
std::optional<LoadError> loadKeyMap(const std::string& path, KeyMap& out);

}  // namespace rv
