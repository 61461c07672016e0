// The serial master controller's port through Qt Serial Port. The port lives on the thread that
// created it (the user-interface thread), and so does every delivery of received bytes. Nothing
// is ever sent. Opening applies the settings with DTR and RTS held off; a port that cannot be
// opened stays closed and says why.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/serial_settings.h"

class QSerialPort;

namespace rv {

class QtSerialPort {
 public:
  QtSerialPort();
  ~QtSerialPort();
  QtSerialPort(const QtSerialPort&) = delete;
  QtSerialPort& operator=(const QtSerialPort&) = delete;

  // Opens the device the settings name. False with `error` (naming the device) when it cannot
  // be opened or configured; the port is then closed.
  bool open(const SerialSettings& settings, std::string& error);
  void close();
  bool isOpen() const;
  // The device opened last.
  const std::string& device() const { return device_; }

  // Bytes as they arrive, on the user-interface thread.
  std::function<void(std::string_view)> onReceived;

 private:
  std::unique_ptr<QSerialPort> port_;
  std::string device_;
};

}  // namespace rv
