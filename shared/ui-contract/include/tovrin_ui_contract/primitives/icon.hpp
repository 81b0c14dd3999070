#pragma once
// Named icons: a catalogue name (or a registered app icon) resolved for a theme's icon set and
// layout direction, rasterised per layer at the exact device pixel size, kept as textures in the
// context's loaded-texture store and painted tinted with the caller's colours.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include <gui/geometry.hpp>
#include <gui/texture.hpp>

#include "tovrin_ui_contract/primitives/svg_set.hpp"

namespace gui {
class Painter;
}  // namespace gui

namespace tovrin_ui_contract::style::tokens {
struct UiTokens;
}  // namespace tovrin_ui_contract::style::tokens

namespace tovrin_ui_contract::primitives::icon {

using svg_set::IconSet;
using svg_set::Layer;

// A raster side never exceeds this (nor the viewport's texture limit): larger icons are drawn
// scaled up from it.
inline constexpr std::uint32_t MAX_RASTER_SIDE = 4'096;

// The style sheet each layer of an app icon is drawn with.
std::string_view layer_style_sheet(Layer layer);

struct IconTints {
  std::optional<gui::Color32> fixed{};
  gui::Color32 base{};
  gui::Color32 accent{};
};

// A name found neither in the catalogue nor among the app icons.
struct Missing {
  friend bool operator==(const Missing&, const Missing&) = default;
};

struct SvgIcon {
  std::variant<svg_set::Builtin, svg_set::App, Missing> entry{Missing{}};
  float stroke = 0;  // points
  bool mirror = false;
  IconSet set{};

  // An unknown name gives a missing icon and one error line per name and process.
  static SvgIcon of(const style::tokens::UiTokens& tokens, IconSet set, bool right_to_left, std::string_view name,
                    float side, bool flip);

  bool missing() const { return std::holds_alternative<Missing>(entry); }
  // The layer as an n × n image, n = round(side × pixels per point) (at least 1, at most
  // MAX_RASTER_SIDE): a mask (white with the drawing's alpha) except for FixedColours.
  gui::ColorImage layer(Layer kind, float side, float pixels_per_point) const;
  // Draws the icon's layers into a pixel-snapped square centred in `rect`, each from its cached
  // texture.
  void paint_layers(const gui::Painter& painter, gui::Rect rect, const IconTints& tints) const;

  friend bool operator==(const SvgIcon&, const SvgIcon&) = default;
};

// max(round(side × pixels per point), 1), saturating; halves round away from zero.
std::uint32_t raster_side(float side, float pixels_per_point);
// round(stroke × pixels per point × 64), saturating to 0 … 2³²−1.
std::uint32_t stroke_key(float stroke, float pixels_per_point);
// The texture store keys of a layer and of an app icon's fill.
std::uint64_t layer_key(const SvgIcon& icon, std::uint32_t n, std::uint32_t q, Layer layer);
std::uint64_t fill_key(const SvgIcon& icon, std::uint32_t n, std::uint32_t q);

// The glyph painter: the named icon in a square of side min(width, height) centred in `rect`;
// an unknown name draws nothing.
void paint_glyph(const gui::Painter& painter, const style::tokens::UiTokens& tokens, IconSet set, bool right_to_left,
                 std::string_view name, gui::Rect rect, const IconTints& tints, bool flip = false);

}  // namespace tovrin_ui_contract::primitives::icon
