#pragma once
// The list row's resolved look and the state rules of selectable rows, which the menu item shares
// (look kind 1).

#include <cstdint>
#include <span>

#include <absl/container/inlined_vector.h>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::list::row {

using namespace tovrin_ui_contract::widget;

namespace look = tovrin_ui_contract::style::look;
using Tokens = tovrin_theme::tokens::Tokens;

// The state bit a row adds to its value flags while it is emphasized.
inline constexpr std::uint32_t EMPHASIZED = tovrin_theme::stateful::Flags::EMPHASIZED;

// A plain list row, a menu item, a tile; carried in `fill_of`'s flags word.
enum class LookKind : std::uint8_t { Row = 0, Menu = 1, Tile = 2 };

// The flags word of `fill_of`.
inline constexpr std::uint32_t FILL_STRIPED = 0x1;
inline constexpr std::uint32_t FILL_RULED = 0x100;
constexpr std::uint32_t fill_flags(bool striped, bool ruled, LookKind look_kind) {
  return (striped ? FILL_STRIPED : 0U) | (ruled ? FILL_RULED : 0U) |
         (std::uint32_t{static_cast<std::uint8_t>(look_kind)} << 16U);
}

// Application values a host may set; nothing in the system does, so both read off.
struct SoftLead {
  bool on = false;  // a menu-kind lead row keeps the plain hover fill and its base ink
};
struct CompactRows {
  bool on = false;  // tighter indentation and thumbnail padding
};

// The fill a state rule picks: the row's hover (over its stripe), selected, selected-hover, the
// accent's solid, the plain hover token.
enum class RuleFill : std::uint8_t { Hover, Selected, SelectedHover, AccentSolid, PlainHover };
// The ink a state rule picks: the row's base ink, the ink on a selection, the ink on the accent.
enum class RuleInk : std::uint8_t { Base, OnSelected, OnAccent };

// One state rule: the flags it needs, the fill and the ink it picks.
struct StateRule {
  std::uint32_t mask = 0;
  RuleFill fill = RuleFill::Hover;
  RuleInk ink = RuleInk::Base;
  friend bool operator==(StateRule, StateRule) = default;
};
using StateRules = absl::InlinedVector<StateRule, 4>;

StateRules flag_rules(LookKind look_kind, bool soft_lead);
StateColors fill_of(const Tokens& tokens, const AppValues& values, std::uint32_t flags);
StateColors row_ink_of(const Tokens& tokens, const AppValues& values, StyleColor base, LookKind look_kind);
// The same written over `out`, whose room for the rules is kept.
void row_ink_into(StateColors& out, const Tokens& tokens, const AppValues& values, StyleColor base, LookKind look_kind);
StateColors quiet_row_ink(const StyleCx& cx, LookKind look_kind, tovrin_theme::color::Rgba idle);

// Straight-alpha `colour` over `under` per colour channel; the alpha stays `under`'s.
tovrin_theme::color::Rgba compose_over(tovrin_theme::color::Rgba under, tovrin_theme::color::Rgba colour);

// The row's text ink, in the order of the theme's text colours.
enum class InkLevel : std::uint8_t {
  Normal, Muted, Faint, Disabled, OnAccent, OnStrong, OnStatus, OnSelected, OnInverse,
};

// A row's thumbnail height: none, or the theme's small, medium or large thumbnail.
enum class ThumbSize : std::uint8_t { None = 0, Small = 1, Medium = 2, Large = 3 };

// The width of a rule: its own width, or one device pixel.
enum class RuleMode : std::uint8_t { Pixel, Own };
struct RuleThickness {
  RuleMode mode = RuleMode::Pixel;
  float width = 0.0F;
  friend bool operator==(RuleThickness, RuleThickness) = default;
};

struct ListRowStyleKey {
  std::uint8_t text_size = 0;  // steps of the text role above body
  bool one_line = false;
  InkLevel ink_level = InkLevel::Normal;
  tovrin_theme::variant::Tone lead_tone = tovrin_theme::variant::Tone::Neutral;
  tovrin_theme::variant::Tone icon_tone = tovrin_theme::variant::Tone::Neutral;
  bool ruled = false;
  bool striped = false;
  std::optional<TextRole> text_style{};  // none: the row's own text role
  bool text_rows = false;
  bool has_list_level = false;
  bool divider = false;
  bool card = false;
  LookKind card_look = LookKind::Tile;
  friend bool operator==(const ListRowStyleKey&, const ListRowStyleKey&) = default;

  LookKind look_kind() const { return card ? card_look : LookKind::Row; }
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
  LookKind look_kind = LookKind::Row;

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
  float thumb_height(ThumbSize size) const;

  const SurfaceLook* surface() const override { return &surface_look; }
  std::span<const TextLook> texts() const override { return text_looks; }
  StyleMetrics metrics() const override { return block; }
};

// The row's style for a key; the style step caches it.
Styled<ListRowStyle> row_style(const ListRowStyleKey& key, const StyleCx& cx);

// The ink of a tone: Neutral keeps `primary`.
StyleColor tone_ink(const Tokens& tokens, tovrin_theme::variant::Tone tone, StyleColor primary);

}  // namespace tovrin_ui_widgets::list::row
