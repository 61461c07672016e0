// The driving window's side of the session's user-interface port.
#pragma once

#include <QAction>
#include <QLabel>
#include <QWidget>
#include <array>
#include <functional>
#include <map>

#include "platform/ui_port.h"

namespace rv {

class QtUiPort : public UiPort {
 public:
  explicit QtUiPort(QWidget* window) : window_(window) {}

  void showMessage(const std::string& text) override;
  void setLabelText(Label label, const std::string& text) override;
  void setLabelVisible(Label label, bool visible) override;
  std::string caption() override;
  void setCaption(const std::string& text) override;
  void setMenuCaption(MenuItem item, const std::string& text) override;
  void setMenuChecked(MenuItem item, bool checked) override;
  void setMenuEnabled(MenuItem item, bool enabled) override;
  void setStatusText(const std::string& text) override;
  void setSimpleCabStatus(const std::string& text) override;
  void setValueDisplayCaption(const std::string& text) override;
  void offerOverrunRetry(const std::string& station) override {
    if (overrun) overrun(station);
  }

  std::array<QLabel*, kLabelCount> labels{};  // by Label; none for the car count
  std::map<MenuItem, QAction*> actions;
  std::function<void(const std::string&)> statusLine;
  // When set, replaces the message box (tests).
  std::function<void(const std::string&)> onMessage;
  // Called before a message box opens and after it closed (the run stands still meanwhile).
  std::function<void()> beforeModal, afterModal;
  // Called after a menu caption changed.
  std::function<void()> onMenuCaption;
  std::function<void(const std::string&)> simpleCabStatus;
  std::function<void(const std::string&)> valueDisplayCaption;
  // Shows the overrun dialog.
  std::function<void(const std::string&)> overrun;

 private:
  QWidget* window_;
};

}  // namespace rv
