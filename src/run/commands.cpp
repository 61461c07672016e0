// The commands the windows and the headless runner's script give the run.
#include "run/session.h"

namespace rv {

// Flips one display option and its menu check. Stop lines keep their own hidden flag. The other
// options share one chain of comparisons that picks both the menu item and the int in st.options,
// so any option other than Callouts, Advice or VisualEffects falls to TextMode and optMoji.
void DrivingSession::toggleDisplayOption(DisplayOption which) {
  using O = DisplayOption;
  if (which == O::StopLines) {
    bool& hidden = st.display.stopLinesHidden;
    hidden = !hidden;
    ui().setMenuChecked(MenuItem::StopLinesOff, hidden);
    return;
  }
  auto& o = st.options;
  const MenuItem item = which == O::Callouts        ? MenuItem::CalloutsOff
                        : which == O::Advice        ? MenuItem::AdviceOff
                        : which == O::VisualEffects ? MenuItem::EffectsOff
                                                    : MenuItem::TextMode;
  int& option = which == O::Callouts        ? o.optCallouts
                : which == O::Advice        ? o.optInformation
                : which == O::VisualEffects ? o.optTunnel
                                            : o.optMoji;
  // Only 1 becomes 0; any other value, such as 0 or 2, becomes 1.
  option = option == 1 ? 0 : 1;
  ui().setMenuChecked(item, option == 1);
  st.decodedFrame -= 1;  // the frame on show is drawn again with the option
  if (which == O::VisualEffects) st.visualEffectsOff = option == 1;
  if (which == O::TextLabels) {
    for (Label label : kTextLabels) ui().setLabelVisible(label, option == 1);
  }
}

// Any value other than 0 becomes 0 and 0 becomes 1; the result is true when speed is now frozen.
bool DrivingSession::toggleFreezeSpeed() {
  st.freezeSpeed = st.freezeSpeed ? 0 : 1;
  return st.freezeSpeed == 1;
}

}  // namespace rv
