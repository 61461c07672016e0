/*
 * Maps port names to devices, and loads and saves SerialSettings under kSerialKey.
 * loadSerialSettings starts from the defaults and takes each stored value only when it is present
 * and in range. A stored port is taken only when serialDevicePath accepts it. saveSerialSettings
 * writes all six values in one store write, with the enums as their integer values.
 */
#include "platform/serial_settings.h"

#include <cctype>

namespace rv {

std::string serialDevicePath(const std::string& port) {
  // A name that is empty, longer than 4096 bytes or contains a NUL names nothing.
  if (port.empty() || port.size() > 4096 || port.find('\0') != std::string::npos) return "";
  if (port.find('/') != std::string::npos) return port;
  if (port.size() > 3 && std::toupper(static_cast<unsigned char>(port[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(port[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(port[2])) == 'M') {
    const std::string digits = port.substr(3);
    // Allowing at most three digits keeps stoi in range. Example: "com3" gives n = 3 and
    // "/dev/ttyS2". "COM0" and "COM300" fail the range check and fall through to "/dev/COM0" and
    // "/dev/COM300".
    if (digits.size() <= 3 && digits.find_first_not_of("0123456789") == std::string::npos) {
      const int n = std::stoi(digits);
      if (n >= 1 && n <= 256) return "/dev/ttyS" + std::to_string(n - 1);
    }
  }
  return "/dev/" + port;
}

SerialSettings loadSerialSettings(KeyValueStore& store) {
  SerialSettings s;
  // A stored name that serialDevicePath rejects keeps the default "COM1".
  if (auto port = store.readText(kSerialKey, "Port"); port && !serialDevicePath(*port).empty()) {
    s.port = *port;
  }
  if (auto v = store.readInt(kSerialKey, "BaudRate"); v && *v >= 50 && *v <= 4000000) {
    s.baudRate = *v;
  }
  if (auto v = store.readInt(kSerialKey, "DataBits"); v && *v >= 5 && *v <= 8) s.dataBits = *v;
  if (auto v = store.readInt(kSerialKey, "StopBits"); v && (*v == 1 || *v == 2)) s.stopBits = *v;
  if (auto v = store.readInt(kSerialKey, "Parity"); v && *v >= 0 && *v <= 4) {
    s.parity = static_cast<SerialSettings::Parity>(*v);
  }
  if (auto v = store.readInt(kSerialKey, "FlowControl"); v && *v >= 0 && *v <= 2) {
    s.flow = static_cast<SerialSettings::Flow>(*v);
  }
  return s;
}

bool saveSerialSettings(KeyValueStore& store, const SerialSettings& s) {
  // Port is written as text and the rest as integers, so they read back through readText and
  // readInt.
  return store.write(kSerialKey, {{"Port", s.port},
                                  {"BaudRate", s.baudRate},
                                  {"DataBits", s.dataBits},
                                  {"StopBits", s.stopBits},
                                  {"Parity", static_cast<int32_t>(s.parity)},
                                  {"FlowControl", static_cast<int32_t>(s.flow)}});
}

}  // namespace rv
