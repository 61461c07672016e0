/*
 * Tests the numeric helpers in state/numeric.h: two rounding modes and how they saturate, the
 * fixed4 value type that stores ten-thousandths, powerCurve, safeDiv and the bound check of
 * DefaultRandom. Each test calls a helper directly with fixed inputs, so no test depends on
 * another or on shared state.
 */
#include "state/numeric.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/random.h"

namespace rv {
namespace {

struct RoundCase {
  double x;
  int even;
  int away;
};

// The two columns differ only on exact halves. The rows 2.4999 and 2.5001 show that any value off
// the half rounds to the nearer integer in both modes.
TEST(Rounding, HalvesGoToEvenOrAwayFromZero) {
  const RoundCase cases[] = {
      {0.5, 0, 1},    {1.5, 2, 2},    {2.5, 2, 3},    {-0.5, 0, -1},  {-1.5, -2, -2},
      {-2.5, -2, -3}, {2.4999, 2, 2}, {2.5001, 3, 3}, {-2.6, -3, -3}, {0.0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Round(c.x), c.even) << c.x;
    EXPECT_EQ(RoundHalfAway(c.x), c.away) << c.x;
  }
}

// NaN gives 0. Infinities and out-of-range values clamp to the limits of int32_t for Round and of
// int64_t for the 64-bit variants.
TEST(Rounding, NonFiniteAndHugeValuesSaturate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Round(nan), 0);
  EXPECT_EQ(RoundHalfAway(nan), 0);
  EXPECT_EQ(Round(inf), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Round(-inf), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(Round(1e20), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(roundHalfEven64(1e30), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(roundHalfAway64(-1e30), std::numeric_limits<int64_t>::min());
}

// raw() is the value times 10000, rounded. For example, 1.23456 gives 12345.6, which becomes
// 12346; 0.00016 gives 1.6, which becomes 2; and -0.00004 gives -0.4, which becomes 0.
TEST(Fixed4, ConversionRoundsToTenThousandthsHalfToEven) {
  EXPECT_EQ(fixed4(1.23456).raw(), 12346);
  EXPECT_EQ(fixed4(-0.00004).raw(), 0);
  EXPECT_EQ(fixed4(0.00016).raw(), 2);
  EXPECT_EQ(fixed4(-2.5).raw(), -25000);
  EXPECT_DOUBLE_EQ(fixed4(440.0), 440.0);
}

// The sum 100.123449 is stored as 1001234.49, which rounds to 1001234. The lost 0.000049 stays
// lost, so subtracting 100 leaves exactly 1234.
TEST(Fixed4, ArithmeticRoundsEveryStoredValue) {
  fixed4 f = 100.0;
  f += 0.123449;
  EXPECT_EQ(f.raw(), 1001234);
  f -= 100.0;
  EXPECT_EQ(f.raw(), 1234);
  fixed4 nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(nan.raw(), 0);
  fixed4 huge = 1e300;
  EXPECT_EQ(huge.raw(), std::numeric_limits<int64_t>::max());
}

// The values fit 10 * b^(-x/10) + 1. For example, x of 0 gives 11, and x of 400 gives the exponent
// -40.
TEST(PowerCurve, ReleaseDivisorValues) {
  EXPECT_DOUBLE_EQ(powerCurve(1.2, 0), 11.0);
  // 10 * 1.2^-40 + 1
  EXPECT_NEAR(powerCurve(1.2, 400), 1.0068, 1e-4);
  EXPECT_NEAR(powerCurve(1.5, 100), 10 * std::pow(1.5, -10) + 1, 1e-12);
}

// The divisor 1e-308 is not zero, but the quotient overflows, and the result is still 0.
TEST(SafeDiv, ZeroDivisorGivesZero) {
  EXPECT_EQ(safeDiv(5, 0), 0);
  EXPECT_EQ(safeDiv(1e308, 1e-308), 0);
  EXPECT_DOUBLE_EQ(safeDiv(6, 3), 2);
}

// With a fixed seed the run is repeatable. Zero and negative bounds return 0, and a bound of 3
// keeps every value in [0, 3).
TEST(Random, NonPositiveBoundGivesZero) {
  DefaultRandom r(7);
  for (int n : {0, -1, -100}) EXPECT_EQ(r.next(n), 0);
  for (int i = 0; i < 100; ++i) {
    int v = r.next(3);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 3);
  }
}

}  // namespace
}  // namespace rv
