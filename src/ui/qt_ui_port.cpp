/*
 * Carries the session's interface calls to the driving window. Labels and menu actions are looked
 * up in the labels array and the actions map that the owner fills, and status texts go to
 * callbacks. A missing label, action or callback makes the call do nothing.
 */
#include "ui/qt_ui_port.h"

#include <QApplication>
#include <QMessageBox>

namespace rv {

void QtUiPort::showMessage(const std::string& text) {
  // beforeModal runs before both the test hook and the real box, so the run stands still in either
  // case.
  if (beforeModal) beforeModal();
  if (onMessage) {
    onMessage(text);
  } else {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(),
                    QString::fromStdString(text), QMessageBox::Ok, window_);
    // exec blocks here, in its own event loop, until the box is closed.
    box.exec();
  }
  // The keys drive again at once, whichever window had them before.
  if (window_->isVisible()) {
    window_->activateWindow();
    window_->setFocus(Qt::ActiveWindowFocusReason);
  }
  if (afterModal) afterModal();
}

void QtUiPort::setLabelText(Label which, const std::string& text) {
  const int label = static_cast<int>(which);
  if (!labels[label]) return;
  const QString t = QString::fromStdString(text);
  // An unchanged text is not set again, so updates that repeat the same text leave the label
  // alone.
  if (labels[label]->text() != t) labels[label]->setText(t);
}

void QtUiPort::setLabelVisible(Label which, bool visible) {
  if (QLabel* label = labels[static_cast<int>(which)]) label->setVisible(visible);
}

std::string QtUiPort::caption() {
  return window_->windowTitle().toStdString();
}

void QtUiPort::setCaption(const std::string& text) {
  window_->setWindowTitle(QString::fromStdString(text));
}

void QtUiPort::setMenuCaption(MenuItem item, const std::string& text) {
  if (auto it = actions.find(item); it != actions.end() && it->second) {
    it->second->setText(QString::fromStdString(text));
    // onMenuCaption runs only when the action exists and its text was set.
    if (onMenuCaption) onMenuCaption();
  }
}

void QtUiPort::setMenuChecked(MenuItem item, bool checked) {
  if (auto it = actions.find(item); it != actions.end() && it->second) {
    it->second->setChecked(checked);
  }
}

void QtUiPort::setMenuEnabled(MenuItem item, bool enabled) {
  if (auto it = actions.find(item); it != actions.end() && it->second) {
    it->second->setEnabled(enabled);
  }
}

void QtUiPort::setStatusText(const std::string& text) {
  if (statusLine) statusLine(text);
}

void QtUiPort::setSimpleCabStatus(const std::string& text) {
  if (simpleCabStatus) simpleCabStatus(text);
}

void QtUiPort::setValueDisplayCaption(const std::string& text) {
  if (valueDisplayCaption) valueDisplayCaption(text);
}

}  // namespace rv
