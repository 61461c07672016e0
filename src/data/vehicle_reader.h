// The vehicle file reader.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/load_error.h"

namespace rv {

struct VehicleData;
struct ImageBlockReading;

// Where the sections that make a train runnable were read: the line of the section's header,
// 0 when the file does not have it (the last one counts when a section is repeated).
struct VehicleSectionLines {
  int brake = 0;
  int power = 0;
  int tons = 0;
  int cars = 0;
  int maxSpeed = 0;
};

struct VehicleLoadTarget {
  VehicleData& veh;
  VehicleSectionLines* sections = nullptr;  // filled when given
};

// Reads the vehicle file at `path`. Errors carry "車両ファイルに誤りがあります" followed by the
// label of the part being read, or the message of a consistency check. "[Cars]" outside
// 1 ... kMaxCars is an error of its line. The pictures of the image sections are recorded in
// `imageBlockReadings`, not loaded; on an error the vehicle holds what was read before it.
std::optional<LoadError> loadVehicle(const std::string& path, VehicleLoadTarget target);

// The error for the picture of an image section reading that cannot be loaded:
// "車両ファイルに誤りがあります" followed by the section's header, naming the file name's line.
LoadError imageBlockError(const ImageBlockReading& reading, const std::string& path);

// A file without the sections no run can do without ("[Brake]", "[Tons]", "[Cars]") is not a
// vehicle file (another data file chosen by mistake): an error naming the file.
std::optional<LoadError> checkVehicleSections(const VehicleSectionLines& lines,
                                              const std::string& path);

// Values that load but make a run meaningless ("[Tons]" 0 or less, "[MaxSpeed]" 0 or less,
// "[Power]" 0 or less), one text per value naming the file and the line.
std::vector<std::string> vehicleWarnings(const VehicleData& veh, const VehicleSectionLines& lines,
                                         const std::string& path);

}  // namespace rv
