// The auxiliary windows created at program start: help, value display, overrun dialog, train
// settings and the simplified control window. Their keys reach the driving window, so the keys
// work whichever window has the focus. Each tick fills the value display (while it is shown) and
// the simplified control window's notch column. They open beside the driving window, never over
// it, and keep their place on screen between runs in the per-user store.
#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <map>

#include "state/aux_display.h"

namespace rv {

class DrivingWindow;
class KeyValueStore;

// A window whose keys, and those of its controls, go to the driving window of the current run
// (a key held there and released here is released in the run too).
class ForwardingWindow : public QDialog {
 public:
  ForwardingWindow(const QString& caption, DrivingWindow** target);
};

class AuxWindows {
 public:
  // `places` keeps the windows' places on screen between runs (none: they are not kept).
  explicit AuxWindows(KeyValueStore* places = nullptr);
  ~AuxWindows();

  // The driving window of the current run (null between runs).
  DrivingWindow* driving = nullptr;
  // Connects the windows to the run of `window`: the tick fills them, the driving window's
  // menus open them and F3 toggles the value display. Null disconnects them.
  void attach(DrivingWindow* window);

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
  void toggleValueDisplay();
  // Shows one of the windows beside the driving window (or where the user put it before).
  void showBeside(QWidget* window);

  // What the tick shows.
  void showValues(const ValueDisplay& d);
  void showValueGrids(const ValueDisplay& d);
  void showSimpleCabColours(const SimpleCabColours& c);

  // The parts tests look at.
  QLabel* valueLabel(const std::string& caption) const;
  QTableWidget* soundGrid() { return soundGrid_; }
  QTableWidget* signalGrid() { return signalGrid_; }
  QPlainTextEdit* logList() { return log_; }
  QPushButton* simpleCabButton(const QString& caption) const;
  // The notch rectangles: "KN", "KP1" ... "KP5", "KB1" ... "KB8".
  QWidget* notchBox(const QString& name) const;
  QButtonGroup* atsGroup() { return atsGroup_; }
  QButtonGroup* engineGroup() { return engineGroup_; }
  QPushButton* freezeButton() { return freeze_; }
  QLineEdit* jumpEdit() { return jumpEdit_; }
  QPushButton* jumpButton() { return jump_; }
  QLabel* simpleCabLabel(const QString& text) const;

  // The windows' places in the per-user store.
  void savePlaces();
  void restorePlaces();

 private:
  void buildValueDisplay();
  void buildSimpleCab();
  void buildTrainSettings();
  void chooseEngine(int id);
  // The simplified controls' buttons and the protection choice, as inputs of the driving window.
  void postChar(char c);
  void chooseAts(bool on);
  void stopChannel(int row, int column);

  KeyValueStore* places_;
  ForwardingWindow* help_;
  QPlainTextEdit* helpText_;
  ForwardingWindow* valueDisplay_;
  std::map<std::string, QLabel*> values_;
  QProgressBar *barTrailer_ = nullptr, *barMotor_ = nullptr, *barElec_ = nullptr;
  QTableWidget* soundGrid_ = nullptr;
  QTableWidget* signalGrid_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QPushButton* freeze_ = nullptr;
  QLineEdit* jumpEdit_ = nullptr;
  QPushButton* jump_ = nullptr;
  ForwardingWindow* overrun_;
  QPushButton* overrunRetry_;
  ForwardingWindow* trainSettings_;
  QButtonGroup* atsGroup_ = nullptr;
  QButtonGroup* engineGroup_ = nullptr;
  ForwardingWindow* simpleCab_;
  QLabel* simpleCabStatus_;
  std::map<QString, QWidget*> notches_;
};

}  // namespace rv
