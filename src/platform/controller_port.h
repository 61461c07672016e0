// The first game controller attached to the computer, read once per tick.
//
// poll() is called on the user-interface thread, from the tick only. It returns the raw state of
// the first controller: axes X and Y in -32768 ... 32767 as the device reports them (the dead
// zone is applied by the reader of the state, not here) and buttons 0 ... 15 as a bit mask (bit
// i = button i). No controller, a controller that was unplugged or one that cannot be read is an
// ordinary case: the state reads as all zero and `attached` is false; poll() never fails. A
// controller plugged in while the program runs is picked up by a later poll without a restart.
#pragma once

#include <cstdint>

namespace rv {

struct ControllerReading {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t buttons = 0;  // bits 0 ... 15
  bool attached = false;
};

class GameController {
 public:
  virtual ~GameController() = default;
  virtual ControllerReading poll() = 0;
};

}  // namespace rv
