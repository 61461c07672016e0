// Building the cab panel: one sprite per panel element of the vehicle file, the "[Others]"
// lamps, and the timetable and side display pictures of the route.
#pragma once

#include <optional>

#include "data/load_error.h"

namespace rv {

class DrivingSession;

// Creates the panel sprites in their fixed order. A picture that cannot be loaded ends the
// building with "<file>の生成エラー" (or "<file>が見つかりません" for the route's pictures).
std::optional<LoadError> buildCabPanel(DrivingSession& s);

// Every vehicle panel sprite gets Y := its layout Top + dy.
void shiftPanel(DrivingSession& s, int dy);

}  // namespace rv
