// The serial master controller's settings dialog (通信設定): port, baud rate, data bits, stop
// bits, parity and flow control. The port list offers the serial devices found in /dev
// (ttyS*, ttyUSB*, ttyACM*) and takes any path typed in.
#pragma once

#include <QComboBox>
#include <QDialog>

#include "platform/serial_settings.h"

namespace rv {

class SerialSetupDialog : public QDialog {
 public:
  SerialSetupDialog(const SerialSettings& current, QWidget* parent = nullptr);
  // The settings as the dialog shows them now.
  SerialSettings settings() const;

  QComboBox* port() { return port_; }
  QComboBox* baudRate() { return baud_; }

 private:
  QComboBox* port_;
  QComboBox* baud_;
  QComboBox* dataBits_;
  QComboBox* stopBits_;
  QComboBox* parity_;
  QComboBox* flow_;
};

// The serial devices of the system, by their paths, sorted.
QStringList serialDevices();

}  // namespace rv
