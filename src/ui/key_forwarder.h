// Hands the keys of a window and of every control in it to the driving window of the current run,
// so that the driving keys work whichever of the program's windows has the keyboard.
#pragma once

#include <QObject>

class QWidget;

namespace rv {

class DrivingWindow;

// Watches a window and all its child widgets, also those created later. While a run is on
// (`*target` is set), every key press and release on them goes to the driving window's key
// handling and nowhere else: a focused button, table or text view does not act on it. The one
// exception is a text entry box, which keeps the keys it types (the value display's frame number)
// and passes on those it does not use. Buttons are worked with the mouse only: they never take the
// keyboard focus. When the window stops being the active one, every key held in the run is let go.
class KeyForwarder : public QObject {
 public:
  KeyForwarder(DrivingWindow** target, QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void watch(QWidget* w);

  DrivingWindow** target_;
};

}  // namespace rv
