/*
 * Stands in for the desktop's auxiliary windows in a headless run. The constructor hooks the
 * session's window callbacks so that ticks fill value_, simple_ and the log list. open() handles a
 * script's window event and queues a picture file, and afterTick() paints each queued window from
 * the held state and saves it as PNG. The destructor unhooks the callbacks, so the session never
 * calls into this object after it is gone; the session must outlive it.
 */
#include "headless_windows.h"

#include <QString>
#include <iostream>

#include "data/settings.h"
#include "run/session.h"
#include "script.h"

namespace rv {

HeadlessWindows::HeadlessWindows(DrivingSession& session) : s_(session) {
  s_.toggleValueDisplay = [this] { valueShown_ = !valueShown_; };
  s_.valueDisplayShown = [this] { return valueShown_; };
  // The labels and the bars, and the grids, arrive apart, as the desktop's window takes them.
  s_.showValues = [this](const ValueDisplay& d) {
    value_.values.values = d.values;
    value_.values.barTrailer = d.barTrailer;
    value_.values.barMotor = d.barMotor;
    value_.values.barElecBrake = d.barElecBrake;
  };
  s_.showValueGrids = [this](const ValueDisplay& d) {
    value_.grids.sounds = d.sounds;
    value_.grids.signalIndex = d.signalIndex;
    value_.grids.signalAspect = d.signalAspect;
  };
  s_.showSimpleCab = [this](const SimpleCabColours& c) { simple_ = c; };
  // Every line goes to the list, shown or not; a line with breaks is several lines of the list.
  s_.appendLogLine = [this](const std::string& line) {
    // Example: "a\nb" adds "a" and "b", while "a\n" adds "a" and an empty line. logLines counts
    // every line ever added, but the list keeps only the newest kLogLinesKept.
    size_t at = 0;
    for (;;) {
      const size_t end = line.find('\n', at);
      value_.log.push_back(line.substr(at, end == std::string::npos ? end : end - at));
      ++value_.logLines;
      if (value_.log.size() > kLogLinesKept) value_.log.pop_front();
      if (end == std::string::npos) break;
      at = end + 1;
    }
  };
}

HeadlessWindows::~HeadlessWindows() {
  s_.toggleValueDisplay = nullptr;
  s_.valueDisplayShown = nullptr;
  s_.showValues = nullptr;
  s_.showValueGrids = nullptr;
  s_.showSimpleCab = nullptr;
  s_.appendLogLine = nullptr;
}

bool HeadlessWindows::open(const ScriptEvent& e, std::string& error) {
  // A missing name reads as empty and ends in the error below.
  const std::string& name = e.args.empty() ? std::string() : e.args[0];
  Window w;
  if (name == "value") {
    w = Window::Value;
    valueShown_ = true;
  } else if (name == "simple") {
    w = Window::Simple;
  } else if (name == "settings") {
    w = Window::Settings;
    // The dialog shows the run's protection choice as it opens; opening it changes nothing.
    settings_.atsOn = s_.st.atsOn == 1;
  } else if (name == "help") {
    w = Window::Help;
    help_ = loadHelpText("operation.dat").lines;
  } else if (name == "overrun") {
    w = Window::Overrun;
  } else {
    error = "script line " + std::to_string(e.line) + ": no window \"" + name + "\"";
    return false;
  }
  // Without a file the window is opened but no picture is queued.
  if (e.args.size() > 1) pending_.emplace_back(w, e.args[1]);
  return true;
}

QImage HeadlessWindows::paint(Window w) const {
  switch (w) {
    case Window::Value: {
      // A copy, so the speed-hold flag read from the session at paint time leaves the held state
      // unchanged.
      ValueWindow v = value_;
      v.speedHeld = s_.st.freezeSpeed != 0;
      return paintValueDisplay(v);
    }
    case Window::Simple:
      return paintSimpleCab(simple_);
    case Window::Settings:
      return paintTrainSettings(settings_);
    case Window::Help:
      return paintHelpWindow(help_);
    case Window::Overrun:
      return paintOverrun();
  }
  return {};
}

bool HeadlessWindows::afterTick() {
  // Every queued picture is tried, and the queue is emptied even after a failure; ok_ stays false
  // once any save has failed.
  for (const auto& [w, file] : pending_) {
    if (!paint(w).save(QString::fromStdString(file), "PNG")) {
      std::cerr << "cannot write " << file << "\n";
      ok_ = false;
    }
  }
  pending_.clear();
  return ok_;
}

}  // namespace rv
