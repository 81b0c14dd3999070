/*
 * Maps a clamped time t to eased progress along a cubic Bezier curve, by bisecting for the
 * parameter u where x(u) equals t and then returning y(u); operator<< prints an Easing by name.
 */
#include "tovrin_theme/scale.hpp"

#include <algorithm>
#include <array>

namespace tovrin_theme::scale {

namespace {

// x1 and 3·x2 of each curve, in declaration order of Easing.
struct Curve {
  float x1;
  float x2_times_3;
};
constexpr std::array<Curve, 3> CURVES = {{{0.2f, 0.0f}, {0.0f, 0.0f}, {0.3f, 3.0f}}};

}  // namespace

float at(Easing easing, float t) {
  if (!(t >= 0.0f)) t = 0.0f;  // also catches NaN
  t = std::min(t, 1.0f);
  const Curve& k = CURVES[static_cast<std::size_t>(easing)];
  float a = 1.0f + 3.0f * k.x1 - k.x2_times_3;
  float b = k.x2_times_3 - 6.0f * k.x1;
  float c = 3.0f * k.x1;
  auto x = [&](float u) { return ((a * u + b) * u) * u + c * u; };
  float low = 0.0f;
  float high = 1.0f;
  // x(u) never falls on these three curves, so halving [0, 1] closes in on t. For the second curve
  // x(u) is u cubed, so t = 0.125 gives u near 0.5 and a result near 0.5.
  for (int i = 0; i < 24; ++i) {
    float mid = (low + high) * 0.5f;
    if (x(mid) < t) {
      low = mid;
    } else {
      high = mid;
    }
  }
  float u = (low + high) * 0.5f;
  return 3.0f * u * u - 2.0f * u * u * u;
}

std::ostream& operator<<(std::ostream& os, Easing e) {
  switch (e) {
    case Easing::Standard:
      return os << "Standard";
    case Easing::Enter:
      return os << "Enter";
    case Easing::Exit:
      return os << "Exit";
  }
  return os << "Easing(" << static_cast<int>(e) << ')';
}

}  // namespace tovrin_theme::scale
