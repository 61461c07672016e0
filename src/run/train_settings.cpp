/*
 * Carries out the train settings dialog's ATS choice on the running session's state, menu and
 * protection lamp.
 */
#include "run/train_settings.h"

#include "run/session.h"

namespace rv {

void chooseAts(DrivingSession& s, bool on) {
  DrivingState& st = s.st;
  if (on) {
    st.atsOn = 1;
    st.options.optAts = 0;
    s.ui().setMenuChecked(MenuItem::StopLinesOff, false);
  } else {
    st.atsOn = 0;
  }
  st.display.setLamp(PanelLamp::Ats1, st.atsOn == 1);
}

}  // namespace rv
