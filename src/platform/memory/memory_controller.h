// A game controller held in memory, for tests and the headless runner: the state set on it is
// what the next poll reads.
#pragma once

#include "platform/controller_port.h"

namespace rv {

class MemoryController : public GameController {
 public:
  ControllerReading poll() override {
    ++polls;
    return attached ? ControllerReading{x, y, buttons & 0xFFFFu, true} : ControllerReading{};
  }
  void set(int32_t ax, int32_t ay, uint32_t b) {
    x = ax;
    y = ay;
    buttons = b;
  }

  bool attached = true;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t buttons = 0;
  int polls = 0;
};

}  // namespace rv
