// Game controllers, polled at the end of every tick when one is selected.
#pragma once

namespace rv {

class DrivingSession;

void USBScan(DrivingSession& s);

}  // namespace rv
