/*
 * Tints a menu surface as strongly as its text allows. derive starts at full strength and weakens
 * the tint until both text colours reach the contrast target.
 */
#include "tovrin_theme/parts.hpp"

#include <algorithm>
#include <cmath>

#include "tovrin_theme/contrast.hpp"

namespace tovrin_theme::parts {

namespace {

// Clamping comes before the cast, because converting a double outside the byte's range is
// undefined.
std::uint8_t byte_of(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

}  // namespace

MenuTint MenuTint::derive(Rgba tint, Rgba surface, const tokens::color::ColorTokens& colours, bool high_contrast) {
  double target = high_contrast ? 7.0 : 4.5;
  // The tint's own alpha scales the strength: an opaque tint gives 0.24, one with alpha 128 about
  // 0.12.
  double strength = static_cast<double>(tint.a()) * static_cast<double>(0.24f) / 255.0;
  MenuTint round{};
  // For an opaque tint, step 24 gives 61/255 and step 12 gives 31/255. Step 0 is the bare surface,
  // and its result is returned even if it misses the target.
  for (int n = 24; n >= 0; --n) {
    double amount = static_cast<double>(byte_of(n * strength / 24.0 * 255.0)) / 255.0;
    auto channel = [&](std::size_t i) {
      return byte_of((1.0 - amount) * surface.ch[i] + amount * tint.ch[i]);
    };
    Rgba fill = Rgba::rgba(channel(0), channel(1), channel(2), surface.a());
    round = MenuTint{fill, contrast::ensure_contrast(colours.text.normal, fill, target),
                     contrast::ensure_contrast(colours.text.muted, fill, target)};
    if (contrast::contrast_ratio(round.text, fill) >= target && contrast::contrast_ratio(round.muted, fill) >= target) {
      return round;
    }
  }
  return round;
}

}  // namespace tovrin_theme::parts
