#include "state/signal_indication.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

// The meanings of the pictures, including those where the data format's lists disagree: each
// use keeps its own list.
TEST(SignalMeaning, EveryUseOfAPictureFromTheOneTable) {
  using S = SignalSpeed;
  using A = SignalAdvice;
  struct Case {
    int picture;
    S passing;
    int clip;
    A advice;
    bool stopForPlates, stopForCallouts;
    int cab;
  };
  const Case cases[] = {
      {7, S::Stop, 0, A::None, true, true, -1},
      {8, S::Caution, 2, A::Caution, false, false, -1},
      {15, S::Reduced, 3, A::Reduced, false, false, -1},
      {18, S::Restricting, 1, A::Restricting, false, false, -1},
      {20, S::Clear, 4, A::None, false, false, -1},
      {29, S::Clear, 21, A::None, false, false, -1},
      // A repeater at stop is a stop picture for the call-outs only, and passing it sets nothing.
      {1, S::Unchanged, 0, A::None, false, true, -1},
      // Head 7 at stop: a stop picture for the plates and the call-outs, yet its passing allows
      // any speed.
      {26, S::NoRestriction, 0, A::None, true, true, -1},
      // Head 8 at reduced speed: no restriction and no call-out class.
      {32, S::NoRestriction, -1, A::None, false, false, -1},
      // The cab signal at stop: a stop for the plates and for passing, not a call-out.
      {35, S::Stop, -1, A::None, true, false, 0},
      {42, S::Unchanged, -1, A::None, false, false, 7},
      {0, S::Unchanged, -1, A::None, false, false, -1},
      {999, S::Unchanged, -1, A::None, false, false, -1},
      {-1, S::Unchanged, -1, A::None, false, false, -1},
      {43, S::Unchanged, -1, A::None, false, false, -1},
  };
  for (const Case& c : cases) {
    const SignalMeaning& m = signalMeaning(c.picture);
    EXPECT_EQ(m.passing, c.passing) << c.picture;
    EXPECT_EQ(m.calloutClip, c.clip) << c.picture;
    EXPECT_EQ(m.advice, c.advice) << c.picture;
    EXPECT_EQ(m.stopForPlates, c.stopForPlates) << c.picture;
    EXPECT_EQ(m.stopForCallouts, c.stopForCallouts) << c.picture;
    EXPECT_EQ(m.cabIndication, c.cab) << c.picture;
  }
}

TEST(SignalMeaning, ThePictureAndItsMeaningAreSetTogether) {
  SignalShown shown;
  EXPECT_TRUE(shown.none());
  shown.set(22);
  EXPECT_EQ(shown.picture(), 22);
  EXPECT_EQ(shown.meaning().advice, SignalAdvice::Restricting);
  shown.clear();
  EXPECT_EQ(shown.picture(), 999);
  EXPECT_EQ(shown.meaning().calloutClip, -1);
}

}  // namespace
}  // namespace rv
