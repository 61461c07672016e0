// The serial master controller's port settings: which port, and its line settings. The choice is
// remembered in the per-user store. A Windows port name ("COM1") maps to a Linux device
// ("/dev/ttyS0"); a device path is used as it stands.
#pragma once

#include <string>

#include "platform/store.h"

namespace rv {

struct SerialSettings {
  enum class Parity { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
  enum class Flow { None = 0, Hardware = 1, Software = 2 };
  std::string port = "COM1";
  int baudRate = 9600;
  int dataBits = 8;
  int stopBits = 1;  // 1 or 2
  Parity parity = Parity::None;
  Flow flow = Flow::None;
};

inline constexpr const char* kSerialKey = "Software/Railvane/serial";

// The device a port name opens: "COMn" (n = 1 ... 256, any letter case) is /dev/ttyS(n - 1); a
// name with a "/" is a path; any other name is a device in /dev ("ttyUSB0" -> "/dev/ttyUSB0").
// Empty when the name cannot name a device.
std::string serialDevicePath(const std::string& port);

// The settings remembered in the store; a value that is absent or out of range keeps its
// default.
SerialSettings loadSerialSettings(KeyValueStore& store);
bool saveSerialSettings(KeyValueStore& store, const SerialSettings& s);

}  // namespace rv
