/*
 * Resolves a surface kind against the theme into a fill, corner radius, optional shadow and edge.
 * A constant table holds one row per kind, naming tokens rather than values, and `surface_style`
 * looks up each part of the row in the given theme. The float tokens are narrowed to bytes through
 * the rounding helpers, which define a result for out-of-range numbers and NaN. `band_color`
 * reuses the surface fills for bands given as a kind and has its own list for tones.
 */
#include "tovrin_ui_contract/style/surface.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin_ui_contract::style::surface {

namespace {

using runtime::theme::color::ColorToken;
using runtime::theme::color::StyleColor;

// The constant is the largest float below one half. Adding a full 0.5 to 0.49999997 would round up
// to 1 in float arithmetic, while this gives 0; 2.5 still becomes 3 and -2.5 becomes -3.
float round_half_away(float v) { return std::trunc(v + std::copysign(0.49999997F, v)); }

std::int8_t offset_byte(float v) {
  const float r = round_half_away(v);
  // Only NaN differs from itself. It would pass through the clamp, and converting it to an integer
  // is undefined.
  if (!(r == r)) return 0;
  return static_cast<std::int8_t>(std::clamp(r, -128.0F, 127.0F));
}

// Bevel kinds draw a line in a flat theme; LineAlways draws a line in both.
enum class EdgeOf : std::uint8_t { None, BevelLight, BevelDark, LineAlways };

// One row of the table. `line` is used by `LineAlways`, and by the bevel kinds when the theme has
// no bevel; with `None` it has no effect.
struct KindRow {
  ColorToken fill;  // ignored for Outline, whose fill is transparent
  enum class Radius : std::uint8_t { Zero, Panel, Control, Surface, Window } radius;
  enum class Lift : std::uint8_t { None, Knob, Popup, Floating } lift;
  EdgeOf edge;
  ColorToken line;
};

using R = KindRow::Radius;
using L = KindRow::Lift;
// Indexed by the numeric value of `SurfaceKind`, so the rows must stay in the order of its
// enumerators, and a new kind needs its row at the matching place.
constexpr std::array<KindRow, SURFACE_KIND_COUNT> KINDS{{
    {ColorToken::SurfaceBackground, R::Zero, L::None, EdgeOf::None, ColorToken::LineBorder},
    {ColorToken::SurfaceCanvas, R::Zero, L::None, EdgeOf::None, ColorToken::LineBorder},
    {ColorToken::SurfaceChrome, R::Zero, L::None, EdgeOf::None, ColorToken::LineBorder},
    {ColorToken::SurfacePanel, R::Panel, L::None, EdgeOf::None, ColorToken::LineBorder},
    {ColorToken::SurfaceRaised, R::Control, L::None, EdgeOf::BevelLight, ColorToken::LineBorder},
    {ColorToken::StatePressed, R::Control, L::None, EdgeOf::BevelDark, ColorToken::LineControlEdge},
    {ColorToken::SurfaceSunken, R::Control, L::None, EdgeOf::BevelDark, ColorToken::LineControlEdge},
    {ColorToken::SurfaceSunken, R::Control, L::None, EdgeOf::BevelDark, ColorToken::LineControlEdge},
    {ColorToken::SurfaceKnob, R::Control, L::Knob, EdgeOf::BevelLight, ColorToken::LineKnobEdge},
    {ColorToken::SurfacePanel, R::Surface, L::Popup, EdgeOf::LineAlways, ColorToken::LineBorder},
    {ColorToken::SurfacePanel, R::Surface, L::Popup, EdgeOf::LineAlways, ColorToken::LineBorder},
    {ColorToken::SurfacePanel, R::Window, L::Floating, EdgeOf::LineAlways, ColorToken::LineBorder},
    {ColorToken::SurfaceScrim, R::Zero, L::None, EdgeOf::None, ColorToken::LineBorder},
    {ColorToken::SurfaceBackground, R::Panel, L::None, EdgeOf::LineAlways, ColorToken::LineBorder},
    {ColorToken::AccentStrong, R::Zero, L::None, EdgeOf::None, ColorToken::LineBorder},
}};

}  // namespace

std::uint8_t radius_byte(float radius) {
  const float r = round_half_away(radius);
  // Written as a negated comparison so that NaN ends up at 0 along with negative values. In range,
  // 12.5 gives 13, and 300 is held at 255.
  if (!(r > 0.0F)) return 0;
  return r >= 255.0F ? std::uint8_t{255} : static_cast<std::uint8_t>(r);
}

std::optional<gui::Shadow> shadow_of(const tovrin_theme::tokens::Elevation& e) {
  // An alpha of 0.25 becomes 63.75 and then 64. One that rounds to 0 would be invisible, so no
  // shadow is returned and nothing has to be painted for it.
  const std::uint8_t alpha = radius_byte(e.alpha * 255.0F);
  if (alpha == 0) return std::nullopt;
  return gui::Shadow{
      .offset = {offset_byte(e.offset[0]), offset_byte(e.offset[1])},
      .blur = radius_byte(e.blur),
      .spread = radius_byte(e.spread),
      .color = {0, 0, 0, alpha},
  };
}

Surface surface_style(const Tokens& t, SurfaceKind kind) {
  const KindRow& row = KINDS[static_cast<std::size_t>(kind)];
  Surface s;
  // The fill token in the outline row is a placeholder; the kind is tested here so that it never
  // shows.
  s.fill = kind == SurfaceKind::Outline ? StyleColor{} : runtime::theme::color::token(t, row.fill);
  const auto& radii = t.shape.radius;
  float radius = 0.0F;
  switch (row.radius) {
    case R::Zero:
      break;
    case R::Panel:
      radius = radii.panel;
      break;
    case R::Control:
      radius = radii.control;
      break;
    case R::Surface:
      radius = radii.surface;
      break;
    case R::Window:
      radius = radii.window;
      break;
  }
  s.radius = gui::CornerRadius::same(radius_byte(radius));
  switch (row.lift) {
    case L::None:
      break;
    case L::Knob:
      // `shadow_of` may return nothing, so a kind with a lift can still end up without a shadow in
      // a theme whose elevation has no alpha.
      s.shadow = shadow_of(t.elevation.knob);
      break;
    case L::Popup:
      s.shadow = shadow_of(t.elevation.popup);
      break;
    case L::Floating:
      s.shadow = shadow_of(t.elevation.floating);
      break;
  }
  // Null when the theme's edges are flat, which sends both bevel kinds to the plain line.
  const auto* bevel = std::get_if<tovrin_theme::tokens::Edge::Bevel>(&t.shape.edge.kind);
  // The line is 1 wide whatever the stroke tokens say; only its colour comes from the theme.
  const Surface::Line line{1.0F, runtime::theme::color::token(t, row.line)};
  switch (row.edge) {
    case EdgeOf::None:
      break;
    case EdgeOf::LineAlways:
      s.edge = line;
      break;
    case EdgeOf::BevelLight:
    case EdgeOf::BevelDark:
      if (bevel == nullptr) {
        s.edge = line;
      } else {
        // Bevel colours are stored straight in the theme, unlike the result of `token`, so they
        // are premultiplied here.
        const StyleColor light = runtime::theme::color::premultiply(bevel->light);
        const StyleColor dark = runtime::theme::color::premultiply(bevel->dark);
        // Inset kinds swap the sides, so they look sunken.
        const bool sunken = row.edge == EdgeOf::BevelDark;
        s.edge = Surface::Bevel{sunken ? dark : light, sunken ? light : dark, bevel->width};
      }
      break;
  }
  return s;
}

StyleColor band_color(const Tokens& t, Band band) {
  // Resolves the whole surface for its fill alone, which keeps the outline case right: such a band
  // is transparent.
  if (const auto* kind = std::get_if<SurfaceKind>(&band)) return surface_style(t, *kind).fill;
  static constexpr std::array<ColorToken, 6> TONES{ColorToken::SurfaceSunken, ColorToken::AccentSoft,
                                                   ColorToken::StatusInfoBg,  ColorToken::StatusGoodBg,
                                                   ColorToken::StatusWarnBg,  ColorToken::StatusBadBg};
  const auto tone = std::get<Tone>(band).index;
  // An index past the list takes the last tone, so 9 is treated like 5.
  return runtime::theme::color::token(t, TONES[std::min<std::size_t>(tone, TONES.size() - 1)]);
}

}  // namespace tovrin_ui_contract::style::surface
