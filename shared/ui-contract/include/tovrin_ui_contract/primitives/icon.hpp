#pragma once
// Named icons: a catalogue name (or a registered app icon) resolved for a theme's icon set and
// layout direction, rasterised per layer at the exact device pixel size, kept as textures in the
// context's loaded-texture store and painted tinted with the caller's colours.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <tovrin_behavior/cursor.hpp>
#include <tovrin_theme/color.hpp>

#include <gui/geometry.hpp>
#include <gui/texture.hpp>

#include "tovrin_ui_contract/runtime/theme/icon_set.hpp"

namespace gui {
class Painter;
}  // namespace gui

namespace tovrin_theme::tokens {
struct Tokens;
}  // namespace tovrin_theme::tokens

namespace tovrin_ui_contract::runtime::theme::tokens {
struct UiTokens;
}  // namespace tovrin_ui_contract::runtime::theme::tokens

namespace tovrin_ui_contract::style::paint {
enum class Ink : std::uint8_t;
}  // namespace tovrin_ui_contract::style::paint

namespace tovrin_ui_contract::primitives::icon {

using tovrin_ui_contract::runtime::theme::svg_set::IconSet;
using tovrin_ui_contract::runtime::theme::svg_set::Layer;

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
  std::variant<tovrin_ui_contract::runtime::theme::svg_set::Builtin, tovrin_ui_contract::runtime::theme::svg_set::App, Missing> entry{Missing{}};
  float stroke = 0;  // points
  bool mirror = false;
  IconSet set{};

  // An unknown name gives a missing icon and one error line per name and process.
  static SvgIcon of(const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens, IconSet set, bool right_to_left, std::string_view name,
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
void paint_glyph(const gui::Painter& painter, const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens, IconSet set, bool right_to_left,
                 std::string_view name, gui::Rect rect, const IconTints& tints, bool flip = false);

// A self-painting icon.
class Glyph {
 public:
  virtual ~Glyph() = default;
  // Mirrored in a mirrored layout.
  virtual bool directional() const = 0;
  virtual void paint(const gui::Painter& painter, const tovrin_theme::tokens::Tokens& tokens, gui::Rect square,
                     gui::Color32 colour, bool flip) const = 0;
  // Identifies what the glyph paints, for memos.
  virtual std::uint64_t memo_key() const = 0;

 protected:
  Glyph() = default;
  Glyph(const Glyph&) = default;
  Glyph& operator=(const Glyph&) = default;
};

namespace source {
struct Named {
  std::string name{};
  friend bool operator==(const Named&, const Named&) = default;
};
// Equal only when it is the same painter object.
struct Art {
  std::shared_ptr<const Glyph> glyph{};
  friend bool operator==(const Art&, const Art&) = default;
};
struct Swatch {
  std::optional<tovrin_theme::color::Srgba> colour{};  // none: no value
  friend bool operator==(const Swatch&, const Swatch&) = default;
};
struct Dot {
  friend bool operator==(const Dot&, const Dot&) = default;
};
struct Letter {
  char32_t letter = 0;
  friend bool operator==(const Letter&, const Letter&) = default;
};
struct Badge {
  tovrin_behavior::cursor::CursorBadge badge{};
  friend bool operator==(const Badge&, const Badge&) = default;
};
}  // namespace source

// What an icon is; the index is its tag.
struct IconSource {
  using Named = source::Named;
  using Art = source::Art;
  using Swatch = source::Swatch;
  using Dot = source::Dot;
  using Letter = source::Letter;
  using Badge = source::Badge;
  std::variant<Named, Art, Swatch, Dot, Letter, Badge> v{};

  std::uint8_t tag() const { return static_cast<std::uint8_t>(v.index()); }
  friend bool operator==(const IconSource&, const IconSource&) = default;
};

namespace mark {
struct Bar {
  std::optional<float> thickness{};  // points; the theme's thick stroke when absent
  gui::Color32 colour{};
  friend bool operator==(const Bar&, const Bar&) = default;
};
struct Dot {
  gui::Color32 colour{};
  friend bool operator==(const Dot&, const Dot&) = default;
};
}  // namespace mark

// A mark sitting on an icon, in a data colour.
struct IconMark {
  using Bar = mark::Bar;
  using Dot = mark::Dot;
  std::variant<Bar, Dot> v{};
  friend bool operator==(const IconMark&, const IconMark&) = default;
};

struct IconSpec {
  std::optional<gui::Color32> colour{};  // premultiplied; the ink's colour when absent
  IconSource source{};
  std::optional<IconMark> mark{};
  bool keep_direction = false;  // a directional icon is not mirrored in a mirrored layout
  style::paint::Ink ink{};

  gui::Color32 colour_of(const tovrin_theme::tokens::Tokens& tokens) const;
  friend bool operator==(const IconSpec&, const IconSpec&) = default;
};

// The square of side min(width, height) centred in the rect (the width when the height is not a
// number); none when that side is not finite and positive.
std::optional<gui::Rect> icon_square(gui::Rect rect);

// Paints the named, glyph, dot and badge sources; the others paint nothing here.
void paint(const gui::Painter& painter, const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens, bool mirrored, gui::Rect rect,
           const IconSpec& spec, bool single_colour, bool on_strong);

}  // namespace tovrin_ui_contract::primitives::icon
