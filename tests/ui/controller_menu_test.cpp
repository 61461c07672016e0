// The driving window's Controller menu: the game controller kinds, the debug caption item, and
// the serial master controller's port (on a pseudo terminal); and key releases that reach the
// run from the auxiliary windows.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <cstdlib>
#include <filesystem>

#include "fixture_window.h"
#include "test_util.h"
#include "ui/aux_windows.h"
#include "ui/serial_setup_dialog.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

// Creates the window in its constructor, failing the test through EXPECT if that fails. It records
// how many messages creation produced, so later checks count only messages the test itself caused.
struct MenuFixture : test::FixtureWindow {
  MenuFixture() {
    EXPECT_TRUE(create());
    afterCreate = messages.size();  // the fixture has no video: its message comes first
  }
  size_t afterCreate = 0;
  // Takes the first menu bar menu with at least seven items as the controller menu, and returns
  // nullptr when none has that many.
  QMenu* controllerMenu() {
    for (QAction* a : window.menuBar()->actions()) {
      if (a->menu() && a->menu()->actions().size() >= 7) return a->menu();
    }
    return nullptr;
  }
  // Matches the exact caption, ampersand included. A missing caption fails the test and returns
  // nullptr.
  QAction* item(const std::string& caption) {
    for (QAction* a : controllerMenu()->actions()) {
      if (a->text().toStdString() == caption) return a;
    }
    ADD_FAILURE() << "no item " << caption;
    return nullptr;
  }
};

// Runs the event loop in 10 ms slices until ms have passed or done returns true. The default done
// never ends the loop early.
void pumpFor(
    int ms, const std::function<bool()>& done = [] { return false; }) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms && !done()) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(ControllerMenu, FourExclusiveKindsTheDebugItemAndTheSerialItems) {
  MenuFixture f;
  ASSERT_NE(f.controllerMenu(), nullptr);
  const char* kinds[] = {"標準/RVマスコン(&N)", "Windows用電車でGO! コントローラ(&U)",
                         "PS用電車でGO! コントローラ(&M)", "三鶯重工 OHC-PC01(&S)"};
  // Builds one character per kind in kinds order, so 0010 means only the third kind is checked.
  auto checked = [&] {
    std::string out;
    for (const char* k : kinds) out += f.item(k)->isChecked() ? '1' : '0';
    return out;
  };
  EXPECT_EQ(checked(), "1000");
  EXPECT_EQ(f.window.session().controllerScan.controllerType, 0);
  f.item(kinds[2])->trigger();
  EXPECT_EQ(checked(), "0010");
  EXPECT_EQ(f.window.session().controllerScan.controllerType, 2);
  f.item(kinds[2])->trigger();  // the checked item stays checked
  EXPECT_EQ(checked(), "0010");
  f.item(kinds[3])->trigger();
  EXPECT_EQ(checked(), "0001");
  EXPECT_EQ(f.window.session().controllerScan.controllerType, 3);
  f.item(kinds[0])->trigger();
  EXPECT_EQ(checked(), "1000");

  // Turning the debug item off must put the line name back into the title, even after the title
  // was overwritten while it was on.
  QAction* debug = f.item("デバッグオプション(&D)");
  debug->trigger();
  EXPECT_TRUE(debug->isChecked());
  EXPECT_TRUE(f.window.session().controllerScan.captionShowsController);
  f.window.setWindowTitle("X:1 Y:2");
  debug->trigger();
  EXPECT_FALSE(debug->isChecked());
  EXPECT_EQ(f.window.windowTitle().toStdString(), f.window.session().st.route.lineName);
  EXPECT_NE(f.item("RVマスコン（設定）(&P)"), nullptr);
  EXPECT_NE(f.item("RVマスコン（接続）(&C)"), nullptr);
}

TEST(ControllerMenu, ConnectTogglesThePortAndMessagesMoveTheHandles) {
  MenuFixture f;
  int master = -1, slave = -1;
  char name[256] = {};
  // The pseudo terminal's slave name serves as the port, and bytes written to the master reach the
  // window as a controller's would.
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  SerialSettings s;
  s.port = name;
  f.window.applySerialSettings(s);
  QtSettingsStore store;
  EXPECT_EQ(loadSerialSettings(store).port, name);  // remembered for the next run
  QAction* connect = f.item("RVマスコン（接続）(&C)");
  connect->trigger();
  ASSERT_TRUE(f.window.serialPort().isOpen()) << f.messages.back();
  auto& st = f.window.session().st;
  // This write holds a complete P3001 message ended by a carriage return, plus the start of a B2
  // message. The next write finishes it with 001 and a carriage return, so a message split across
  // reads must be joined. The result is power 3, then brake -2 with power back at 0.
  const std::string message = "P3001\rB2";
  ASSERT_EQ(::write(master, message.data(), message.size()), ssize_t(message.size()));
  pumpFor(2000, [&] { return st.powerHandle == 3; });
  EXPECT_EQ(st.powerHandle, 3);
  ASSERT_EQ(::write(master, "001\r", 4), 4);
  pumpFor(2000, [&] { return st.brakeHandle == -2; });
  EXPECT_EQ(st.brakeHandle, -2);
  EXPECT_EQ(st.powerHandle, 0);
  connect->trigger();
  EXPECT_FALSE(f.window.serialPort().isOpen());
  connect->trigger();
  EXPECT_TRUE(f.window.serialPort().isOpen());
  f.window.close();  // closing the driving window closes the port
  EXPECT_FALSE(f.window.serialPort().isOpen());
  // No message since creation: opening and closing the port reported nothing.
  EXPECT_EQ(f.messages.size(), f.afterCreate);
  ::close(master);
  ::close(slave);
}

TEST(ControllerMenu, APortThatCannotBeOpenedIsNamedAndStaysClosed) {
  MenuFixture f;
  SerialSettings s;
  s.port = "/nonexistent/ttyUSB7";
  f.window.applySerialSettings(s);
  f.item("RVマスコン（接続）(&C)")->trigger();
  EXPECT_FALSE(f.window.serialPort().isOpen());
  // A port that fails to open adds exactly one message, and that message names the path.
  ASSERT_EQ(f.messages.size(), f.afterCreate + 1);
  EXPECT_NE(f.messages.back().find("/nonexistent/ttyUSB7"), std::string::npos) << f.messages.back();
}

TEST(ControllerMenu, TheSetupDialogShowsAndReturnsEverySetting) {
  SerialSettings s;
  s.port = "/dev/ttyACM3";
  s.baudRate = 38400;
  s.dataBits = 7;
  s.stopBits = 2;
  s.parity = SerialSettings::Parity::Odd;
  s.flow = SerialSettings::Flow::Software;
  // settings() returns every field the dialog was built with. Typed text is trimmed, and an
  // unparsable rate falls back to 9600.
  SerialSetupDialog dialog(s);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "通信設定");
  const SerialSettings back = dialog.settings();
  EXPECT_EQ(back.port, "/dev/ttyACM3");
  EXPECT_EQ(back.baudRate, 38400);
  EXPECT_EQ(back.dataBits, 7);
  EXPECT_EQ(back.stopBits, 2);
  EXPECT_EQ(back.parity, SerialSettings::Parity::Odd);
  EXPECT_EQ(back.flow, SerialSettings::Flow::Software);
  // A typed path and a typed rate are taken; a rate that is no number keeps the default.
  dialog.port()->setCurrentText(" /tmp/my pty ");
  dialog.baudRate()->setCurrentText("250000");
  EXPECT_EQ(dialog.settings().port, "/tmp/my pty");
  EXPECT_EQ(dialog.settings().baudRate, 250000);
  dialog.baudRate()->setCurrentText("fast");
  EXPECT_EQ(dialog.settings().baudRate, 9600);
}

TEST(ControllerMenu, AKeyReleasedInAnAuxiliaryWindowIsReleasedInTheRun) {
  MenuFixture f;
  AuxWindows aux;
  // The aux windows reach the run only through this pointer. A press sent to the value display and
  // a release sent to the help window must act on the same heldKeys, so F2 does not stay held.
  aux.driving = &f.window;
  auto& held = f.window.session().heldKeys;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  QApplication::sendEvent(aux.valueDisplay(), &press);
  EXPECT_TRUE(held.held(Key::F2));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
  QApplication::sendEvent(aux.help(), &release);  // the focus moved on meanwhile
  EXPECT_FALSE(held.held(Key::F2));
}

}  // namespace
}  // namespace rv
