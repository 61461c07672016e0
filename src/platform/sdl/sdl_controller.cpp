#include "platform/sdl/sdl_controller.h"

#include <SDL.h>

namespace rv {

SdlGameController::SdlGameController() {
  // Without a window of SDL's own the program never has its focus: read the device anyway.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  // The state is read by polling: no event queue fills up with joystick events nobody takes.
  if (started_) SDL_JoystickEventState(SDL_IGNORE);
}

SdlGameController::~SdlGameController() {
  closeDevice();
  if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void SdlGameController::closeDevice() {
  if (joystick_) SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
}

ControllerReading SdlGameController::poll() {
  ControllerReading r;
  if (!started_) return r;
  // Updates the open devices and the list of attached ones (hot plugging).
  SDL_JoystickUpdate();
  if (joystick_ && !SDL_JoystickGetAttached(joystick_)) closeDevice();
  if (!joystick_ && SDL_NumJoysticks() > 0) {
    joystick_ = SDL_JoystickOpen(0);
    if (joystick_) SDL_JoystickUpdate();
  }
  if (!joystick_) return r;
  r.attached = true;
  const int axes = SDL_JoystickNumAxes(joystick_);
  if (axes > 0) r.x = SDL_JoystickGetAxis(joystick_, 0);
  if (axes > 1) r.y = SDL_JoystickGetAxis(joystick_, 1);
  const int buttons = SDL_JoystickNumButtons(joystick_);
  for (int i = 0; i < 16 && i < buttons; ++i) {
    if (SDL_JoystickGetButton(joystick_, i)) r.buttons |= 1u << i;
  }
  return r;
}

}  // namespace rv
