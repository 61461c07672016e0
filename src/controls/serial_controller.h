// The serial master controller: bytes received from the port are framed into messages ended by
// a carriage return, and each message is compared with the codes of the key map.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rv {

class SessionData;

// The most bytes kept while no carriage return arrives: a sender that never ends its message
// cannot grow the buffer; the oldest bytes are dropped first.
inline constexpr size_t kMaxPendingSerialBytes = 256;
// The most characters of a message the value display's caption shows.
inline constexpr size_t kMaxShownSerialChars = 32;

// Bytes received from the port (any number, any split). Every message completed by a carriage
// return is dispatched, in order; line feeds are ignored.
void receiveSerial(SessionData& s, std::string_view chunk);

// One complete message, carriage return included.
void parseMasconMessage(SessionData& s, const std::string& message);

}  // namespace rv
