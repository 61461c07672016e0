// The idle loop: one displayed frame per pass, at most 60 per second, then one dynamics step.
#include <cmath>
#include <cstdlib>

#include "controls/keyboard.h"
#include "dynamics/brakes.h"
#include "dynamics/gauges.h"
#include "dynamics/motion.h"
#include "route/route_tick.h"
#include "run/idle_step.h"
#include "run/session.h"
#include "view/cab_panel.h"
#include "view/cab_presenter.h"
#include "view/video_frames.h"

namespace rv {
namespace {

constexpr double kMinFrameMs = 16.667;  // 60 passes per second
// Pass times that are sums of a frame time (the headless runner's clock) may fall a rounding
// error short of it.
constexpr double kClockSlackMs = 1e-6;

void fadeOut(DrivingSession& s) {
  auto& st = s.st;
  if (st.fadeOutStep <= 0) return;
  if (st.visualEffectsOff) st.fadeOutStep = 256;
  CabView* view = s.cabView();
  if (view) view->setWindowAlpha(std::max(0, 255 - st.fadeOutStep));
  st.fadeOutStep += 5;
  if (st.fadeOutStep > 255) {
    st.fadeOutStep = 0;
    s.windowClosing = true;
    if (view) view->closeWindow();
  }
}

}  // namespace

bool DrivingSession::passDue(double nowMs) const {
  return tickTimerRunning && nowMs - st.lastStepMs >= kMinFrameMs - kClockSlackMs;
}

void DrivingSession::runIdlePass(double nowMs) {
  if (!tickTimerRunning) return;  // paused

  const double elapsed = nowMs - st.lastStepMs;
  if (elapsed < kMinFrameMs - kClockSlackMs) {
    if (cabView()) cabView()->idleSleep(elapsed <= kMinFrameMs - 1 ? 1 : 0);
    return;
  }
  st.lastStepMs = nowMs;
  // The rules of this pass read the channels as they are at its time.
  refreshSounds();
  // Load compensation and the panel shift come before anything is drawn, so that this pass
  // shows this pass's values.
  beginPass(st, elapsed);

  advanceVideoFrame(playback());
  if (cabView() && cabView()->hasSurface()) {
    cabView()->loadSurface(frameBitmap);
    drawCabTexts(st, *cabView());
  }
  st.driveState = driveStateOf(st);
  updateGauges(st);
  pollHeldKeys(*this);  // horns, buzzer and announcement keys held down
  updateRemainingBar(st);
  updateStopLines(st);
  presentCab(st, scene);
  if (cabView() && cabView()->canDraw()) cabView()->compose(scene);
  fadeOut(*this);
  if (cabView() && cabView()->canDraw()) cabView()->present();
  shiftPanel(st, scene, st.panelShiftY);
  if (st.movieReady == 1) dynamicsStep(st);
  presentAskedSounds();
}

}  // namespace rv
