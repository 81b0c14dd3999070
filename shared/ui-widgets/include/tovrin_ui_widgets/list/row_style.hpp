#pragma once
// The list row's resolved look and the state rules of selectable rows, which the menu item shares
// (look kind 1).

#include <cstdint>
#include <span>

#include <absl/container/inlined_vector.h>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/runtime/env/app_values.hpp"
#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::list::row {

using namespace tovrin_ui_contract::widget;

namespace look = tovrin_ui_contract::style::look;
using Tokens = tovrin_theme::tokens::Tokens;

// The state bit a row adds to its value flags while it is emphasized.
inline constexpr std::uint32_t EMPHASIZED = tovrin_theme::stateful::Flags::EMPHASIZED;

// Look kinds: a plain list row, a menu item, a tile.
inline constexpr std::uint8_t LOOK_ROW = 0;
inline constexpr std::uint8_t LOOK_MENU = 1;
inline constexpr std::uint8_t LOOK_TILE = 2;

// The flags word of `fill_of`.
inline constexpr std::uint32_t FILL_STRIPED = 0x1;
inline constexpr std::uint32_t FILL_RULED = 0x100;
constexpr std::uint32_t fill_flags(bool striped, bool ruled, std::uint8_t look_kind) {
  return (striped ? FILL_STRIPED : 0U) | (ruled ? FILL_RULED : 0U) | (std::uint32_t{look_kind} << 16U);
}

// Application values a host may set; nothing in the system does, so both read off.
struct SoftLead {
  bool on = false;  // a menu-kind lead row keeps the plain hover fill and its base ink
};
struct CompactRows {
  bool on = false;  // tighter indentation and thumbnail padding
};

// One state rule: the flags it needs, the fill and the ink it picks.
struct StateRule {
  std::uint32_t mask = 0;
  std::uint8_t fill = 0;  // 0 hover, 1 selected, 2 selected-hover, 3 accent solid, 4 plain hover
  std::uint8_t ink = 0;   // 0 the base ink, 1 on-selected, 2 on-accent
  friend bool operator==(StateRule, StateRule) = default;
};
using StateRules = absl::InlinedVector<StateRule, 4>;

StateRules flag_rules(std::uint8_t look_kind, bool soft_lead);
StateColors fill_of(const Tokens& tokens, const AppValues& values, std::uint32_t flags);
StateColors row_ink_of(const Tokens& tokens, const AppValues& values, StyleColor base, std::uint8_t look_kind);
StateColors quiet_row_ink(const StyleCx& cx, std::uint8_t look_kind, tovrin_theme::color::Rgba idle);

// Straight-alpha `colour` over `under` per colour channel; the alpha stays `under`'s.
tovrin_theme::color::Rgba compose_over(tovrin_theme::color::Rgba under, tovrin_theme::color::Rgba colour);

// The row's text ink, in the order of the theme's text colours.
enum class InkLevel : std::uint8_t {
  Normal, Muted, Faint, Disabled, OnAccent, OnStrong, OnStatus, OnSelected, OnInverse,
};

// The width of a rule: its own width, or one device pixel.
enum class RuleMode : std::uint8_t { Pixel, Own };
struct RuleThickness {
  RuleMode mode = RuleMode::Pixel;
  float width = 0.0F;
  friend bool operator==(RuleThickness, RuleThickness) = default;
};

struct ListRowStyleKey {
  std::uint8_t text_size = 0;
  std::uint8_t one_line = 0;
  InkLevel ink_level = InkLevel::Normal;
  std::uint8_t lead_tone = 0;
  std::uint8_t icon_tone = 0;
  std::uint8_t ruled = 0;
  std::uint8_t striped = 0;
  std::optional<TextRole> text_style{};  // none: the row's own text role
  std::uint8_t text_rows = 0;
  std::uint8_t has_list_level = 0;
  std::uint8_t divider = 0;
  std::uint8_t card = 0;
  std::uint8_t card_look = 0;
  friend bool operator==(const ListRowStyleKey&, const ListRowStyleKey&) = default;

  std::uint8_t look_kind() const { return card != 0 ? static_cast<std::uint8_t>(2 - card_look) : LOOK_ROW; }
};

class ListRowStyle final : public StyleOf<ListRowStyle> {
 public:
  float row_height = 0.0F;
  float small_icon = 0.0F;
  float indent = 0.0F;
  float icon_size = 0.0F;
  float start_pad = 0.0F;
  float gap = 0.0F;
  float end_pad = 0.0F;
  float least_label = 0.0F;
  float thumb_small = 0.0F;
  float thumb_medium = 0.0F;
  float thumb_large = 0.0F;
  float thumb_pad = 0.0F;
  float thumb_row_least = 0.0F;
  float bracket_outset = 0.0F;
  float top_gap_height = 0.0F;
  float line_height = 0.0F;
  float caption_height = 0.0F;
  float cell_pad = 0.0F;
  float cell_vpad = 0.0F;
  float corner_size = 0.0F;
  SurfaceLook surface_look{};
  // label_look, lines_look, cell_look, quiet_look, in this order
  std::array<TextLook, 4> text_looks{};
  IconLook icon_look{};
  IconLook trailing_look{};
  IconLook on_look{};
  IconLook off_look{};
  StyleColor thumb_frame{};
  float thumb_inset = 0.0F;
  StyleMetrics block{};
  RuleThickness divider_thickness{};
  float divider_margin = 0.0F;
  std::uint8_t look_kind = LOOK_ROW;

  const TextLook& label_look() const { return text_looks[0]; }
  const TextLook& lines_look() const { return text_looks[1]; }
  const TextLook& cell_look() const { return text_looks[2]; }
  const TextLook& quiet_look() const { return text_looks[3]; }
  const StateColors& fill() const { return surface_look.fill; }
  const StateColors& ink() const { return label_look().ink; }
  const StateColors& muted_ink() const { return lines_look().ink; }
  const StateColors& cell_ink() const { return cell_look().ink; }
  const StateColors& quiet_cell_ink() const { return quiet_look().ink; }
  const StateColors& icon_ink() const { return icon_look.ink; }
  const StateColors& trailing_ink() const { return trailing_look.ink; }
  const StateColors& on_ink() const { return on_look.ink; }
  const StateColors& off_ink() const { return off_look.ink; }
  TextRole label_role() const { return label_look().role; }
  TextRole lines_role() const { return lines_look().role; }
  TextRole status_role() const { return cell_look().role; }
  TextRole quiet_role() const { return quiet_look().role; }
  // The height of a thumbnail of a size (0 none, 1 small, 2 medium, 3 large).
  float thumb_height(std::uint8_t size) const;

  const SurfaceLook* surface() const override { return &surface_look; }
  std::span<const TextLook> texts() const override { return text_looks; }
  StyleMetrics metrics() const override { return block; }
};

// The row's style for a key; the style step caches it.
Styled<ListRowStyle> row_style(const ListRowStyleKey& key, const StyleCx& cx);

// The ink of a tone: Neutral keeps `primary`.
StyleColor tone_ink(const Tokens& tokens, std::uint8_t tone, StyleColor primary);

}  // namespace tovrin_ui_widgets::list::row
