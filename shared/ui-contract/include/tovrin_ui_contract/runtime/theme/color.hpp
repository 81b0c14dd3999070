#pragma once
// The framework's one conversion between theme colours (straight alpha) and the toolkit's
// premultiplied colours, and the per-channel mixing of premultiplied colours.

#include <gui/geometry.hpp>

#include <cstdint>

#include <tovrin_theme/color.hpp>
#include <tovrin_theme/stateful.hpp>
#include <tovrin_theme/tokens.hpp>

namespace tovrin_ui_contract::runtime::theme::color {

using tovrin_theme::color::Rgba;
// A premultiplied 8-bit colour as the toolkit paints it.
using StyleColor = gui::Color32;

// Alpha 0 gives all zero, alpha 255 keeps the channels, otherwise each channel is the exact
// rounding of c * a / 255.
constexpr StyleColor premultiply(Rgba c) {
  const std::uint32_t a = c.a();
  if (a == 0) return {};
  if (a == 255) return {c.r(), c.g(), c.b(), 255};
  auto ch = [a](std::uint8_t v) {
    const std::uint32_t x = std::uint32_t{v} * a;
    return static_cast<std::uint8_t>((x + 128 + ((x + 128) >> 8)) >> 8);
  };
  return {ch(c.r()), ch(c.g()), ch(c.b()), static_cast<std::uint8_t>(a)};
}

// The inverse for alphas 1 to 254 (each channel * 255 / a + 0.5, clamped, truncated); the bytes
// unchanged for alpha 0 and 255.
Rgba unmultiply(StyleColor c);

// Per channel, alpha included: p * (1 - t) + q * t + 0.5, clamped to 0..255 and truncated.
StyleColor mix(StyleColor p, StyleColor q, float t);

// Every channel, alpha included, times `factor`, + 0.5, clamped and truncated.
StyleColor scale(StyleColor c, float factor);

using tovrin_theme::tokens::color::ColorToken;

// A colour token of the theme, premultiplied.
inline StyleColor token(const tovrin_theme::tokens::Tokens& t, ColorToken c) { return premultiply(t.color.get(c)); }

// The bytes of a toolkit colour read as a theme colour, unconverted.
constexpr Rgba as_rgba(StyleColor c) { return Rgba::rgba(c.r, c.g, c.b, c.a); }

}  // namespace tovrin_ui_contract::runtime::theme::color

template <>
struct tovrin_theme::stateful::Lerp<gui::Color32> {
  static gui::Color32 mix(gui::Color32 p, gui::Color32 q, float t) {
    return tovrin_ui_contract::runtime::theme::color::mix(p, q, t);
  }
};
