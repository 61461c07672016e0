#include "platform/sdl/sdl_controller.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "controls/controller_fixture.h"

namespace rv {
namespace {

// A virtual joystick of SDL's own: two axes and sixteen buttons, set by the test.
class VirtualPad {
 public:
  VirtualPad() {
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 16, 0);
    if (index_ >= 0) handle_ = SDL_JoystickOpen(index_);
  }
  ~VirtualPad() { detach(); }
  bool ok() const { return handle_ != nullptr; }
  void set(int16_t x, int16_t y, uint32_t buttons) {
    SDL_JoystickSetVirtualAxis(handle_, 0, x);
    SDL_JoystickSetVirtualAxis(handle_, 1, y);
    for (int i = 0; i < 16; ++i) SDL_JoystickSetVirtualButton(handle_, i, (buttons >> i) & 1);
  }
  void detach() {
    if (handle_) SDL_JoystickClose(handle_);
    handle_ = nullptr;
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    index_ = -1;
  }

 private:
  int index_ = -1;
  SDL_Joystick* handle_ = nullptr;
};

TEST(SdlGameController, NoDeviceReadsAllZero) {
  SdlGameController pad;
  ASSERT_TRUE(pad.started()) << SDL_GetError();
  for (int i = 0; i < 3; ++i) {
    const ControllerReading r = pad.poll();
    EXPECT_FALSE(r.attached);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.buttons, 0u);
  }
}

TEST(SdlGameController, VirtualJoystickArrivesAsHandlePositionsAndMayComeAndGo) {
  test::ControllerFixture f(1);
  SdlGameController pad;
  ASSERT_TRUE(pad.started()) << SDL_GetError();
  f.session.setGameController(&pad);
  EXPECT_FALSE(pad.poll().attached);

  {
    VirtualPad v;
    ASSERT_TRUE(v.ok()) << SDL_GetError();
    v.set(-20000, -32768, 0x0004);  // lever pushed fully forward, horn button
    const ControllerReading r = pad.poll();
    EXPECT_TRUE(r.attached);
    EXPECT_EQ(r.x, -20000);
    EXPECT_EQ(r.y, -32768);
    EXPECT_EQ(r.buttons, 0x0004u);
    v.set(5000, -8000, 0x8001);
    scanGameController(f.session);    // through the session's scan, as the tick runs it
    EXPECT_EQ(f.st.powerHandle, 2);   // y -8000 reads -6696: position 2
    EXPECT_EQ(f.st.brakeHandle, -2);  // x 5000 reads 3538: position 2
    EXPECT_EQ(f.takePosted(), "9");   // button 0; button 15 posts nothing in kind 1
  }
  // Unplugged while the session runs: the state reads as all zero, nothing fails.
  const ControllerReading gone = pad.poll();
  EXPECT_FALSE(gone.attached);
  EXPECT_EQ(gone.buttons, 0u);
  f.session.runTick();  // the sum went back to 0: the levers read as at rest
  EXPECT_EQ(f.st.powerHandle, 0);
  EXPECT_EQ(f.st.brakeHandle, 0);

  // Plugged in again: picked up without a restart.
  VirtualPad again;
  ASSERT_TRUE(again.ok()) << SDL_GetError();
  again.set(0, -32768, 0);
  f.session.runTick();
  EXPECT_EQ(f.st.powerHandle, 5);
}

}  // namespace
}  // namespace rv
