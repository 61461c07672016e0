#include "controls/serial_controller.h"

#include <cmath>

#include "dynamics/handles.h"
#include "platform/text_file.h"
#include "state/channels.h"
#include "state/session_data.h"

namespace rv {
namespace {

// The first `n` characters of UTF-8 text.
std::string firstChars(const std::string& utf8, int n) {
  size_t i = 0;
  for (int k = 0; k < n && i < utf8.size(); ++k) {
    ++i;
    while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
  }
  return utf8.substr(0, i);
}

// The message as the caption shows it: control characters (the carriage return) as blanks, a
// long message cut.
std::string shownMessage(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return boundedText(shown, kMaxShownSerialChars);
}

}  // namespace

void receiveSerial(SessionData& s, std::string_view chunk) {
  std::string& pending = s.serialReceived;
  for (char c : chunk) {
    if (c == '\n') continue;
    pending += c;
    if (c == '\r') {
      const std::string message = std::move(pending);
      pending.clear();
      parseMasconMessage(s, message);
    } else if (pending.size() > kMaxPendingSerialBytes) {
      pending.erase(0, pending.size() - kMaxPendingSerialBytes);
    }
  }
}

void parseMasconMessage(SessionData& s, const std::string& message) {
  auto& st = s.st;
  const auto& codes = st.keyMap.masconCodes;
  // The port delivers text in the Japanese code page, as the key map was written.
  const std::string text = decodeCp932(message);
  const std::string head = firstChars(text, 5);
  auto is = [&](int i) { return head == codes.get(i); };

  // Every message is driver activity, whether it matches a code or not.
  if (st.ebDeviceEmergency == 0) {
    st.ebDeviceTicks = 0;
    s.st.sound.stop(vehicleChannel(st, st.veh.soundEBring));
    st.display.setLamp(PanelLamp::EB, false);
  }
  s.ui().setValueDisplayCaption(shownMessage(text));
  for (int i = 0; i <= 5; ++i) {
    if (is(i)) setPowerPosition(s.cab(), i + 1);
  }
  if (is(6)) {
    st.powerHandle = 0;
    markAllDelays(st);
    st.brakeHandle = 0;
    showHandlePositions(s.cab());
  }
  for (int i = 7; i <= 15; ++i) {
    if (is(i)) setBrakePosition(s.cab(), i - 6);
  }
  if (st.suppressLevel > 0 && st.powerHandle > 0) {
    st.suppressLevel = 0;
    showHandlePositions(s.cab());
  }
  // The reverser is set directly while standing: no interlock, no sound.
  for (int i = 16; i <= 18; ++i) {
    if (is(i) && std::fabs(st.speedKmh) <= 1) {
      st.reverser = 17 - i;
      showHandlePositions(s.cab());
    }
  }
  if (is(19)) s.postChar(' ');
  if (is(20)) s.postChar('3');
  if (is(21)) s.postChar('7');
  if (is(22)) s.postKeyDown(Key::Enter);
}

}  // namespace rv
