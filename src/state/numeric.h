// Number formats shared by the whole simulation: the fixed-point type used for forces, pressures
// and masses, the two rounding modes, and small helpers that every subsystem uses.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace rv {

// Positions, speeds and other continuous quantities. Double precision is enough for every
// quantity the simulation keeps (positions in cm stay far below 2^53).
using extended = double;

// Saturating conversions from a computed real: NaN becomes 0, values beyond the target range
// become its limits. No computed value can ever reach undefined behaviour this way.
int64_t saturateToInt64(double x);
int32_t saturateToInt32(double x);
int32_t saturateToInt32(int64_t x);

// Nearest integer, halves to even (banker's rounding). Saturates like saturateToInt64.
int64_t roundHalfEven64(double x);
// Nearest integer, halves away from zero. Saturates like saturateToInt64.
int64_t roundHalfAway64(double x);

// The two rounding modes as the simulation names them, for results that go into 32-bit integers.
inline int32_t Round(double x) {
  return saturateToInt32(roundHalfEven64(x));
}
inline int32_t RoundHalfAway(double x) {
  return saturateToInt32(roundHalfAway64(x));
}

// A signed value with four decimal places: an int64 holding value x 10000. Converting a real
// into it rounds to the nearest 1/10000 with halves to even. It converts implicitly to double so
// that formulas read naturally; assigning a double back rounds again.
class fixed4 {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr fixed4() = default;
  fixed4(double value) : raw_(roundHalfEven64(value * kScale)) {}  // NOLINT: implicit by design
  static constexpr fixed4 fromRaw(int64_t raw) {
    fixed4 f;
    f.raw_ = raw;
    return f;
  }
  static constexpr fixed4 fromInt(int64_t whole) { return fromRaw(whole * kScale); }

  constexpr int64_t raw() const { return raw_; }
  double toReal() const { return static_cast<double>(raw_) / kScale; }
  operator double() const { return toReal(); }  // NOLINT: implicit by design

  fixed4& operator+=(double x) { return *this = fixed4(toReal() + x); }
  fixed4& operator-=(double x) { return *this = fixed4(toReal() - x); }

  friend constexpr bool operator==(fixed4 a, fixed4 b) { return a.raw_ == b.raw_; }

 private:
  int64_t raw_ = 0;
};

// The release divisor of the brake model: 10 * x^(-k/10) + 1.
double powerCurve(double x, double k);

// A value that never is NaN or infinite: a division whose divisor is 0 gives 0.
inline double safeDiv(double num, double den) {
  if (den == 0.0) return 0.0;
  double q = num / den;
  return std::isfinite(q) ? q : 0.0;
}

}  // namespace rv
