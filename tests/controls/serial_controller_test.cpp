#include "controls/serial_controller.h"

#include <gtest/gtest.h>

#include <random>

#include "controller_fixture.h"
#include "state/channels.h"

namespace rv {
namespace {

// The fixture train with the key map of the demo's master controller.
struct SerialFixture : test::ControllerFixture {
  SerialFixture() : ControllerFixture(0) {
    const char* codes[] = {"TP1B0", "TP2B0", "TP3B0", "TP4B0", "TP5B0", "TP6B0", "TN0B0",
                           "TP0B1", "TP0B2", "TP0B3", "TP0B4", "TP0B5", "TP0B6", "TP0B7",
                           "TP0B8", "TP0B9", "TRVFW", "TRVNT", "TRVBK", "TKSPC", "TKEY3",
                           "TKEY7", "TKENT", "TRES1", "TRES2", "TRES3"};
    for (int i = 0; i < 26; ++i) st.keyMap.masconCodes.set(i, codes[i]);
    st.keyMap.count = 26;
    st.brakeHandle = -9;
    st.veh.interlockMode = InterLock::Free;
  }
  void receive(std::string_view bytes) {
    run([&] { receiveSerial(session, bytes); });
  }
};

TEST(SerialController, MessagesMoveTheHandlesAsTheKeyMapSays) {
  struct Case {
    const char* message;
    int power, brake;
  };
  const Case cases[] = {
      {"TP1B0\r", 1, 0},     {"TP5B0\r", 5, 0},  {"TP6B0\r", 5, 0},  // notch 6 limited to the train
      {"TP0B3\r", 0, -3},    {"TP0B9\r", 0, -9}, {"TN0B0\r", 0, 0},
      {"TP0B1xyz\r", 0, -1},  // the first five characters decide
      {"TP1B\r", 0, -9},      // four characters and the CR: no code
      {"tp1b0\r", 0, -9},     // case matters
  };
  for (const auto& c : cases) {
    SerialFixture f;
    f.receive(c.message);
    EXPECT_EQ(f.st.powerHandle, c.power) << c.message;
    EXPECT_EQ(f.st.brakeHandle, c.brake) << c.message;
  }
  SerialFixture f;
  f.receive("TP3B0\r");
  EXPECT_EQ(f.st.powerDelayPending, 1);
  EXPECT_EQ(f.st.brakeDelayPending, 1);
  EXPECT_EQ(f.st.sapDelayPending, 1);
  EXPECT_EQ(f.st.elecBrakeDelayPending, 1);
}

TEST(SerialController, FramingAcrossReads) {
  SerialFixture f;
  // Split across reads: handled once, when the CR arrives.
  f.receive("TP");
  f.receive("2");
  EXPECT_EQ(f.st.powerHandle, 0);
  f.receive("B0\r");
  EXPECT_EQ(f.st.powerHandle, 2);
  // Two messages in one read: both act, in order.
  f.receive("TP0B4\rTP4B0\r");
  EXPECT_EQ(f.st.powerHandle, 4);
  EXPECT_EQ(f.st.brakeHandle, 0);
  f.receive("TP0B4\rTP4");
  EXPECT_EQ(f.st.brakeHandle, -4);
  f.receive("B0\r");
  EXPECT_EQ(f.st.powerHandle, 4);
  // A line feed after the CR is ignored: the next message still matches.
  f.receive("TP0B2\r\n");
  f.receive("\nTP1B0\r\n");
  EXPECT_EQ(f.st.powerHandle, 1);
  f.receive("TP0B5\r");
  EXPECT_EQ(f.st.brakeHandle, -5);
  EXPECT_TRUE(f.session.serialReceived.empty());
}

TEST(SerialController, ASenderWithoutCarriageReturnsKeepsOnlyTheNewestBytes) {
  SerialFixture f;
  const std::string junk(100000, 'x');
  f.receive(junk);
  EXPECT_LE(f.session.serialReceived.size(), kMaxPendingSerialBytes);
  f.receive("TP0B6\r");  // the tail of a long message: its first five characters are "xxxxx"
  EXPECT_EQ(f.st.brakeHandle, -9);
  f.receive("TP0B6\r");  // and the next message works
  EXPECT_EQ(f.st.brakeHandle, -6);
}

TEST(SerialController, ReverserIsSetDirectlyOnlyWhileStanding) {
  SerialFixture f;
  f.st.veh.interlockMode = InterLock::AtEmergencyOnly;
  f.st.brakeHandle = 0;  // the interlock would refuse: brake released
  f.st.speedKmh = 0.5;
  f.receive("TRVBK\r");
  EXPECT_EQ(f.st.reverser, -1);
  f.receive("TRVNT\r");
  EXPECT_EQ(f.st.reverser, 0);
  f.st.speedKmh = 2;
  f.receive("TRVFW\r");
  EXPECT_EQ(f.st.reverser, 0);
  f.st.speedKmh = -1;
  f.receive("TRVFW\r");
  EXPECT_EQ(f.st.reverser, 1);
}

TEST(SerialController, PowerClearsTheHoldingBrake) {
  SerialFixture f;
  f.st.suppressLevel = 3;
  f.receive("TP0B2\r");
  EXPECT_EQ(f.st.suppressLevel, 3);
  f.receive("TP1B0\r");
  EXPECT_EQ(f.st.suppressLevel, 0);
}

TEST(SerialController, KeysArePostedAndEnterIsAKeyDown) {
  SerialFixture f;
  f.receive("TKSPC\rTKEY3\rTKEY7\rTKENT\rTRES1\r");
  EXPECT_EQ(f.takePosted(), " 37\n");
}

TEST(SerialController, EveryMessageIsDriverActivityAndShownInTheValueDisplayCaption) {
  SerialFixture f;
  for (int i = 0; i < 5; ++i) f.st.veh.driveSoundFiles.add("s.wav");
  f.st.veh.soundEBring = 2;
  f.mixer.load(2, "ring.wav");
  f.mixer.loopPlay(2);
  f.st.ebDeviceTicks = 400;
  f.receive("hello\r");
  EXPECT_EQ(f.st.ebDeviceTicks, 0);
  EXPECT_EQ(f.mixer.status(2), 0);
  EXPECT_EQ(f.ui.valueDisplayCaption, "hello ");
  // While the device has tripped, messages act but leave the ring.
  f.mixer.loopPlay(2);
  f.st.ebDeviceEmergency = 1;
  f.st.ebDeviceTicks = 400;
  f.receive("TP0B3\r");
  EXPECT_EQ(f.st.ebDeviceTicks, 400);
  EXPECT_NE(f.mixer.status(2), 0);
  EXPECT_EQ(f.st.brakeHandle, -3);
  // A long message is shown cut, and bytes that are no text are shown replaced.
  std::string longMessage(200, 'A');
  longMessage += "\x81\r";
  f.receive(longMessage);
  EXPECT_LE(f.ui.valueDisplayCaption.size(), kMaxShownSerialChars * 3 + 3);
  EXPECT_EQ(f.ui.valueDisplayCaption.rfind("AAAA", 0), 0u);
  f.receive("\x82\xa0\xff\r");
  EXPECT_FALSE(f.ui.valueDisplayCaption.empty());
}

TEST(SerialController, RandomBytesNeverMoveAHandleWithoutACodeAndLeaveTheFramingWorking) {
  SerialFixture f;
  std::mt19937 rng(16);
  std::uniform_int_distribution<int> byte(0, 255), len(1, 4096);
  size_t sent = 0;
  while (sent < (1u << 20)) {
    std::string chunk(len(rng), '\0');
    for (char& c : chunk) c = static_cast<char>(byte(rng));
    // A random five-character code is as likely as never: the handles stay where they are.
    f.receive(chunk);
    sent += chunk.size();
    ASSERT_EQ(f.st.powerHandle, 0);
    ASSERT_EQ(f.st.brakeHandle, -9);
    ASSERT_LE(f.session.serialReceived.size(), kMaxPendingSerialBytes);
  }
  f.receive("\rTP0B7\r");
  EXPECT_EQ(f.st.brakeHandle, -7);
}

}  // namespace
}  // namespace rv
