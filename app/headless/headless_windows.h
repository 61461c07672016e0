// The auxiliary windows of a headless run: "window NAME [FILE.png]" opens one in the offscreen
// platform, the tick fills it as on the desktop, and the picture of the window after the next
// tick is written to FILE.png.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace rv {

class AuxWindows;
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

 private:
  DrivingSession& s_;
  std::unique_ptr<AuxWindows> aux_;
  std::vector<std::pair<QWidget*, std::string>> pending_;
  bool ok_ = true;
};

}  // namespace rv
