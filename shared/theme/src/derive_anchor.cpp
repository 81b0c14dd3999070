/*
 * Turns anchors, each a colour family plus a lightness offset, into concrete colours, and holds
 * colour arithmetic that recipes share. A token is first matched to its anchor, then the anchor
 * gives a lightness for a step, then a colour at that lightness. Mixing and shifting work in Oklab
 * or Oklch, while the choice of ink compares luminance.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "tovrin_theme/contrast.hpp"
#include "tovrin_theme/derive.hpp"
#include "tovrin_theme/ramp.hpp"
#include "values.hpp"

namespace tovrin_theme::derive {

using color::Oklab;
using color::Oklch;

Rgba Anchor::at(unsigned step_of_token, double lightness) const {
  lightness = std::clamp(lightness, 0.0, 1.0);
  if (auto hue = std::get_if<Hue>(&base)) return Oklch{lightness, hue->chroma, hue->hue}.to_rgba();
  Oklch seed = std::get<Seed>(base).colour.to_oklab().to_oklch();
  // A seed gives at most 0.03 chroma before step scaling: 0.10 counts as 0.03, 0.01 stays.
  double chroma = std::min(seed.c, 0.03) * ramp::step_chroma(step_of_token);
  return Oklch{lightness, chroma, seed.h}.to_rgba();
}

// Can leave 0 to 1 when the offset is large; at() clamps it.
double Anchor::lightness_of(unsigned step_of_token) const {
  return ramp::step_lightness(dark, step_of_token) + offset;
}

std::ostream& operator<<(std::ostream& os, const Anchor& a) {
  os << "Anchor { base: ";
  if (auto hue = std::get_if<Anchor::Hue>(&a.base)) {
    os << "Hue(" << hue->chroma << ", " << hue->hue << ")";
  } else {
    os << "Seed(" << std::get<Anchor::Seed>(a.base).colour << ")";
  }
  return os << ", step: " << a.step << ", offset: " << a.offset << ", dark: " << (a.dark ? "true" : "false") << " }";
}

// The pointer leads into this object, so it must not outlive it. A target without its own pinned
// family falls back to the neutral one.
std::optional<std::pair<ColorToken, const Anchor*>> Anchors::anchor_of(ColorToken token) const {
  values::Source s = values::source(token, dark);
  if (s.is<values::Source::Anchored>()) return std::pair{ColorToken::SurfacePanel, &neutral};
  if (auto to = s.as<values::Source::AnchoredTo>()) {
    if (auto it = pinned.find(to->token); it != pinned.end()) return std::pair{to->token, &it->second};
    return std::pair{ColorToken::SurfacePanel, &neutral};
  }
  return std::nullopt;
}

std::vector<std::pair<ColorToken, Anchoring>> Anchors::report(std::span<const ColorToken> list) const {
  std::vector<std::pair<ColorToken, Anchoring>> out;
  for (ColorToken t : list) {
    auto found = anchor_of(t);
    if (!found) continue;
    Anchoring row{found->first, {}};
    for (unsigned k = 1; k <= 12; ++k) row.ramp[k - 1] = found->second->at(k, found->second->lightness_of(k));
    out.emplace_back(t, row);
  }
  return out;
}

// Amount 0 gives a and 1 gives b; the alpha of both is dropped.
Rgba mix(Rgba a, Rgba b, double amount) {
  Oklab x = a.to_oklab();
  Oklab y = b.to_oklab();
  Oklab m{x.l + (y.l - x.l) * amount, x.a + (y.a - x.a) * amount, x.b + (y.b - x.b) * amount};
  return m.to_oklch().to_rgba();
}

Rgba shifted(Rgba base, Rgba from, Rgba to, Rgba ink, double amount) {
  Oklch lch = base.to_oklab().to_oklch();
  double step = std::max(std::fabs(to.to_oklab().l - from.to_oklab().l), amount);
  double direction =
      contrast::relative_luminance(ink) >= contrast::relative_luminance(base) ? -1.0 : 1.0;
  double moved = lch.l + step * direction;
  // At base 0.95, step 0.08 and dark ink, 1.03 is out of range, so the shift turns round to 0.87.
  if (!(moved >= 0.0 && moved <= 1.0)) direction = -direction;
  double l = std::clamp(lch.l + step * direction, 0.0, 1.0);
  return Oklch{l, lch.c, lch.h}.to_rgba().with_alpha(base.a());
}

Rgba best_extreme(const ColorTokens& tokens, std::span<const ColorToken> list) {
  double on_white = std::numeric_limits<double>::infinity();
  double on_black = std::numeric_limits<double>::infinity();
  for (ColorToken t : list) {
    double y = contrast::relative_luminance(color::composite(tokens.get(t), tokens.surface.panel));
    // 1.05 and 0.05 are the luminances of white and black plus the formula's 0.05. At y = 0.18
    // white gives 4.57 and black 4.6, so black wins; ties and an empty list give white.
    on_white = std::min(on_white, 1.05 / (y + 0.05));
    on_black = std::min(on_black, (y + 0.05) / 0.05);
  }
  return on_white < on_black ? color::BLACK : color::WHITE;
}

}  // namespace tovrin_theme::derive
