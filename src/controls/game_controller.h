// Game controllers, polled at the end of every tick when one is selected.
#pragma once

namespace rv {

class SessionData;

void USBScan(SessionData& s);

}  // namespace rv
