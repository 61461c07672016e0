// The auxiliary windows of a headless run: "window NAME [FILE.png]" opens one, the tick fills it
// as on the desktop, and a picture of the window after the next tick is written to FILE.png. No
// widget is made: the runner keeps what each window holds, as the session's callbacks deliver
// it, and paints the picture from it (view/qt_window_pictures.h).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "view/qt_window_pictures.h"

namespace rv {

class DrivingSession;
struct ScriptEvent;

class HeadlessWindows {
 public:
  explicit HeadlessWindows(DrivingSession& session);
  ~HeadlessWindows();

  bool open(const ScriptEvent& e, std::string& error);
  // Writes the pictures asked for; false (with a message on stderr) when one cannot be written.
  bool afterTick();
  bool ok() const { return ok_; }

  // The protection log's lines kept for the value display's list: more than it ever shows.
  static constexpr size_t kLogLinesKept = 200;

 private:
  enum class Window { Value, Simple, Settings, Help, Overrun };
  QImage paint(Window w) const;

  DrivingSession& s_;
  // Whether the value display is shown: the tick fills it only then.
  bool valueShown_ = false;
  ValueWindow value_;
  SimpleCabColours simple_;
  TrainSettingsChoice settings_;
  std::vector<std::string> help_;
  std::vector<std::pair<Window, std::string>> pending_;
  bool ok_ = true;
};

}  // namespace rv
