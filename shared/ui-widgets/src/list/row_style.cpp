/*
 * Builds the finished look of a list row (sizes, state fills, outline and inks) from theme tokens,
 * app values and a style key. row_style puts it together: measures first, since some later ones
 * read earlier ones, then the surface from fill_of, then the inks from row_ink_of and
 * quiet_row_ink. Fills and inks both walk the table that flag_rules returns for the same LookKind
 * and soft-lead setting, so a fill and the text on it switch under the same flags. Colours are
 * blended with straight alpha and premultiplied afterwards. The functions here keep no state
 * between calls.
 */
#include "tovrin_ui_widgets/list/row_style.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <tovrin_theme/contrast.hpp>
#include <tovrin_theme/identify.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::list::row {

using namespace tovrin_ui_contract::widget;

namespace row_style_local {

namespace color = tovrin_ui_contract::runtime::theme::color;
using tovrin_theme::color::Rgba;
using Flags = tovrin_theme::stateful::Flags;

StyleColor tok(const Tokens& t, ColorToken c) { return color::token(t, c); }

// An absent SoftLead value counts as off, so callers need no check of their own.
bool soft_lead_of(const AppValues& values) {
  const SoftLead* v = values.find<SoftLead>();
  return v != nullptr && v->on;
}

// The colour of a fill pick, premultiplied.
StyleColor fill_pick(const Tokens& t, RuleFill pick, StyleColor hover, StyleColor selected_hover) {
  // fill_of has already adjusted hover for stripes and selected_hover for ruled lists. PlainHover
  // bypasses that and takes the hover token as it stands.
  switch (pick) {
    case RuleFill::Hover: return hover;
    case RuleFill::Selected: return tok(t, ColorToken::StateSelected);
    case RuleFill::SelectedHover: return selected_hover;
    case RuleFill::AccentSolid: return tok(t, ColorToken::AccentSolid);
    case RuleFill::PlainHover: break;
  }
  return tok(t, ColorToken::StateHover);
}

// Base hands back the caller's ink, so a rule can change the fill and leave the text colour alone.
StyleColor ink_pick(const Tokens& t, RuleInk pick, StyleColor base) {
  switch (pick) {
    case RuleInk::OnSelected: return tok(t, ColorToken::TextOnSelected);
    case RuleInk::OnAccent: return tok(t, ColorToken::TextOnAccent);
    case RuleInk::Base: break;
  }
  return base;
}

float line_height_of(const Tokens& t, TextRole role) {
  return tovrin_ui_contract::runtime::theme::type_style(t.typography, role).line_height;
}

// The text tokens in table order, from "text.normal".
constexpr std::array<ColorToken, 9> TEXT_TOKENS{
    ColorToken::TextNormal,   ColorToken::TextMuted,    ColorToken::TextFaint,
    ColorToken::TextDisabled, ColorToken::TextOnAccent, ColorToken::TextOnStrong,
    ColorToken::TextOnStatus, ColorToken::TextOnSelected, ColorToken::TextOnInverse};

}  // namespace row_style_local
using namespace row_style_local;

// Blends colour into under by colour's alpha but keeps under's alpha. Both must be straight, not
// premultiplied, since the channels are weighted here. For example, a channel of 200 under a 0
// with alpha 51 (a = 0.2) becomes 160.
Rgba compose_over(Rgba under, Rgba colour) {
  const double a = colour.a() / 255.0;
  auto ch = [a](std::uint8_t s, std::uint8_t c) {
    const double v = std::round(s * (1.0 - a) + c * a);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
  };
  return Rgba::rgba(ch(under.r(), colour.r()), ch(under.g(), colour.g()), ch(under.b(), colour.b()), under.a());
}

// The one table behind both fills and inks. A change to a mask here moves the two together;
// splitting it could leave text in an ink meant for another fill.
StateRules flag_rules(LookKind look_kind, bool soft_lead) {
  constexpr std::uint32_t SELECTED = Flags::SELECTED;
  constexpr std::uint32_t LEAD = Flags::LEAD;
  using F = RuleFill;
  using I = RuleInk;
  switch (look_kind) {
    case LookKind::Row:
      // A row that is selected and nothing more has no entry: its colours come from the "on"
      // arrays that fill_of and row_ink_into set.
      return {{SELECTED | LEAD, F::SelectedHover, I::OnSelected},
              {SELECTED | EMPHASIZED, F::Selected, I::OnSelected},
              {EMPHASIZED, F::Hover, I::Base},
              {LEAD, F::Hover, I::Base}};
    case LookKind::Menu:
      // With the soft lead on, the lead entry gets the hover fill and keeps its own ink. Otherwise
      // it gets the solid accent, which needs the matching on-accent ink.
      return {{EMPHASIZED, F::PlainHover, I::Base},
              soft_lead ? StateRule{LEAD, F::PlainHover, I::Base} : StateRule{LEAD, F::AccentSolid, I::OnAccent}};
    case LookKind::Tile:
      return {{SELECTED, F::Selected, I::OnSelected}, {LEAD, F::PlainHover, I::Base}};
  }
  // fill_of casts its kind from eight raw bits, so a value outside the enumerators can arrive
  // here; it gets no rules.
  return {};
}

// Decodes the packed flags, prepares the stripe-aware colours, sets the plain and "on" states,
// then appends one override per rule.
StateColors fill_of(const Tokens& t, const AppValues& values, std::uint32_t flags) {
  const bool striped = (flags & FILL_STRIPED) != 0;
  const bool ruled = (flags & FILL_RULED) != 0;
  // The kind sits in bits 16 to 23, above the striped and ruled bits: 0x20000 decodes to the
  // LookKind of value 2. The layout must agree with fill_flags, which packs it for row_style.
  const auto kind = static_cast<LookKind>((flags >> 16U) & 0xFFU);
  const Rgba stripe = t.color.state.stripe;
  const StyleColor base = striped ? premultiply(stripe) : StyleColor{};
  Rgba hover = t.color.state.hover;
  Rgba pressed = t.color.state.pressed;
  // The hover and pressed fills replace the stripe when shown, so the stripe is blended into them
  // first. A fully transparent stripe is skipped because compose_over keeps the lower alpha, which
  // would make both fills invisible.
  if (striped && stripe.a() != 0) {
    hover = compose_over(stripe, hover);
    pressed = compose_over(stripe, pressed);
  }
  const StyleColor hover_fill = premultiply(hover);
  const StyleColor pressed_fill = premultiply(pressed);
  const StyleColor selected = tok(t, ColorToken::StateSelected);
  // In ruled lists a selected row keeps one fill under the pointer. The override rules below
  // receive this same value, so they follow suit.
  const StyleColor selected_hover = ruled ? selected : tok(t, ColorToken::StateSelectedHover);

  StateColors out;
  if (kind == LookKind::Row) {
    out.rest = base;
    out.hover = hover_fill;
    out.pressed = pressed_fill;
    out.disabled = base;
  } else {
    // Menu entries and tiles show no change for plain hover or press; their highlights come from
    // the flag rules below.
    out.rest = out.hover = out.pressed = out.disabled = base;
  }
  if (kind == LookKind::Tile) {
    // A selected tile looks the same in all four "on" states, whereas the other kinds brighten the
    // middle two.
    out.on = std::array<StyleColor, 4>{selected, selected, selected, selected};
  } else {
    out.on = std::array<StyleColor, 4>{selected, selected_hover, selected_hover, selected};
  }
  for (const StateRule& r : flag_rules(kind, soft_lead_of(values))) {
    out.overrides.emplace_back(Flags{r.mask}, fill_pick(t, r.fill, hover_fill, selected_hover));
  }
  return out;
}

// Overwrites each plain state, the "on" array and the overrides, so out may be a used object.
// Disabled ink also fills the last "on" slot, which keeps a selected but disabled row looking
// disabled.
void row_ink_into(StateColors& out, const Tokens& t, const AppValues& values, StyleColor base, LookKind look_kind) {
  const StyleColor disabled = tok(t, ColorToken::TextDisabled);
  const StyleColor on = tok(t, ColorToken::TextOnSelected);
  out.rest = base;
  out.hover = base;
  out.pressed = base;
  out.disabled = disabled;
  out.on = std::array<StyleColor, 4>{on, on, on, disabled};
  // Erased rather than cleared, which would give the room back.
  out.overrides.erase(out.overrides.begin(), out.overrides.end());
  for (const StateRule& r : flag_rules(look_kind, soft_lead_of(values))) {
    out.overrides.emplace_back(Flags{r.mask}, ink_pick(t, r.ink, base));
  }
}

StateColors row_ink_of(const Tokens& t, const AppValues& values, StyleColor base, LookKind look_kind) {
  StateColors out;
  row_ink_into(out, t, values, base, look_kind);
  return out;
}

// Starts from the normal row inks with idle at rest, then swaps in the context's quiet hover,
// pressed and disabled inks. The "on" array and the overrides stay, so the ink still follows the
// selection fill.
StateColors quiet_row_ink(const StyleCx& cx, LookKind look_kind, Rgba idle) {
  StateColors out = row_ink_of(cx.tokens(), cx.app_values(), premultiply(idle), look_kind);
  const StateColors quiet = cx.quiet_ink();
  out.hover = quiet.hover;
  out.pressed = quiet.pressed;
  out.disabled = quiet.disabled;
  return out;
}

// Neutral has no colour of its own and falls back to the row's primary ink, so an untoned icon
// matches the text beside it.
StyleColor tone_ink(const Tokens& t, tovrin_theme::variant::Tone tone, StyleColor primary) {
  using tovrin_theme::variant::Tone;
  switch (tone) {
    case Tone::Accent: return tok(t, ColorToken::AccentText);
    case Tone::Info: return tok(t, ColorToken::StatusInfoFg);
    case Tone::Good: return tok(t, ColorToken::StatusGoodFg);
    case Tone::Warn: return tok(t, ColorToken::StatusWarnFg);
    case Tone::Bad: return tok(t, ColorToken::StatusBadFg);
    case Tone::Neutral: break;
  }
  return primary;
}

// Reads the sizes row_style stored, so it is meaningful on a filled style. ThumbSize::None gives
// 0, meaning no height is taken.
float ListRowStyle::thumb_height(ThumbSize size) const {
  switch (size) {
    case ThumbSize::Small: return thumb_small;
    case ThumbSize::Medium: return thumb_medium;
    case ThumbSize::Large: return thumb_large;
    case ThumbSize::None: break;
  }
  return 0.0F;
}

Styled<ListRowStyle> row_style(const ListRowStyleKey& key, const StyleCx& cx) {
  const Tokens& t = cx.tokens();
  const AppValues& values = cx.app_values();
  const bool md = cx.size() == ControlSize::Medium;
  const CompactRows* compact_value = values.find<CompactRows>();
  const bool compact = compact_value != nullptr && compact_value->on;
  // Rows grow with scaled text; the typography tokens come already scaled.
  const float extra_height = cx.label_growth();
  const float icon = md ? t.size.icon.md : t.size.icon.sm;
  const LookKind kind = key.look_kind();

  ListRowStyle s;
  s.look_kind = kind;
  // A list level wins over text_rows, which wins over the control height. Here the growth for
  // scaled text is added just to the list-level height.
  s.row_height = key.has_list_level ? t.size.control.sm + extra_height
                 : key.text_rows    ? t.size.row.text
                                         : cx.control_height();
  s.small_icon = icon;
  s.indent = compact ? t.size.icon.sm + t.space.gap.tight : icon;
  s.icon_size = key.has_list_level ? t.size.icon.sm : icon;
  s.start_pad = t.space.pad.control;
  s.gap = t.space.gap.inline_;
  s.end_pad = t.space.pad.regular;
  // The smallest label width scales with the control: a control height of 28 gives 84.
  s.least_label = 3.0F * cx.control_height();
  s.thumb_small = t.size.thumb.sm;
  s.thumb_medium = t.size.thumb.md;
  s.thumb_large = t.size.thumb.lg;
  s.thumb_pad = compact ? t.space.gap.tight : t.space.gap.stack;
  // Reads s.row_height, so it has to come after that assignment.
  s.thumb_row_least = compact ? s.row_height : t.size.control.md + t.space.pad.regular;
  s.bracket_outset = t.space.gap.tight;
  s.top_gap_height = t.space.gap.row;
  namespace theme = tovrin_ui_contract::runtime::theme;
  // Text sizes step up from body.
  const TextRole role = key.text_style.value_or(static_cast<TextRole>(theme::index_of(TextRole::Body) + key.text_size));
  // An explicit text_style wins. Without one, text_size is added to Body's index, so 0 means Body
  // itself, and the sum has to stay within TextRole.
  s.line_height = line_height_of(t, role);
  s.caption_height = t.typography.caption.line_height;
  s.cell_pad = t.space.pad.control;
  s.cell_vpad = key.text_rows ? t.space.gap.tight : t.space.gap.inline_;
  s.corner_size = t.size.handle.sm;

  // Surface: the state fill, rounded corners for cards, and the selection outline.
  s.surface_look.fill = fill_of(t, values, fill_flags(key.striped, key.ruled, kind));
  // The radius is rounded and clamped before the cast to eight bits; a theme radius of 300 becomes
  // 255 instead of wrapping to 44.
  if (key.card) {
    s.surface_look.radius =
        gui::CornerRadius::same(static_cast<std::uint8_t>(std::clamp(std::round(t.shape.radius.control), 0.0F, 255.0F)));
  }
  const Rgba selected = t.color.state.selected;
  const Rgba panel = t.color.surface.panel;
  // A tile's ring is empty at rest and appears through overrides, one for selection and one for
  // the lead.
  if (kind == LookKind::Tile) {
    StateColors ring = StateColors::all(StyleColor{});
    ring.overrides.emplace_back(Flags{Flags::SELECTED}, tok(t, ColorToken::AccentText));
    ring.overrides.emplace_back(Flags{Flags::LEAD}, tok(t, ColorToken::LineControlEdge));
    s.surface_look.ring = ring;
    s.surface_look.ring_width = t.stroke.thin;
  } else if (key.ruled) {
    // A see-through selection fill needs an outline to be noticed. An opaque one needs it just in
    // high contrast, when its ratio against the panel is below 4.5.
    bool needed = selected.a() != 255;
    if (cx.ui_tokens().high_contrast() && !needed) {
      needed = tovrin_theme::contrast::contrast_ratio(compose_over(panel, selected), panel) < 4.5;
    }
    StyleColor outline{};
    if (needed) {
      const std::array<Rgba, 1> backgrounds{panel};
      outline = premultiply(tovrin_theme::identify::identifiable_outline(t.color.line.control_edge, selected,
                                                                         backgrounds, cx.ui_tokens().high_contrast()));
    }
    // The ring and its width are set even when no outline is needed; the override then carries an
    // empty colour.
    StateColors ring = StateColors::all(StyleColor{});
    ring.overrides.emplace_back(Flags{Flags::SELECTED}, outline);
    s.surface_look.ring = ring;
    s.surface_look.ring_width = t.stroke.thin;
  }

  // Inks: the primary text token of the ink level (the next ones in table order past "faint").
  const std::size_t level = std::min<std::size_t>(static_cast<std::size_t>(key.ink_level), TEXT_TOKENS.size() - 1);
  // level was capped at the last table index: an ink level of 1 picks TextMuted, while 12 would be
  // cut to 8 and pick TextOnInverse.
  const StyleColor primary = tok(t, TEXT_TOKENS[level]);
  const Rgba secondary = key.ink_level == InkLevel::Faint ? t.color.text.faint : t.color.text.muted;
  auto row_ink = [&](StyleColor base) { return row_ink_of(t, values, base, kind); };
  s.text_looks[0] = TextLook{row_ink(primary), std::nullopt, role};
  s.text_looks[1] = TextLook{row_ink(tok(t, ColorToken::TextFaint)), std::nullopt, TextRole::Caption};
  s.text_looks[2] = TextLook{row_ink(primary), std::nullopt, role};
  s.text_looks[3] = TextLook{row_ink(premultiply(secondary)), std::nullopt, role};
  s.icon_look = IconLook{row_ink(tone_ink(t, key.lead_tone, primary)), std::nullopt, icon};
  s.trailing_look = IconLook{row_ink(tone_ink(t, key.icon_tone, primary)), std::nullopt, icon};
  // The on and off looks differ in their resting ink, muted against faint.
  s.on_look = IconLook{quiet_row_ink(cx, kind, t.color.text.muted), std::nullopt, icon};
  s.off_look = IconLook{quiet_row_ink(cx, kind, t.color.text.faint), std::nullopt, icon};
  s.thumb_frame = tok(t, ColorToken::LineFrame);
  s.thumb_inset = t.stroke.thin;
  // A divider row drops the minimum height so that it can shrink to its line and margins.
  s.block.min_height = key.divider ? 0.0F : s.row_height;
  s.divider_thickness = RuleThickness{RuleMode::Own, t.stroke.thin};
  s.divider_margin = t.space.gap.inline_;
  return {std::move(s), false};
}

}  // namespace tovrin_ui_widgets::list::row
