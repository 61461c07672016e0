// The first game controller through SDL2's joystick subsystem. No SDL window is needed: events
// are allowed in the background and the state is pumped by each poll.
#pragma once

#include "platform/controller_port.h"

struct _SDL_Joystick;

namespace rv {

class SdlGameController : public GameController {
 public:
  // Starts SDL's joystick subsystem; when it cannot start, every poll reads all zero.
  SdlGameController();
  ~SdlGameController() override;
  SdlGameController(const SdlGameController&) = delete;
  SdlGameController& operator=(const SdlGameController&) = delete;

  // Pumps SDL's joystick state, drops a controller that was unplugged, opens the first one
  // attached when none is open, and reads it.
  ControllerReading poll() override;
  bool started() const { return started_; }

 private:
  void closeDevice();

  bool started_ = false;
  _SDL_Joystick* joystick_ = nullptr;
};

}  // namespace rv
