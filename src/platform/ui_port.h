// What the driving session needs of the window toolkit: message boxes, the text labels of the
// driving window, its caption and menus, and the status line of the title window.
#pragma once

#include <array>
#include <string>

namespace rv {

// Menu items whose caption or check mark the session sets.
enum class MenuItem {
  PauseResume,   // pause / resume
  CalloutsOff,   // call-outs off
  AdviceOff,     // explanations off
  StopLinesOff,  // stop lines hidden
  EffectsOff,    // visual effects off
  TextMode,      // texts in the window's labels
  Start,         // top-level menus whose captions come from the settings file
  Move,
  Display,
  Control,
  Save,
  NoController,     // Controller menu: no game controller (the serial master controller only)
  ControllerKind1,  // game controller kinds 1 ... 3
  ControllerKind2,
  ControllerKind3,
  ControllerCaption,  // the controller's axes in the caption
};

// The text labels of the driving window (Label0 ... Label15), by what they show.
enum class Label {
  Reverser = 0,
  Power = 1,
  Brake = 2,
  Mode = 3,
  Station = 4,
  CarCount = 5,  // there is no Label5: the car count is drawn over the view only
  DoorSide = 6,
  Clock = 7,
  TrafficSignal = 8,
  Boarding = 9,  // the car count and boarding text, or the traffic-signal wait
  Guidance = 10,
  Speed = 11,
  Remaining = 12,
  FromStation = 13,
  ToStation = 14,
  MaxSpeed = 15,
};
inline constexpr int kLabelCount = 16;
// The labels the text mode shows and hides: all but the car count.
inline constexpr std::array<Label, 15> kTextLabels = {
    Label::Reverser, Label::Power,     Label::Brake,         Label::Mode,      Label::Station,
    Label::DoorSide, Label::Clock,     Label::TrafficSignal, Label::Boarding,  Label::Guidance,
    Label::Speed,    Label::Remaining, Label::FromStation,   Label::ToStation, Label::MaxSpeed};

// Everything here is called on the user-interface thread. Nothing fails: a toolkit without a
// window (the headless runner) records what it was asked.
class UiPort {
 public:
  virtual ~UiPort() = default;

  // A modal message box at the default position; returns when the user closed it.
  virtual void showMessage(const std::string& text) = 0;
  // The text labels of the driving window.
  virtual void setLabelText(Label label, const std::string& text) = 0;
  virtual void setLabelVisible(Label label, bool visible) = 0;
  virtual std::string caption() = 0;
  virtual void setCaption(const std::string& text) = 0;
  virtual void setMenuCaption(MenuItem item, const std::string& text) = 0;
  virtual void setMenuChecked(MenuItem item, bool checked) = 0;
  // Enables or disables a menu (the Move menu while a side video plays).
  virtual void setMenuEnabled(MenuItem item, bool enabled) = 0;
  // The status line of the title window, redrawn at once.
  virtual void setStatusText(const std::string& text) = 0;
  // The status line of the simplified control window.
  virtual void setSimpleCabStatus(const std::string& text) = 0;
  // The caption of the value display window (the serial controller's last message).
  virtual void setValueDisplayCaption(const std::string& text) = 0;
  // Offers the overrun dialog: a one-man train stopped beyond the stop window of this station.
  // Does not wait for the user.
  virtual void offerOverrunRetry(const std::string& station) = 0;
};

}  // namespace rv
