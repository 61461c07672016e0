// The view presenter: turns what the cab shows (the display state the rules wrote) into the
// sprites of the cab view, once before every picture is composed, and draws the texts of the
// display onto the video surface.
#pragma once

#include "platform/cab_view.h"
#include "platform/sprite_scene.h"
#include "platform/ui_port.h"
#include "state/driving_state.h"

namespace rv {

// The display state as the scene was built: every element the scene has takes the state its
// sprite was created in (the panel's lamps dark but the door lamp, the signs at their first
// pattern ...), and the number of patterns of each picture. Called once, after the scene is built.
void readDisplayFromScene(CabDisplay& d, const DrivingState& st, const SpriteScene& scene);

// Every sprite the display state speaks of takes its state. Elements the vehicle or the route
// does not have are skipped.
void presentCab(const DrivingState& st, SpriteScene& scene);

// Draws the display texts onto the video surface as the text mode asks (over the view, or only
// the advice when the texts are in the window's labels) and keeps their measured extents, which
// centre the advice in the next frame.
void drawCabTexts(DrivingState& st, CabView& view);

// Writes the display texts into the window's labels (when the texts are shown in labels).
void presentLabels(const DrivingState& st, UiPort& ui);
// The window's caption becomes the line's name once the run has begun.
void presentCaption(const DrivingState& st, UiPort& ui);

}  // namespace rv
