/*
 * Checks the session's menu commands: toggling a display option through toggleDisplayOption flips
 * its Options field and the menu check, and some options also change live state at once (the
 * visual-effects flag, text label visibility, the stop-line sprites), while toggleFreezeSpeed
 * flips the speed hold and reports its new value.
 */
#include <gtest/gtest.h>

#include "session_fixture.h"

namespace rv {
namespace {

using Option = DrivingSession::DisplayOption;

// Each menu option flips its setting, ticks its menu item and has the frame on show drawn
// again; switching twice gives back what was there.
TEST(DisplayOptions, EachOptionFlipsItsSettingAndItsMenuTick) {
  struct Case {
    Option which;
    MenuItem item;
    // A pointer to the Options member each case flips, read through f.st.options.*c.option so one
    // loop checks all four options.
    int Options::*option;
  };
  const Case cases[] = {{Option::Callouts, MenuItem::CalloutsOff, &Options::optCallouts},
                        {Option::Advice, MenuItem::AdviceOff, &Options::optInformation},
                        {Option::VisualEffects, MenuItem::EffectsOff, &Options::optTunnel},
                        {Option::TextLabels, MenuItem::TextMode, &Options::optMoji}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.which));
    test::SessionFixture f;
    // Starting from frame 50 and expecting 49 after the toggle shows the redraw is asked for by
    // stepping the decoded-frame counter back by one.
    f.st.decodedFrame = 50;
    f.session.toggleDisplayOption(c.which);
    EXPECT_EQ(f.st.options.*c.option, 1);
    EXPECT_TRUE(f.ui.menuChecked[c.item]);
    EXPECT_EQ(f.st.decodedFrame, 49);
    f.session.toggleDisplayOption(c.which);
    EXPECT_EQ(f.st.options.*c.option, 0);
    EXPECT_FALSE(f.ui.menuChecked[c.item]);
  }
}

// Unlike the plain settings, these two act on the running state: the effects option sets
// visualEffectsOff directly, and the labels option shows or hides every label in kTextLabels on
// the UI.
TEST(DisplayOptions, EffectsAndLabelsTakeEffectAtOnce) {
  test::SessionFixture f;
  f.session.toggleDisplayOption(Option::VisualEffects);
  EXPECT_EQ(f.st.visualEffectsOff, 1);
  f.session.toggleDisplayOption(Option::VisualEffects);
  EXPECT_EQ(f.st.visualEffectsOff, 0);
  f.session.toggleDisplayOption(Option::TextLabels);
  for (Label label : kTextLabels) EXPECT_TRUE(f.ui.labelVisible[static_cast<int>(label)]);
  f.session.toggleDisplayOption(Option::TextLabels);
  for (Label label : kTextLabels) EXPECT_FALSE(f.ui.labelVisible[static_cast<int>(label)]);
}

// Hidden stop lines stay hidden whatever the stop-line rule places, until shown again.
TEST(DisplayOptions, StopLinesHideAndShowThroughTheDisplay) {
  test::SessionFixture f;
  auto& sp = f.st.sprites;
  for (int* id : {&sp.stopLineS, &sp.stopLineM, &sp.stopLineE}) {
    *id = f.session.scene.addSprite(0, 0, 0, -1, 640, 10);
  }
  f.displayFromScene();
  f.session.toggleDisplayOption(Option::StopLines);
  EXPECT_TRUE(f.ui.menuChecked[MenuItem::StopLinesOff]);
  // Moving a line into view after hiding checks that the hidden state is kept by the display and
  // not undone by a later position from the stop-line rule.
  f.st.display.stopLines[1].y = 200;  // the rule moves a line into view
  for (int id : {sp.stopLineS, sp.stopLineM, sp.stopLineE}) EXPECT_FALSE(f.shown().visible(id));
  f.session.toggleDisplayOption(Option::StopLines);
  EXPECT_FALSE(f.ui.menuChecked[MenuItem::StopLinesOff]);
  for (int id : {sp.stopLineS, sp.stopLineM, sp.stopLineE}) EXPECT_TRUE(f.shown().visible(id));
}

// The return value is the new hold state, true after switching on and false after switching off.
TEST(SessionCommands, TheSpeedHoldToggles) {
  test::SessionFixture f;
  EXPECT_TRUE(f.session.toggleFreezeSpeed());
  EXPECT_EQ(f.st.freezeSpeed, 1);
  EXPECT_FALSE(f.session.toggleFreezeSpeed());
  EXPECT_EQ(f.st.freezeSpeed, 0);
}

}  // namespace
}  // namespace rv
