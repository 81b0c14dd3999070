/*
 * Adjusts an outline when neither it nor the fill it surrounds stands out enough from the
 * backgrounds. One of the two is enough, so an outline that isn't needed keeps its colour.
 */
#include "tovrin_theme/identify.hpp"

#include <algorithm>

#include "tovrin_theme/contrast.hpp"

namespace tovrin_theme::identify {

using color::Rgba;

namespace {

bool stands_out_everywhere(Rgba c, std::span<const Rgba> backgrounds, double minimum) {
  // A translucent colour is blended onto the background first, since the blend is what the eye
  // compares.
  return std::all_of(backgrounds.begin(), backgrounds.end(), [&](Rgba bg) {
    return contrast::contrast_ratio(color::composite(c, bg), bg) >= minimum;
  });
}

}  // namespace

Rgba identifiable_outline(Rgba outline, Rgba fill, std::span<const Rgba> backgrounds, bool high_contrast) {
  double minimum = high_contrast ? 4.5 : 3.0;
  if (backgrounds.empty()) return outline;
  if (stands_out_everywhere(fill, backgrounds, minimum)) return outline;
  if (stands_out_everywhere(outline, backgrounds, minimum)) return outline;
  Rgba out = outline;
  // A change made for one background can lower the contrast with an earlier one, so the list is
  // gone through a second time. The result isn't measured again afterwards.
  for (int pass = 0; pass < 2; ++pass) {
    for (Rgba bg : backgrounds) out = contrast::ensure_contrast(out, bg, minimum);
  }
  return out;
}

}  // namespace tovrin_theme::identify
