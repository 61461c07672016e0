#include "state/signal_indication.h"

#include <array>

namespace rv {
namespace {

using S = SignalSpeed;
using A = SignalAdvice;

// The one table of signal pictures, as the data format defines them. Where the format's lists
// of one meaning do not agree (pictures 1, 26, 32, 35), each column keeps its own list.
constexpr int kPictures = 43;
constexpr std::array<SignalMeaning, kPictures> kMeanings = {{
    // passing, call-out clip, advice, stop for plates, stop for call-outs, cab indication
    {S::Unchanged, -1, A::None, false, false, -1},  // 0 blank (a signal at stop out of view)
    {S::Unchanged, 0, A::None, false, true, -1},    // 1 repeater: stop
    {S::Unchanged, 5, A::None, false, false, -1},   // 2 repeater: proceed
    {S::Unchanged, 4, A::None, false, false, -1},   // 3 repeater: clear
    {S::Unchanged, 2, A::None, false, false, -1},   // 4 head 1: stop to caution
    {S::Unchanged, 3, A::None, false, false, -1},   // 5 head 1: reduced
    {S::Unchanged, 4, A::None, false, false, -1},   // 6 head 1: clear
    {S::Stop, 0, A::None, true, true, -1},          // 7 head 2: stop
    {S::Caution, 2, A::Caution, false, false, -1},  // 8
    {S::Clear, 4, A::None, false, false, -1},       // 9
    {S::Stop, 0, A::None, true, true, -1},          // 10 head 3: stop
    {S::Caution, 2, A::Caution, false, false, -1},  // 11
    {S::Clear, 4, A::None, false, false, -1},       // 12 (also any proceed out of view)
    {S::Stop, 0, A::None, true, true, -1},          // 13 head 4: stop
    {S::Caution, 2, A::Caution, false, false, -1},  // 14
    {S::Reduced, 3, A::Reduced, false, false, -1},  // 15
    {S::Clear, 4, A::None, false, false, -1},       // 16
    {S::Stop, 0, A::None, true, true, -1},          // 17 head 5: stop
    {S::Restricting, 1, A::Restricting, false, false, -1},  // 18
    {S::Caution, 2, A::Caution, false, false, -1},          // 19
    {S::Clear, 4, A::None, false, false, -1},               // 20
    {S::Stop, 0, A::None, true, true, -1},                  // 21 head 6: stop
    {S::Restricting, 1, A::Restricting, false, false, -1},  // 22
    {S::Caution, 2, A::Caution, false, false, -1},          // 23
    {S::Reduced, 3, A::Reduced, false, false, -1},          // 24
    {S::Clear, 4, A::None, false, false, -1},               // 25
    {S::NoRestriction, 0, A::None, true, true, -1},         // 26 head 7: stop and restricting
    {S::Caution, 2, A::Caution, false, false, -1},          // 27
    {S::Clear, 4, A::None, false, false, -1},               // 28
    {S::Clear, 21, A::None, false, false, -1},              // 29 head 7: high-speed clear
    {S::Stop, 0, A::None, true, true, -1},                  // 30 head 8: stop
    {S::Caution, 2, A::Caution, false, false, -1},          // 31
    {S::NoRestriction, -1, A::None, false, false, -1},      // 32 head 8: reduced
    {S::Clear, 4, A::None, false, false, -1},               // 33
    {S::Clear, 21, A::None, false, false, -1},              // 34 head 8: high-speed clear
    {S::Stop, -1, A::None, true, false, 0},                 // 35 cab signal: stop
    {S::Unchanged, -1, A::None, false, false, 1},           // 36 ... 42 cab indications
    {S::Unchanged, -1, A::None, false, false, 2},
    {S::Unchanged, -1, A::None, false, false, 3},
    {S::Unchanged, -1, A::None, false, false, 4},
    {S::Unchanged, -1, A::None, false, false, 5},
    {S::Unchanged, -1, A::None, false, false, 6},
    {S::Unchanged, -1, A::None, false, false, 7},
}};
constexpr SignalMeaning kNothing{};

// Pictures by head kind (rows 0 ... 9) and aspect (columns 0 ... 7); -1 keeps the picture out of
// view. Kinds 7 and 8 at aspect 5 take their high-speed clear picture from 161 km/h.
constexpr int kKeep = -1;
constexpr std::array<std::array<int, 8>, 10> kHeadPictures = {{
    {1, 2, 2, 2, 3, 3, kKeep, kKeep},
    {4, 4, 4, 5, 6, 6, kKeep, kKeep},
    {7, 7, 8, 8, 9, 9, kKeep, kKeep},
    {10, 10, 11, 11, 12, 12, kKeep, kKeep},
    {13, 13, 14, 15, 16, 16, kKeep, kKeep},
    {17, 18, 19, 19, 20, 20, kKeep, kKeep},
    {21, 22, 23, 24, 25, 25, kKeep, kKeep},
    {26, 26, 27, 27, 28, 28, kKeep, kKeep},
    {30, 30, 31, 32, 33, 33, kKeep, kKeep},
    {35, 36, 37, 38, 39, 40, 41, 42},
}};
constexpr int kHighSpeedClear7 = 29, kHighSpeedClear8 = 34, kHighSpeedFrom = 161;

}  // namespace

const SignalMeaning& signalMeaning(int picture) {
  return picture >= 0 && picture < kPictures ? kMeanings[picture] : kNothing;
}

int signalPicture(int headKind, int aspect, int maxSpeed) {
  const int outside = aspect == 0 ? 0 : 12;
  if (headKind < 0 || headKind > 9 || aspect < 0 || aspect > 7) return outside;
  if (aspect == 5 && maxSpeed >= kHighSpeedFrom) {
    if (headKind == 7) return kHighSpeedClear7;
    if (headKind == 8) return kHighSpeedClear8;
  }
  const int picture = kHeadPictures[headKind][aspect];
  return picture == kKeep ? outside : picture;
}

}  // namespace rv
