#include "platform/qt/qt_serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <random>

#include "controls/controller_fixture.h"
#include "controls/serial_controller.h"
#include "platform/memory/memory_store.h"

namespace rv {
namespace {

void ensureApp() {
  if (QGuiApplication::instance()) return;
  static int argc = 1;
  static char name[] = "rv_qt_tests";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

// A pseudo-terminal pair: the port opens the terminal end by its path, the test writes to the
// other end as a master controller would.
struct PtyPair {
  int master = -1, slave = -1;
  std::string path;
  PtyPair() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~PtyPair() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  void send(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
};

// A session with the demo's key map, its port open on the terminal end of a pty pair, every
// read handed to receiveSerial as the driving window does.
struct PortFixture : test::ControllerFixture {
  PtyPair pty;
  QtSerialPort port;
  size_t received = 0;
  int reads = 0;
  PortFixture() : ControllerFixture(0) {
    ensureApp();
    const char* codes[] = {"TP1B0", "TP2B0", "TP3B0", "TP4B0", "TP5B0", "TP6B0", "TN0B0", "TP0B1",
                           "TP0B2", "TP0B3", "TP0B4", "TP0B5", "TP0B6", "TP0B7", "TP0B8", "TP0B9",
                           "TRVFW", "TRVNT", "TRVBK", "TKSPC", "TKEY3", "TKEY7", "TKENT"};
    for (int i = 0; i < 23; ++i) st.keyMap.masconCodes.set(i, codes[i]);
    st.brakeHandle = -9;
    port.onReceived = [this](std::string_view bytes) {
      received += bytes.size();
      ++reads;
      receiveSerial(session, bytes);
    };
  }
  bool open() {
    SerialSettings s;
    s.port = pty.path;
    std::string error;
    const bool ok = port.open(s, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  // Runs the event loop until `bytes` more bytes were received (or two seconds passed).
  void settle(size_t bytes) {
    const size_t want = received + bytes;
    QElapsedTimer t;
    t.start();
    while (received < want && t.elapsed() < 2000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(received, want);
  }
  void sendAndSettle(const std::string& bytes) {
    pty.send(bytes);
    settle(bytes.size());
  }
};

TEST(QtSerialPort, MessagesFromAPseudoTerminalMoveTheHandles) {
  PortFixture f;
  ASSERT_FALSE(f.pty.path.empty());
  ASSERT_TRUE(f.open());
  EXPECT_TRUE(f.port.isOpen());
  EXPECT_EQ(f.port.device(), f.pty.path);
  f.sendAndSettle("TP3B0\r");
  EXPECT_EQ(f.st.powerHandle, 3);
  EXPECT_EQ(f.st.brakeHandle, 0);
  f.sendAndSettle("TP0B4\r");
  EXPECT_EQ(f.st.powerHandle, 0);
  EXPECT_EQ(f.st.brakeHandle, -4);
  f.sendAndSettle("TN0B0\r\n");  // the line feed is ignored
  EXPECT_EQ(f.st.brakeHandle, 0);
  f.sendAndSettle("TRVBK\r");
  EXPECT_EQ(f.st.reverser, -1);
  f.sendAndSettle("TKEY3\rTKENT\r");
  EXPECT_EQ(f.takePosted(), "3\n");
  // Two messages in one write: both act.
  f.sendAndSettle("TP0B2\rTP5B0\r");
  EXPECT_EQ(f.st.powerHandle, 5);
  // One message split across writes (and reads): handled once, when complete.
  f.sendAndSettle("TP0");
  EXPECT_EQ(f.st.powerHandle, 5);
  f.st.powerDelayPending = 0;
  f.sendAndSettle("B6\r");
  EXPECT_EQ(f.st.brakeHandle, -6);
  EXPECT_EQ(f.st.powerHandle, 0);
  // Closed: nothing is read any more.
  f.port.close();
  EXPECT_FALSE(f.port.isOpen());
  f.pty.send("TP1B0\r");
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(f.st.powerHandle, 0);
}

TEST(QtSerialPort, AMegabyteOfRandomBytesMovesNothingAndLeavesThePortWorking) {
  PortFixture f;
  ASSERT_TRUE(f.open());
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(byte(rng));
  // Written in pieces, each read before the next, so that the terminal's buffer never fills.
  for (size_t at = 0; at < noise.size(); at += 4096) {
    f.sendAndSettle(noise.substr(at, 4096));
    ASSERT_EQ(f.st.powerHandle, 0);
    ASSERT_EQ(f.st.brakeHandle, -9);
  }
  EXPECT_LE(f.session.serialReceived.size(), kMaxPendingSerialBytes);
  f.sendAndSettle("\rTP2B0\r");
  EXPECT_EQ(f.st.powerHandle, 2);
}

TEST(QtSerialPort, AnOpenFailureNamesTheDeviceAndLeavesThePortClosed) {
  ensureApp();
  QtSerialPort port;
  SerialSettings s;
  s.port = "/nonexistent/ttyRV9";
  std::string error;
  EXPECT_FALSE(port.open(s, error));
  EXPECT_FALSE(port.isOpen());
  EXPECT_NE(error.find("/nonexistent/ttyRV9"), std::string::npos) << error;
}

TEST(SerialSettings, PortNamesMapToDevicesAndTheChoiceIsRemembered) {
  struct Case {
    const char* port;
    const char* device;
  };
  const Case cases[] = {
      {"COM1", "/dev/ttyS0"},         {"com4", "/dev/ttyS3"},
      {"COM256", "/dev/ttyS255"},     {"COM0", "/dev/COM0"},
      {"ttyUSB0", "/dev/ttyUSB0"},    {"/dev/ttyACM1", "/dev/ttyACM1"},
      {"/tmp/rv pty", "/tmp/rv pty"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(serialDevicePath(c.port), c.device) << c.port;

  MemoryStore store;
  const SerialSettings defaults = loadSerialSettings(store);
  EXPECT_EQ(defaults.port, "COM1");
  EXPECT_EQ(defaults.baudRate, 9600);
  EXPECT_EQ(defaults.dataBits, 8);
  EXPECT_EQ(defaults.stopBits, 1);
  EXPECT_EQ(defaults.parity, SerialSettings::Parity::None);
  EXPECT_EQ(defaults.flow, SerialSettings::Flow::None);
  SerialSettings s;
  s.port = "/dev/ttyUSB1";
  s.baudRate = 19200;
  s.dataBits = 7;
  s.stopBits = 2;
  s.parity = SerialSettings::Parity::Even;
  ASSERT_TRUE(saveSerialSettings(store, s));
  const SerialSettings back = loadSerialSettings(store);
  EXPECT_EQ(back.port, "/dev/ttyUSB1");
  EXPECT_EQ(back.baudRate, 19200);
  EXPECT_EQ(back.dataBits, 7);
  EXPECT_EQ(back.stopBits, 2);
  EXPECT_EQ(back.parity, SerialSettings::Parity::Even);
  // Values out of range keep their defaults.
  store.set(kSerialKey, "DataBits", 9);
  store.set(kSerialKey, "Parity", 77);
  store.set(kSerialKey, "BaudRate", -5);
  const SerialSettings bad = loadSerialSettings(store);
  EXPECT_EQ(bad.dataBits, 8);
  EXPECT_EQ(bad.parity, SerialSettings::Parity::None);
  EXPECT_EQ(bad.baudRate, 9600);
}

}  // namespace
}  // namespace rv
