/*
 * Implements the saturating conversions and the two rounding modes that the header declares. Each
 * rounding function rounds in double precision and then passes the result through saturateToInt64,
 * so NaN gives 0 and values out of range give the int64 limits.
 */
#include "state/numeric.h"

namespace rv {

int64_t saturateToInt64(double x) {
  if (std::isnan(x)) return 0;
  // 2^63 is exactly representable; anything at or above it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  if (x >= kLimit) return std::numeric_limits<int64_t>::max();
  if (x < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

int32_t saturateToInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

int32_t saturateToInt32(int64_t x) {
  if (x > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (x < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

int64_t roundHalfEven64(double x) {
  if (!std::isfinite(x)) return saturateToInt64(x);
  double fl = std::floor(x);
  double diff = x - fl;
  double r;
  if (diff < 0.5) {
    r = fl;
  } else if (diff > 0.5) {
    r = fl + 1.0;
  } else {
    // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2, since
    // floor is -3 and fmod(-3, 2) is -1.
    r = (std::fmod(fl, 2.0) == 0.0) ? fl : fl + 1.0;
  }
  return saturateToInt64(r);
}

int64_t roundHalfAway64(double x) {
  if (!std::isfinite(x)) return saturateToInt64(x);
  return saturateToInt64(x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

double powerCurve(double x, double k) {
  double v = 10.0 * std::pow(x, -k / 10.0) + 1.0;
  // When x is 0 and k is above 0, pow returns infinity, and the divisor falls back to 1.
  return std::isfinite(v) ? v : 1.0;
}

}  // namespace rv
