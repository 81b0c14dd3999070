/*
 * Builds a ramp of twelve colours around a seed. A chromatic ramp holds the seed itself in slot 8
 * and places the others around it; otherwise only the hue and a little chroma of the seed are
 * used.
 */
#include "tovrin_theme/ramp.hpp"

#include <algorithm>
#include <cmath>

#include "tovrin_theme/detail/record.hpp"

namespace tovrin_theme::ramp {

using color::Oklch;
using color::Rgba;

Ramp Ramp::from_seed(Rgba seed, bool dark, bool chromatic) {
  Oklch lch = seed.to_oklab().to_oklch();
  const double* table = STEP_LIGHTNESS[dark ? 1 : 0];
  Ramp out{};
  if (!chromatic) {
    // The cap keeps the ramp close to grey however vivid the seed is.
    double chroma = std::min(lch.c, 0.03);
    for (std::size_t i = 0; i < 12; ++i) out.slots[i] = Oklch{table[i], chroma * STEP_CHROMA[i], lch.h}.to_rgba();
    return out;
  }
  for (std::size_t i = 0; i < 12; ++i) {
    if (i == 8) {
      out.slots[i] = seed.with_alpha(255);
      continue;
    }
    // Slots keep at least 0.01 lightness per step from the seed. In light mode with a seed at
    // 0.60, slot 6 is at least 0.62 and slot 10 at most 0.58; the table decides beyond that. Dark
    // mode swaps the sides.
    double d = std::fabs(static_cast<double>(i) - 8.0) * 0.01;
    bool lighter_side = dark ? i > 8 : i < 8;
    double l;
    if (lighter_side) {
      double v = lch.l + d;
      l = std::isnan(v) ? table[i] : std::max(table[i], v);
    } else {
      double v = lch.l - d;
      l = std::isnan(v) ? table[i] : std::min(table[i], v);
    }
    // Near black or white the spacing can leave the valid range, and slots may then share a
    // lightness.
    l = std::clamp(l, 0.0, 1.0);
    out.slots[i] = Oklch{l, lch.c * STEP_CHROMA[i], lch.h}.to_rgba();
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, const Ramp& r) {
  return detail::RecordPrinter(os, "Ramp").field("slots", r.slots).finish();
}

}  // namespace tovrin_theme::ramp
