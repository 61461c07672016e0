// Bytes from the serial master controller: framing into messages and their dispatch, on a run of
// the fixture pack (its key map "mascon.dat"). The first byte of the input chooses how the rest
// is split into reads; every read is followed by the delivery of the posted keys, as the desktop
// delivers them before its next idle pass.
#include "controls/serial_controller.h"
#include "fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static rv::fuzz::FuzzRun* run = [] {
    auto* r = new rv::fuzz::FuzzRun;
    if (!r->create(RV_FIXTURES_DIR "/dynamics/", "train_electric.dat", "line_long.dat")) {
      __builtin_trap();
    }
    return r;
  }();
  rv::DrivingSession& s = run->session;
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  for (size_t at = 1; at < size; at += piece) {
    const size_t n = std::min(piece, size - at);
    rv::receiveSerial(s, std::string_view(reinterpret_cast<const char*>(data) + at, n));
    s.deliverPostedChars();
    const auto& st = s.st;
    // The buffer stays bounded and the handles within the vehicle's range.
    if (s.serialReceived.size() > rv::kMaxPendingSerialBytes) __builtin_trap();
    if (st.brakeHandle < -st.veh.brakeNotchCount || st.brakeHandle > 0) __builtin_trap();
    if (st.powerHandle < 0 || st.powerHandle > st.veh.powerNotchCount) __builtin_trap();
    if (st.reverser < -1 || st.reverser > 1) __builtin_trap();
  }
  s.runTick();
  return 0;
}
