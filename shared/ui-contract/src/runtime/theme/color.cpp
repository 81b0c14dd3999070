/*
 * Converts and blends 8-bit colours one channel at a time in float, adding 0.5 before clamp_byte
 * cuts off the fraction so that results round to nearest.
 */
#include "tovrin_ui_contract/runtime/theme/color.hpp"

#include <cmath>

namespace tovrin_ui_contract::runtime::theme::color {

namespace {

// A NaN lands on 0 rather than on undefined behaviour.
std::uint8_t clamp_byte(float v) {
  if (!(v > 0.0F)) return 0;
  if (v >= 255.0F) return 255;
  return static_cast<std::uint8_t>(v);
}

}  // namespace

Rgba unmultiply(StyleColor c) {
  // Alpha 0 would divide by zero and alpha 255 would scale by 1, so both skip the arithmetic. With
  // a = 128, k is 1.9921875 and a channel of 64 becomes 127.5 + 0.5 = 128.
  if (c.a == 0 || c.a == 255) return as_rgba(c);
  const float k = 255.0F / static_cast<float>(c.a);
  auto ch = [k](std::uint8_t v) { return clamp_byte(static_cast<float>(v) * k + 0.5F); };
  return Rgba::rgba(ch(c.r), ch(c.g), ch(c.b), c.a);
}

StyleColor mix(StyleColor p, StyleColor q, float t) {
  auto ch = [t](std::uint8_t a, std::uint8_t b) {
    return clamp_byte(static_cast<float>(a) * (1.0F - t) + static_cast<float>(b) * t + 0.5F);
  };
  return {ch(p.r, q.r), ch(p.g, q.g), ch(p.b, q.b), ch(p.a, q.a)};
}

StyleColor scale(StyleColor c, float factor) {
  auto ch = [factor](std::uint8_t v) { return clamp_byte(static_cast<float>(v) * factor + 0.5F); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

}  // namespace tovrin_ui_contract::runtime::theme::color
