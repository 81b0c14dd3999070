/*
 * Turns the launcher's palette into colour pins for the shared theme, keyed by token. Each role is
 * first flattened over the palette's canvas, because the palette's colours are premultiplied and
 * may be see-through, while a pin is built from three channels alone.
 */
#include "palevo_launcher_ui/framework.hpp"

#include <algorithm>
#include <utility>

namespace palevo_launcher_ui::framework {

namespace {

using tovrin_theme::color::Rgba;
using tovrin_theme::tokens::color::ColorToken;

// Premultiplied `c` over opaque `canvas`.
Rgba over(gui::Color32 c, gui::Color32 canvas) {
  const unsigned keep = 255U - c.a;
  auto ch = [&](std::uint8_t top, std::uint8_t below) {
    // Adding 127 before dividing rounds to nearest: top 60 at alpha 128 over 200 gives 60 + (200 *
    // 127 + 127) / 255 = 160. The clamp stops a channel larger than its alpha from wrapping past
    // 255.
    return static_cast<std::uint8_t>(std::min(255U, top + (below * keep + 127U) / 255U));
  };
  return Rgba::rgb(ch(c.r, canvas.r), ch(c.g, canvas.g), ch(c.b, canvas.b));
}

}  // namespace

tovrin_theme::theme::Pins pins(const theme::Palette& p) {
  const std::pair<ColorToken, gui::Color32> roles[] = {
      {ColorToken::SurfaceBackground, p.canvas}, {ColorToken::SurfacePanel, p.canvas},
      {ColorToken::SurfaceChrome, p.canvas},     {ColorToken::SurfaceRaised, p.canvas},
      {ColorToken::SurfaceSunken, p.well},       {ColorToken::TextNormal, p.ink},
      {ColorToken::TextMuted, p.ink_muted},      {ColorToken::TextFaint, p.ink_faint},
      {ColorToken::LineDivider, p.line},         {ColorToken::LineBorder, p.line},
      {ColorToken::LineControlEdge, p.line_strong}, {ColorToken::AccentSolid, p.accent},
      {ColorToken::AccentText, p.accent_text},
  };
  tovrin_theme::theme::Pins pins;
  for (const auto& [token, colour] : roles) pins.colours.emplace(token, over(colour, p.canvas));
  return pins;
}

}  // namespace palevo_launcher_ui::framework
