#pragma once
// Float to integer conversions of the drawing primitives. A plain cast of NaN or of a value out of
// the target's range is undefined, so every conversion saturates: NaN gives 0, the rest clamps.

#include <cmath>
#include <concepts>
#include <limits>

namespace tovrin_ui_contract::primitives::cast {

template <std::integral I, std::floating_point F>
constexpr I saturating(F v) {
  if (v != v) return I{0};
  // Compared in long double, where the bounds of every 64-bit type are exact powers of two.
  const auto lo = static_cast<long double>(std::numeric_limits<I>::min());
  const auto hi = static_cast<long double>(std::numeric_limits<I>::max());
  const auto x = static_cast<long double>(v);
  if (x <= lo) return std::numeric_limits<I>::min();
  if (x >= hi) return std::numeric_limits<I>::max();
  return static_cast<I>(x);
}

// Rounded half away from zero, then saturated.
template <std::integral I, std::floating_point F>
I round_sat(F v) {
  return saturating<I>(std::round(v));
}

// Half away from zero, kept as a float (infinities and NaN pass through).
inline float round_away(float v) { return std::round(v); }

}  // namespace tovrin_ui_contract::primitives::cast
