// What the driving session needs of the window toolkit: message boxes, the text labels of the
// driving window, its caption and menus, and the status line of the title window.
#pragma once

#include <string>

namespace rv {

// Menu items whose caption or check mark the session sets.
enum class MenuItem {
  start1,  // pause / resume
  OFF1,    // call-outs off
  D1,      // explanations off
  OFF2,    // stop lines hidden
  OFFV1,   // visual effects off
  OFFC1,   // text mode
  Start,   // top-level menus whose captions come from the settings file
  Move,
  Display,
  Control,
  Save,
};

class UiPort {
 public:
  virtual ~UiPort() = default;

  // A modal message box at the default position; returns when the user closed it.
  virtual void showMessage(const std::string& text) = 0;
  // Label0 ... Label15 of the driving window.
  virtual void setLabelText(int label, const std::string& text) = 0;
  virtual void setLabelVisible(int label, bool visible) = 0;
  virtual std::string caption() = 0;
  virtual void setCaption(const std::string& text) = 0;
  virtual void setMenuCaption(MenuItem item, const std::string& text) = 0;
  virtual void setMenuChecked(MenuItem item, bool checked) = 0;
  // The status line of the title window, redrawn at once.
  virtual void setStatusText(const std::string& text) = 0;
  // The status line of the simplified control window.
  virtual void setSimpleCabStatus(const std::string& text) = 0;
};

}  // namespace rv
