#include "ui/aux_windows.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/settings.h"
#include "ui/driving_window.h"

namespace rv {

ForwardingWindow::ForwardingWindow(const QString& caption, DrivingWindow** target)
    : target_(target) {
  setWindowTitle(caption);
}

void ForwardingWindow::keyPressEvent(QKeyEvent* e) {
  if (*target_) {
    (*target_)->forwardKeyPress(e);
  } else {
    QDialog::keyPressEvent(e);
  }
}

void ForwardingWindow::keyReleaseEvent(QKeyEvent* e) {
  if (*target_) {
    (*target_)->forwardKeyRelease(e);
  } else {
    QDialog::keyReleaseEvent(e);
  }
}

AuxWindows::AuxWindows() {
  // Created in this order at program start, after the title window.
  help_ = new ForwardingWindow("Help", &driving);
  helpText_ = new QPlainTextEdit(help_);
  helpText_->setReadOnly(true);
  auto* helpLayout = new QVBoxLayout(help_);
  helpLayout->addWidget(helpText_);
  help_->resize(420, 480);
  valueDisplay_ = new ForwardingWindow("Value Display", &driving);
  overrun_ = new ForwardingWindow("オーバーラン", &driving);
  auto* overrunLayout = new QVBoxLayout(overrun_);
  for (const char* line : {"停止位置を行き過ぎました。", "ワンマン運転のため、後退ができません。",
                           "後部運転台に移動して停止位置を修正します（約3分かかります）。"}) {
    overrunLayout->addWidget(new QLabel(line, overrun_));
  }
  overrunRetry_ = new QPushButton("停止位置修正", overrun_);
  // Putting the train back at a station is the Move menu's operation, which is not built yet.
  overrunRetry_->setEnabled(false);
  overrunRetry_->setToolTip(kOverrunRetryMissing);
  overrunLayout->addWidget(overrunRetry_);
  trainSettings_ = new ForwardingWindow("列車設定", &driving);
  simpleCab_ = new ForwardingWindow("かんたん運転台", &driving);
  simpleCabStatus_ = new QLabel(simpleCab_);
  auto* cabLayout = new QVBoxLayout(simpleCab_);
  cabLayout->addWidget(simpleCabStatus_);
}

AuxWindows::~AuxWindows() {
  delete help_;
  delete valueDisplay_;
  delete overrun_;
  delete trainSettings_;
  delete simpleCab_;
}

void AuxWindows::loadHelp() {
  HelpText h = loadHelpText("operation.dat");
  if (!h.caption.empty()) help_->setWindowTitle(QString::fromStdString(h.caption));
  QString text;
  for (const auto& line : h.lines) text += QString::fromStdString(line) + "\n";
  helpText_->setPlainText(text);
}

void AuxWindows::showOverrun() {
  overrun_->show();
  overrun_->raise();
}

void AuxWindows::setSimpleCabStatus(const QString& text) {
  if (simpleCabStatus_->text() != text) simpleCabStatus_->setText(text);
}

}  // namespace rv
