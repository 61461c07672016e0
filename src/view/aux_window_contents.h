// What the tick shows in the auxiliary windows: the value display and the simplified controls.
#pragma once

#include "state/aux_display.h"

namespace rv {

// A signal aspect by its letters as drivers name them: 0 R, 1 YY, 2 Y, 3 YG, 4 G; "?" for any
// other number.
const char* aspectText(int aspect);

// The windows' fixed sizes and texts, shared by the desktop's widgets and the pictures the
// headless runner paints of them.
inline constexpr int kHelpWindowWidth = 420, kHelpWindowHeight = 480;
inline constexpr int kSimpleCabWidth = 241, kSimpleCabHeight = 376;
// The value display: captions and values in columns of this many rows, the bars' full scale and
// captions, the cells of the sound grid and the columns of the signal grid, and the buttons.
inline constexpr int kValueRowsPerColumn = 19;
inline constexpr int kValueBarMaximum = 500;
inline constexpr const char* kValueBarCaptions[] = {"BC圧(T車)", "BC圧(M車)", "電制"};
inline constexpr int kSoundCellWidth = 48, kSoundCellHeight = 18, kSignalCellWidth = 30;
inline constexpr const char* kReloadSpeedProfileCaption = "SU再読込";
inline constexpr const char* kJumpCaption = "ジャンプ";
inline constexpr const char* kFreezeSpeedCaption = "抵抗解除";
// The simplified control window's buttons, top to bottom: the character each types and whether
// it works; then the reverser's, which types the character that turns the reverser round.
struct SimpleCabButton {
  const char* caption;
  char c;
  bool enabled;
};
inline constexpr SimpleCabButton kSimpleCabButtons[] = {
    {"加速", '8', true},     {"減速", '2', true},      {"ニュートラル", '5', true},
    {"ドア開閉", '7', true}, {"案内放送", '1', false}, {"巻戻し", '-', false}};
inline constexpr const char* kSimpleCabReverserCaption = "逆転器";
// The train settings dialog's two choices.
inline constexpr const char* kAtsCaption = "ATS";
inline constexpr const char* kAtsChoices[] = {"入", "切"};
inline constexpr const char* kEngineCaption = "機関始動";
inline constexpr const char* kEngineChoices[] = {"始動", "運転", "切"};
// The overrun dialog's text and its button.
inline constexpr const char* kOverrunLines[] = {
    "停止位置を行き過ぎました。", "ワンマン運転のため、後退ができません。",
    "後部運転台に移動して停止位置を修正します（約3分かかります）。"};
inline constexpr const char* kOverrunRetryCaption = "停止位置修正";

struct DrivingState;

SimpleCabColours simpleCabColours(const DrivingState& st);
// The value labels and bars.
ValueDisplay composeValueDisplay(const DrivingState& st);
// The grids: the first hundred mixer channels (as the sound desk knows them) and the route's
// signals.
ValueDisplay composeValueGrids(const DrivingState& st);

}  // namespace rv
