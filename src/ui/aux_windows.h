// The auxiliary windows created at program start: help, value display, overrun dialog, train
// settings and the simplified control window. Their key presses reach the driving window, so
// the keys work whichever window has the focus.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace rv {

class DrivingWindow;

// Why the overrun dialog's button cannot be used yet.
inline constexpr char kOverrunRetryMissing[] =
    "駅への移動がまだ作られていないため、停止位置を修正できません";

// A window that forwards its key presses and releases to the driving window of the current run
// (a key held there and released here is released in the run too).
class ForwardingWindow : public QDialog {
 public:
  ForwardingWindow(const QString& caption, DrivingWindow** target);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  DrivingWindow** target_;
};

class AuxWindows {
 public:
  AuxWindows();
  ~AuxWindows();

  // The driving window of the current run (null between runs).
  DrivingWindow* driving = nullptr;

  ForwardingWindow* help() { return help_; }
  ForwardingWindow* valueDisplay() { return valueDisplay_; }
  ForwardingWindow* overrun() { return overrun_; }
  ForwardingWindow* trainSettings() { return trainSettings_; }
  ForwardingWindow* simpleCab() { return simpleCab_; }
  // Loads the help text ("operation.dat" of the current folder) into the help window.
  void loadHelp();
  void setSimpleCabStatus(const QString& text);
  // Shows the overrun dialog (without waiting for it).
  void showOverrun();
  QPushButton* overrunRetry() { return overrunRetry_; }

 private:
  ForwardingWindow* help_;
  QPlainTextEdit* helpText_;
  ForwardingWindow* valueDisplay_;
  ForwardingWindow* overrun_;
  QPushButton* overrunRetry_;
  ForwardingWindow* trainSettings_;
  ForwardingWindow* simpleCab_;
  QLabel* simpleCabStatus_;
};

}  // namespace rv
