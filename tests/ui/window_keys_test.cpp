// The keyboard across the program's windows: real key events on focused controls of the
// auxiliary windows, keys held while the keyboard goes elsewhere, control characters, and the
// keyboard and the run around message boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>
#include <functional>

#include "controls/keyboard.h"
#include "fixture_window.h"
#include "ui/aux_windows.h"

namespace rv {
namespace {

// A run of the fixture train (one handle) with the auxiliary windows attached.
struct KeysFixture : test::FixtureWindow {
  AuxWindows aux;

  KeysFixture() { aux.attach(&window); }
  ~KeysFixture() { aux.attach(nullptr); }
  DrivingState& st() { return window.session().st; }
  // The one handle as one number: power notches above 0, brake steps below.
  int handle() { return st().powerHandle > 0 ? st().powerHandle : st().brakeHandle; }
};

// A key typed on a widget as the window system delivers it: a press, then a release, each to
// the widget and on to its parents while nobody takes it.
void type(QWidget* w, Qt::Key key, const QString& text = {},
          Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &release);
}

void click(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, at, w->mapToGlobal(at), Qt::LeftButton,
                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
}

// Runs the event loop until `done` or `ms` milliseconds have passed.
void waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms && !done()) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QMessageBox* openMessageBox() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  }
  return nullptr;
}

TEST(WindowKeys, DrivingKeysTypedOnAFocusedControlOfAnAuxiliaryWindowDrive) {
  KeysFixture f;
  ASSERT_TRUE(f.create());
  f.aux.showBeside(f.aux.valueDisplay());
  f.aux.showBeside(f.aux.help());
  f.aux.showBeside(f.aux.trainSettings());
  struct Case {
    const char* what;
    std::function<QWidget*()> control;
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers mods;
    int handleMoves;  // by how many steps the one handle moves
  };
  auto radio = [&] { return static_cast<QWidget*>(f.aux.atsGroup()->button(0)); };
  const Case cases[] = {
      {"z on the sound grid", [&] { return f.aux.soundGrid(); }, Qt::Key_Z, "z", {}, +1},
      {"a on the signal grid", [&] { return f.aux.signalGrid(); }, Qt::Key_A, "a", {}, -1},
      {"keypad 8 on the log list", [&] { return f.aux.logList(); }, Qt::Key_8, "8",
       Qt::KeypadModifier, +1},
      {"z on the help text", [&] { return f.aux.help(); }, Qt::Key_Z, "z", {}, +1},
      {"z on a radio button of the train settings", radio, Qt::Key_Z, "z", {}, +1},
      {"z on the jump button", [&] { return f.aux.jumpButton(); }, Qt::Key_Z, "z", {}, +1},
  };
  for (const Case& c : cases) {
    // From the middle of the brake so that both directions can move.
    f.st().powerHandle = 0;
    f.st().brakeHandle = -3;
    QWidget* w = c.control();
    w->setFocus();
    type(w, c.key, c.text, c.mods);
    EXPECT_EQ(f.handle(), -3 + c.handleMoves) << c.what;
  }
  // q on the sound grid: the emergency brake.
  type(f.aux.soundGrid(), Qt::Key_Q, "q");
  EXPECT_EQ(f.st().brakeHandle, -f.st().veh.brakeNotchCount);
  // Page Down and Shift+Up on the help text: the door side switch and the view, not scrolling.
  f.st().doorsNotClosed = 0;
  f.st().doorSideSelect = 0;
  type(f.aux.help(), Qt::Key_PageDown);
  EXPECT_EQ(f.st().doorSideSelect, 1);
  f.window.session().viewTop = 0;
  type(f.aux.help(), Qt::Key_Up, {}, Qt::ShiftModifier);
  EXPECT_EQ(f.window.session().viewTop, -50);
  // Space on the grid: the protection's confirm, not a selection; the vigilance timer restarts.
  f.st().ebDeviceTicks = 40;
  type(f.aux.soundGrid(), Qt::Key_Space, " ");
  EXPECT_EQ(f.st().ebDeviceTicks, 0);
  f.aux.trainSettings()->hide();
}

TEST(WindowKeys, TheSimplifiedControlWindowsButtonsAnswerTheMouseOnly) {
  KeysFixture f;
  ASSERT_TRUE(f.create());
  f.aux.showBeside(f.aux.simpleCab());
  f.st().brakeHandle = 0;
  QPushButton* power = f.aux.simpleCabButton("加速");
  ASSERT_NE(power, nullptr);
  click(power);
  f.window.session().deliverPostedChars();
  EXPECT_EQ(f.st().powerHandle, 1);
  EXPECT_EQ(power->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(power->hasFocus());
  // Space (confirming the bell) and Return (the call-out) on the button, as if it still had
  // the keyboard: no second notch.
  for (auto [key, text] :
       {std::pair{Qt::Key_Space, QString(" ")}, std::pair{Qt::Key_Return, QString("\r")}}) {
    type(power, key, text);
    f.window.session().deliverPostedChars();
    EXPECT_EQ(f.st().powerHandle, 1) << text.toStdString();
  }
  // Keys typed on the window itself drive too.
  type(f.aux.simpleCab(), Qt::Key_Z, "z");
  EXPECT_EQ(f.st().powerHandle, 2);
}

TEST(WindowKeys, AControlAddedLaterIsCoveredAndTheJumpBoxKeepsItsDigits) {
  KeysFixture f;
  ASSERT_TRUE(f.create());
  f.aux.showBeside(f.aux.valueDisplay());
  auto* late = new QPushButton("後から", f.aux.valueDisplay());
  late->show();
  EXPECT_EQ(late->focusPolicy(), Qt::NoFocus);
  f.st().brakeHandle = -3;
  type(late, Qt::Key_Z, "z");
  EXPECT_EQ(f.st().brakeHandle, -2);
  // The frame number typed into the jump box stays there: "2" and "0" do not brake.
  f.aux.jumpEdit()->setFocus();
  type(f.aux.jumpEdit(), Qt::Key_2, "2");
  type(f.aux.jumpEdit(), Qt::Key_0, "0");
  EXPECT_EQ(f.aux.jumpEdit()->text(), "20");
  EXPECT_EQ(f.st().brakeHandle, -2);
  // A key the box does not use goes on to the run: F3 hides the value display.
  type(f.aux.jumpEdit(), Qt::Key_F3);
  EXPECT_FALSE(f.aux.valueDisplay()->isVisible());
}

TEST(WindowKeys, KeysHeldWhenTheKeyboardGoesElsewhereAreLetGo) {
  struct Case {
    const char* what;
    std::function<QWidget*(KeysFixture&)> pressedOn;
    std::function<void(KeysFixture&)> keyboardGoes;
  };
  auto send = [](QWidget* w, QEvent::Type t) {
    QEvent e(t);
    QApplication::sendEvent(w, &e);
  };
  const Case cases[] = {
      {"another window is activated", [](KeysFixture& f) { return &f.window; },
       [&](KeysFixture& f) { send(&f.window, QEvent::WindowDeactivate); }},
      {"a menu takes the keyboard", [](KeysFixture& f) { return &f.window; },
       [](KeysFixture& f) {
         QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
         QApplication::sendEvent(&f.window, &out);
       }},
      {"the value display is left", [](KeysFixture& f) { return f.aux.valueDisplay(); },
       [&](KeysFixture& f) { send(f.aux.valueDisplay(), QEvent::WindowDeactivate); }},
      {"the train settings dialog is left", [](KeysFixture& f) { return f.aux.trainSettings(); },
       [&](KeysFixture& f) { send(f.aux.trainSettings(), QEvent::WindowDeactivate); }},
      {"a message box opens", [](KeysFixture& f) { return &f.window; },
       [](KeysFixture& f) { f.window.uiPort().showMessage("メッセージ"); }},
  };
  for (const Case& c : cases) {
    KeysFixture f;
    ASSERT_TRUE(f.create());
    QWidget* w = c.pressedOn(f);
    for (Qt::Key k : {Qt::Key_3, Qt::Key_F2, Qt::Key_F4}) {
      QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_3 ? "3" : "");
      QApplication::sendEvent(w, &press);
    }
    auto& held = f.window.session().heldKeys;
    ASSERT_TRUE(held.held(Key::Digit3)) << c.what;
    ASSERT_EQ(f.st().engineSwitch, 1) << c.what;
    ASSERT_EQ(f.st().notchingCurrentBoost, 50) << c.what;
    c.keyboardGoes(f);
    // The releases never come; every held key is let go as its release would.
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
      EXPECT_FALSE(held.held(static_cast<Key>(k))) << c.what << ": key " << k;
    }
    EXPECT_EQ(f.st().engineSwitch, 0) << c.what;
    EXPECT_EQ(f.st().notchingCurrentBoost, 0) << c.what;
    pollHeldKeys(f.window.session());
    EXPECT_EQ(f.st().horn4Held, 0) << c.what;
  }
}

TEST(WindowKeys, EveryTypedCharacterCountsForTheVigilanceDevice) {
  KeysFixture f;
  ASSERT_TRUE(f.create());
  struct Case {
    const char* what;
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers mods;
    bool resets;
  };
  const Case cases[] = {
      {"Esc", Qt::Key_Escape, "\x1b", {}, true},
      {"Esc without text", Qt::Key_Escape, "", {}, true},
      {"Tab", Qt::Key_Tab, "\t", {}, true},
      {"Shift+Tab", Qt::Key_Backtab, "", Qt::ShiftModifier, true},
      {"Ctrl+A", Qt::Key_A, "\x01", Qt::ControlModifier, true},
      {"Ctrl+Z without text", Qt::Key_Z, "", Qt::ControlModifier, true},
      {"Enter", Qt::Key_Return, "\r", {}, false},
      {"Alt+Z (a menu's shortcut)", Qt::Key_Z, "z", Qt::AltModifier, false},
      {"Shift alone", Qt::Key_Shift, "", Qt::ShiftModifier, false},
  };
  for (const Case& c : cases) {
    f.st().ebDeviceTicks = 40;
    f.st().powerHandle = 0;
    f.st().brakeHandle = -3;
    type(&f.window, c.key, c.text, c.mods);
    EXPECT_EQ(f.st().ebDeviceTicks, c.resets ? 0 : 40) << c.what;
    // A control character is no driving character: Ctrl+Z is not "z".
    EXPECT_EQ(f.handle(), -3) << c.what;
  }
}

TEST(WindowKeys, AfterAMessageBoxTheDrivingWindowHasTheKeyboard) {
  KeysFixture f;
  ASSERT_TRUE(f.create());
  f.window.uiPort().onMessage = nullptr;  // the real box
  f.window.show();
  f.aux.showBeside(f.aux.simpleCab());
  f.aux.simpleCab()->activateWindow();
  waitFor([&] { return QApplication::activeWindow() == f.aux.simpleCab(); }, 2000);
  ASSERT_EQ(QApplication::activeWindow(), f.aux.simpleCab());
  QTimer::singleShot(50, [] {
    if (QMessageBox* box = openMessageBox()) box->accept();
  });
  f.window.uiPort().showMessage("運転状態を保存しました");
  waitFor([&] { return QApplication::activeWindow() == &f.window; }, 2000);
  EXPECT_EQ(QApplication::activeWindow(), &f.window);
  ASSERT_EQ(QApplication::focusWidget(), &f.window);
  // And the next key drives.
  f.st().brakeHandle = -3;
  type(QApplication::focusWidget(), Qt::Key_Z, "z");
  EXPECT_EQ(f.st().brakeHandle, -2);
}

TEST(WindowKeys, WhileAMessageBoxIsOpenTheClockStandsStill) {
  KeysFixture f;
  ASSERT_TRUE(f.create());
  f.window.uiPort().onMessage = nullptr;
  f.window.show();
  // Let the run go for a while first: the clock advances.
  const int32_t start = f.st().clockTicks;
  waitFor([&] { return f.st().clockTicks > start + 6; }, 3000);
  ASSERT_GT(f.st().clockTicks, start + 6) << "the run does not advance";
  int32_t atOpen = 0, beforeClose = 0;
  double ticksAtOpen = 0, ticksBeforeClose = 0;
  QTimer::singleShot(0, [&] {
    atOpen = f.st().clockTicks;
    ticksAtOpen = f.st().tickCount;
    QTimer::singleShot(700, [&] {
      beforeClose = f.st().clockTicks;
      ticksBeforeClose = f.st().tickCount;
      if (QMessageBox* box = openMessageBox()) box->accept();
    });
    f.window.uiPort().showMessage("線路の終端に達しました。非常ブレーキをかけました。");
  });
  waitFor([&] { return beforeClose != 0; }, 3000);
  ASSERT_NE(beforeClose, 0);
  EXPECT_EQ(beforeClose, atOpen) << "the clock ran while the box was open";
  EXPECT_EQ(ticksBeforeClose, ticksAtOpen) << "ticks ran while the box was open";
  // Afterwards the run goes on from where it stood: the first pass does not count the 700 ms the
  // box was open (21 clock ticks), only the moment since it closed.
  waitFor([&] { return f.st().clockTicks != beforeClose; }, 3000);
  EXPECT_GT(f.st().clockTicks, beforeClose);
  EXPECT_LE(f.st().clockTicks, beforeClose + 10) << "the clock jumped after the box";
}

TEST(WindowKeys, AtTheEndOfTheLineTheDriverIsToldTheRunIsOver) {
  KeysFixture f;
  ASSERT_TRUE(f.create());
  f.window.show();
  f.messages.clear();  // the fixture has no video, which the start said
  // Standing at the last station with the doors open: the run ends there.
  const StationData& last = f.st().route.stations[f.st().route.stations.count() - 1];
  f.st().positionCm = last.position;
  f.st().speedKmh = 0;
  f.st().currentStation = f.st().route.stations.count() - 1;
  f.st().doorsNotClosed = 1;
  f.st().doorsOpen = 1;
  waitFor([&] { return !f.messages.empty(); }, 3000);
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0],
            last.Name + "に到着しました。これで運転は終わりです。おつかれさまでした。");
  EXPECT_EQ(f.st().runEnded, 1);
  // Said once; then the window fades out and closes.
  waitFor([&] { return !f.window.isVisible(); }, 5000);
  EXPECT_FALSE(f.window.isVisible());
  EXPECT_EQ(f.messages.size(), 1u);
}

}  // namespace
}  // namespace rv
