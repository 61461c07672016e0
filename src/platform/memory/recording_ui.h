// A UiPort that records everything, for tests and the headless runner.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <vector>

#include "platform/ui_port.h"

namespace rv {

// Stands in for the program's window. List-like calls (messages, status texts, overrun offers)
// keep every call in order; the others keep only the latest value per label or menu item.
class RecordingUi : public UiPort {
 public:
  void showMessage(const std::string& text) override {
    messages.push_back(text);
    // The text is recorded before the callback runs, so the callback already finds it in messages.
    if (onMessage) onMessage(text);
  }
  void setLabelText(Label label, const std::string& text) override {
    // The label's number indexes the array, so it must be below kLabelCount; labelWrites counts
    // every call, even one that repeats the same text.
    labels[static_cast<int>(label)] = text;
    ++labelWrites;
  }
  void setLabelVisible(Label label, bool visible) override {
    labelVisible[static_cast<int>(label)] = visible;
  }
  // A label never set reads as an empty string.
  const std::string& label(Label l) const { return labels[static_cast<int>(l)]; }
  // Returns the initial windowCaption until setCaption() replaces it.
  std::string caption() override { return windowCaption; }
  void setCaption(const std::string& text) override { windowCaption = text; }
  void setMenuCaption(MenuItem item, const std::string& text) override {
    // A menu item appears in these maps only once something sets it, so a missing entry means
    // never set, while labelVisible defaults to false.
    menuCaptions[item] = text;
  }
  void setMenuChecked(MenuItem item, bool checked) override { menuChecked[item] = checked; }
  void setMenuEnabled(MenuItem item, bool enabled) override { menuEnabled[item] = enabled; }
  void setStatusText(const std::string& text) override { statusTexts.push_back(text); }
  // Only the latest text is kept, unlike setStatusText().
  void setSimpleCabStatus(const std::string& text) override { simpleCabStatus = text; }
  void setValueDisplayCaption(const std::string& text) override { valueDisplayCaption = text; }
  void offerOverrunRetry(const std::string& station) override { overrunOffers.push_back(station); }

  std::vector<std::string> messages;
  std::function<void(const std::string&)> onMessage;  // runs while the "box" is open
  std::array<std::string, kLabelCount> labels{};
  std::array<bool, kLabelCount> labelVisible{};
  int labelWrites = 0;
  std::string windowCaption = "鉄道運転シミュレータ";
  std::map<MenuItem, std::string> menuCaptions;
  std::map<MenuItem, bool> menuChecked;
  std::map<MenuItem, bool> menuEnabled;
  std::vector<std::string> statusTexts;
  std::string simpleCabStatus;
  std::string valueDisplayCaption;
  std::vector<std::string> overrunOffers;
};

}  // namespace rv
