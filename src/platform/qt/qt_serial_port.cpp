/*
 * Wraps a QSerialPort that only receives. The constructor hooks readyRead so that each arrival is
 * read whole and handed to onReceived. open() maps SerialSettings onto the port's line settings
 * and opens the device read-only. open() always closes first, so a second call reopens the port
 * with the new settings.
 */
#include "platform/qt/qt_serial_port.h"

#include <QSerialPort>

namespace rv {

QtSerialPort::QtSerialPort() : port_(std::make_unique<QSerialPort>()) {
  QObject::connect(port_.get(), &QSerialPort::readyRead, [this] {
    const QByteArray bytes = port_->readAll();
    // Nothing is delivered when no handler is set or the read is empty. The view points into a
    // local buffer, so a handler must copy whatever it keeps.
    if (onReceived && !bytes.isEmpty()) {
      onReceived(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
  });
}

QtSerialPort::~QtSerialPort() {
  close();
}

bool QtSerialPort::open(const SerialSettings& s, std::string& error) {
  close();
  // device_ is set before the check, so after a name that maps to no device, device() is empty.
  device_ = serialDevicePath(s.port);
  if (device_.empty()) {
    error = "\"" + s.port + "\" names no serial port";
    return false;
  }
  port_->setPortName(QString::fromStdString(device_));
  port_->setBaudRate(s.baudRate);
  port_->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits));
  port_->setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
  static constexpr QSerialPort::Parity kParity[] = {
      QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
      QSerialPort::MarkParity, QSerialPort::SpaceParity};
  // Both tables are indexed by enum value: Parity None = 0 to Space = 4 and Flow None = 0 to
  // Software = 2 follow the tables' order.
  port_->setParity(kParity[static_cast<int>(s.parity)]);
  static constexpr QSerialPort::FlowControl kFlow[] = {
      QSerialPort::NoFlowControl, QSerialPort::HardwareControl, QSerialPort::SoftwareControl};
  port_->setFlowControl(kFlow[static_cast<int>(s.flow)]);
  if (!port_->open(QIODevice::ReadOnly)) {
    error = device_ + ": " + port_->errorString().toStdString();
    return false;
  }
  // Modem lines are off; a device without them (a pseudo terminal, some adapters) is still
  // usable, so a refusal here is not an error.
  port_->setDataTerminalReady(false);
  // With hardware flow control, RTS is left to the port.
  if (s.flow != SerialSettings::Flow::Hardware) port_->setRequestToSend(false);
  // Clears any error that a refused DTR or RTS call left on the port.
  port_->clearError();
  return true;
}

void QtSerialPort::close() {
  if (port_->isOpen()) port_->close();
}

bool QtSerialPort::isOpen() const {
  return port_->isOpen();
}

}  // namespace rv
