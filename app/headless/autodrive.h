// An automatic driver for end-to-end runs of whole routes. It acts once per tick through the
// driver's own inputs (controller handle positions and typed keys):
//  - obey: drives to every stop of the timetable, keeps below the section's maximum, the speed
//    limits and the speed of the signal ahead, stops before a signal at stop, confirms the
//    warning bell with the brake applied, and types a key now and then so that the vigilance
//    device stays quiet;
//  - ignore: takes full power at once and never brakes, confirms or touches anything again.
#pragma once

#include <string>

namespace rv {

class DrivingSession;

enum class DriveMode { None, Obey, Ignore };

// "obey", "ignore"; DriveMode::None for anything else.
DriveMode parseDriveMode(const std::string& text);

class AutoDriver {
 public:
  explicit AutoDriver(DriveMode mode) : mode_(mode) {}
  // Whether act() would act at this instant.
  bool due(double nowMs) const { return mode_ != DriveMode::None && nowMs + 1e-6 >= nextActMs_; }
  // Called before every instant of the simulated clock; acts at most once per 100 ms.
  void act(DrivingSession& s, double nowMs);

 private:
  double allowedSpeed(DrivingSession& s) const;
  void setPower(DrivingSession& s, int notch);
  void setBrake(DrivingSession& s, int position);

  DriveMode mode_;
  double nextActMs_ = 0;
  double nextKeyMs_ = 0;
  int power_ = -1, brake_ = -1;  // the positions last given (-1: none yet)
};

}  // namespace rv
