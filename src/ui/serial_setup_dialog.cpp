/*
 * Builds the serial settings form from a SerialSettings value and reads it back with settings();
 * the port and baud boxes are editable, so settings() checks what was typed and keeps the default
 * SerialSettings value for a port or baud rate it rejects.
 */
#include "ui/serial_setup_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QVBoxLayout>

namespace rv {

QStringList serialDevices() {
  QDir dev("/dev");
  QStringList found;
  // Only system entries and files whose names match the three patterns are listed, sorted by name;
  // a /dev that cannot be read gives an empty list.
  for (const QString& name :
       dev.entryList({"ttyS*", "ttyUSB*", "ttyACM*"}, QDir::System | QDir::Files, QDir::Name)) {
    found << dev.filePath(name);
  }
  return found;
}

SerialSetupDialog::SerialSetupDialog(const SerialSettings& s, QWidget* parent) : QDialog(parent) {
  setWindowTitle("通信設定");
  auto* group = new QGroupBox("設定", this);
  auto* form = new QFormLayout(group);
  auto combo = [&](const char* label, const QStringList& items, int current) {
    auto* c = new QComboBox(group);
    c->addItems(items);
    c->setCurrentIndex(current);
    form->addRow(label, c);
    return c;
  };
  port_ = new QComboBox(group);
  port_->setEditable(true);
  port_->addItems(serialDevices());
  // A saved port that is not among the found devices still shows, as the editable box's text.
  port_->setCurrentText(QString::fromStdString(s.port));
  form->addRow("ポート", port_);
  baud_ = new QComboBox(group);
  baud_->setEditable(true);
  // The validator bounds typed text to 50..4000000, the same range settings() checks again.
  baud_->setValidator(new QIntValidator(50, 4000000, baud_));
  for (int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
    baud_->addItem(QString::number(b));
  }
  baud_->setCurrentText(QString::number(s.baudRate));
  form->addRow("通信速度", baud_);
  // The index is the bit count minus 5, so 8 data bits select index 3; settings() adds the 5 back.
  dataBits_ = combo("データビット", {"5", "6", "7", "8"}, s.dataBits - 5);
  stopBits_ = combo("ストップビット", {"1", "2"}, s.stopBits == 2 ? 1 : 0);
  // Parity and flow entries follow the enum order, so the enum value is used directly as the
  // index.
  parity_ =
      combo("パリティ", {"なし", "奇数", "偶数", "マーク", "スペース"}, static_cast<int>(s.parity));
  flow_ = combo("フロー制御", {"なし", "ハードウェア", "ソフトウェア"}, static_cast<int>(s.flow));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
}

SerialSettings SerialSetupDialog::settings() const {
  SerialSettings s;
  const std::string port = port_->currentText().trimmed().toStdString();
  if (!serialDevicePath(port).empty()) s.port = port;
  bool ok = false;
  const int baud = baud_->currentText().toInt(&ok);
  if (ok && baud >= 50 && baud <= 4000000) s.baudRate = baud;
  s.dataBits = dataBits_->currentIndex() + 5;
  s.stopBits = stopBits_->currentIndex() == 1 ? 2 : 1;
  // An empty selection (index -1) falls back to the enum's first value.
  s.parity = static_cast<SerialSettings::Parity>(std::max(parity_->currentIndex(), 0));
  s.flow = static_cast<SerialSettings::Flow>(std::max(flow_->currentIndex(), 0));
  return s;
}

}  // namespace rv
