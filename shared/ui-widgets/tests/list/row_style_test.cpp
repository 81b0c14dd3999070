// The row's style and the state rules of selectable rows, on a built-in theme.

#include <gtest/gtest.h>

#include <memory>

#include <tovrin_theme/app_sizes.hpp>
#include <tovrin_theme/builtins.hpp>
#include <tovrin_theme/contrast.hpp>

#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"
#include "tovrin_ui_contract/style/cache.hpp"
#include "tovrin_ui_widgets/list/row.hpp"

namespace row_style_test {
namespace {

namespace row = tovrin_ui_widgets::list::row;
namespace color = tovrin_ui_contract::runtime::theme::color;
using tovrin_theme::color::Rgba;
using tovrin_theme::stateful::Flags;
using tovrin_theme::stateful::Mix;
using tovrin_ui_contract::style::cx::StyleCx;
using tovrin_ui_contract::runtime::theme::tokens::UiTokens;
using Variant = tovrin_theme::variant::Variant;

// The one variant style_of hands to its StyleCx, so two styles differ only by the key, tokens or
// app values a test passes in.
constexpr Variant PLAIN{Variant::Look{tovrin_theme::variant::Emphasis::Solid, tovrin_theme::variant::Tone::Neutral}};
constexpr std::uint32_t SELECTED = Flags::SELECTED;
constexpr std::uint32_t LEAD = Flags::LEAD;

// The tokens are built on the first call and shared by every test after it, hence the const
// reference. A test that needs other colours works on a copy made by changed(). The sizes are
// static too, so they outlive the lambda that passes them on.
const UiTokens& palevo() {
  static const UiTokens t = [] {
    static const tovrin_theme::app_sizes::AppSizes sizes{};
    return UiTokens::of_theme(tovrin_theme::builtins::BUILTINS[0], {}, std::nullopt, sizes);
  }();
  return t;
}

// Gives a variant of a token set without touching the base. The table sits behind a shared pointer
// to const, so it is copied by value, edited by the callback and wrapped in a new pointer.
template <class F>
UiTokens changed(const UiTokens& base, F&& change) {
  auto t = *base.tokens;
  change(t);
  // Copying the whole base carries over what lies outside the token table, such as the contrast
  // setting; only the table pointer is then replaced.
  UiTokens out = base;
  out.tokens = std::make_shared<const tovrin_theme::tokens::Tokens>(std::move(t));
  return out;
}

// Resolves a key the way a small control would. Each call builds a fresh context, so app values
// from one case cannot reach the next.
row::ListRowStyle style_of(const row::ListRowStyleKey& key, const UiTokens& t = palevo(),
                           row::AppValues values = {}) {
  StyleCx cx(t, PLAIN, tovrin_ui_contract::style::cx::ControlSize::Small, {});
  cx.with_app_values(std::move(values));
  return row::row_style(key, cx).style;
}

// Expected colours are looked up in the same table the style was built from, so the cases hold for
// whatever values the built-in theme has.
gui::Color32 tok(const UiTokens& t, color::ColorToken c) { return color::token(*t.tokens, c); }

row::AppValues soft_lead() {
  row::AppValues v;
  v.set(row::SoftLead{true});
  return v;
}

// SELECTED | LEAD is listed ahead of LEAD alone, and the next test expects a row with both flags
// to take the combined rule's SelectedHover, not the Hover of LEAD.
TEST(RowStyle, RuleTablesOfEachLookKind) {
  using R = row::StateRule;
  using F = row::RuleFill;
  using I = row::RuleInk;
  constexpr std::uint32_t EMPH = row::EMPHASIZED;
  struct Case {
    row::LookKind kind;
    // Softness matters for menus in these cases: the LEAD rule changes from AccentSolid with
    // OnAccent to PlainHover with the base ink.
    bool soft;
    row::StateRules want;
  } cases[] = {
      {row::LookKind::Row, false,
       {R{SELECTED | LEAD, F::SelectedHover, I::OnSelected}, R{SELECTED | EMPH, F::Selected, I::OnSelected},
        R{EMPH, F::Hover, I::Base}, R{LEAD, F::Hover, I::Base}}},
      {row::LookKind::Menu, false, {R{EMPH, F::PlainHover, I::Base}, R{LEAD, F::AccentSolid, I::OnAccent}}},
      {row::LookKind::Menu, true, {R{EMPH, F::PlainHover, I::Base}, R{LEAD, F::PlainHover, I::Base}}},
      {row::LookKind::Tile, false, {R{SELECTED, F::Selected, I::OnSelected}, R{LEAD, F::PlainHover, I::Base}}},
      {static_cast<row::LookKind>(3), false, {}},
  };
  // The kind made from the number 3 is expected to give an empty table rather than fail. Kinds are
  // streamed as int so a failure names the case by number.
  for (const Case& c : cases) EXPECT_EQ(row::flag_rules(c.kind, c.soft), c.want) << int(c.kind) << c.soft;
}

TEST(RowStyle, SelectedLeadRowsAndMenuLeads) {
  const UiTokens& t = palevo();
  const auto& tokens = *t.tokens;
  // Handed to row_ink_of as the starting ink; a rule whose ink is Base must give back exactly this
  // colour.
  const gui::Color32 base_ink = tok(t, color::ColorToken::TextMuted);
  struct Case {
    const char* name;
    // The second argument of fill_flags is what separates the first two cases: with it set, a
    // selected lead row keeps StateSelected instead of moving to StateSelectedHover.
    std::uint32_t fill_flags;
    row::LookKind kind;
    row::AppValues values;
    std::uint32_t state;
    gui::Color32 fill;
    gui::Color32 ink;
  } cases[] = {
      {"plain row, selected and lead", row::fill_flags(false, false, row::LookKind::Row), row::LookKind::Row, {}, SELECTED | LEAD,
       tok(t, color::ColorToken::StateSelectedHover), tok(t, color::ColorToken::TextOnSelected)},
      {"ruled row, selected and lead", row::fill_flags(false, true, row::LookKind::Row), row::LookKind::Row, {}, SELECTED | LEAD,
       tok(t, color::ColorToken::StateSelected), tok(t, color::ColorToken::TextOnSelected)},
      {"menu lead", row::fill_flags(false, false, row::LookKind::Menu), row::LookKind::Menu, {}, LEAD, tok(t, color::ColorToken::AccentSolid),
       tok(t, color::ColorToken::TextOnAccent)},
      {"menu lead, soft", row::fill_flags(false, false, row::LookKind::Menu), row::LookKind::Menu, soft_lead(), LEAD,
       tok(t, color::ColorToken::StateHover), base_ink},
      {"emphasized row keeps its ink", row::fill_flags(false, false, row::LookKind::Row), row::LookKind::Row, {}, row::EMPHASIZED,
       tok(t, color::ColorToken::StateHover), base_ink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The state is Rest and the mix is empty, so the flags alone decide the colour. The fill
    // learns the look kind through fill_flags, while the ink below takes it as an argument.
    EXPECT_EQ(row::fill_of(tokens, c.values, c.fill_flags).resolve(tovrin_theme::stateful::State::Rest, Flags{c.state}, {}), c.fill);
    EXPECT_EQ(row::row_ink_of(tokens, c.values, base_ink, c.kind).resolve(tovrin_theme::stateful::State::Rest, Flags{c.state}, {}), c.ink);
  }
}

TEST(RowStyle, HoverBlendsFromTheStripeOnlyOnPlainRows) {
  // Fixed colours replace the theme's so that the blend below can be worked out by hand.
  const UiTokens t = changed(palevo(), [](tovrin_theme::tokens::Tokens& k) {
    k.color.state.stripe = Rgba::rgba(200, 200, 200, 255);
    k.color.state.hover = Rgba::rgba(0, 0, 100, 128);
  });
  const auto& tokens = *t.tokens;
  const auto fill = row::fill_of(tokens, {}, row::fill_flags(true, false, row::LookKind::Row));
  EXPECT_EQ(fill.rest, (gui::Color32{200, 200, 200, 255}));
  // The hover colour is composed over the stripe and keeps the stripe's alpha.
  const Rgba composed = row::compose_over(Rgba::rgba(200, 200, 200, 255), Rgba::rgba(0, 0, 100, 128));
  // Alpha 128 of 255 is about 0.502. Red and green go from 200 to 200 * 0.498, about 100; blue is
  // 100 * 0.502 + 200 * 0.498, about 150.
  EXPECT_EQ(composed, Rgba::rgba(100, 100, 150, 255));
  EXPECT_EQ(fill.hover, color::premultiply(composed));
  // No flag is set here, so hover arrives only through the mix: 0.5 must land halfway between the
  // rest and hover fills.
  EXPECT_EQ(fill.resolve(tovrin_theme::stateful::State::Rest, {}, Mix{.hover = 0.5F}), color::mix(fill.rest, fill.hover, 0.5F));
  // Without a stripe the blend starts from transparent.
  const auto unstriped = row::fill_of(tokens, {}, row::fill_flags(false, false, row::LookKind::Row));
  EXPECT_EQ(unstriped.rest, gui::Color32{});
  // Tiles and menu items do not follow hover without a rule.
  for (const row::LookKind kind : {row::LookKind::Menu, row::LookKind::Tile}) {
    const auto f = row::fill_of(tokens, {}, row::fill_flags(false, false, kind));
    // Even a full hover mix leaves these kinds transparent, because their highlight comes from the
    // flag rules.
    EXPECT_EQ(f.resolve(tovrin_theme::stateful::State::Rest, {}, Mix{.hover = 1.0F}), gui::Color32{}) << int(kind);
  }
}

TEST(RowStyle, RuledOutlineForWeakSelections) {
  const row::ListRowStyleKey ruled{.ruled = true};
  // The ring is present in the style even when nothing is drawn, so the cases compare its resolved
  // colour: transparent stands for no outline.
  auto outline = [&](const UiTokens& t) {
    const auto s = style_of(ruled, t);
    EXPECT_TRUE(s.surface_look.ring.has_value());
    EXPECT_EQ(s.surface_look.ring_width, t.tokens->stroke.thin);
    return s.surface_look.ring->resolve(tovrin_theme::stateful::State::Rest, Flags{SELECTED}, {});
  };
  // An opaque selection close to the panel colour.
  const UiTokens weak = changed(palevo(), [](tovrin_theme::tokens::Tokens& k) {
    k.color.surface.panel = Rgba::rgba(250, 250, 250, 255);
    k.color.state.selected = Rgba::rgba(235, 235, 240, 255);
  });
  // Guards the premise of the next two checks. Two near-white colours like these have a contrast
  // ratio of only about 1.1.
  ASSERT_LT(tovrin_theme::contrast::contrast_ratio(weak.tokens->color.state.selected, weak.tokens->color.surface.panel),
            4.5);
  // Low contrast alone is not enough: under the theme's own contrast setting the outline stays
  // transparent.
  EXPECT_EQ(outline(weak), gui::Color32{});
  UiTokens high = weak;
  // Contrast is a field of UiTokens, not of the token table, so a plain copy can be edited without
  // changed().
  high.contrast = tovrin_theme::theme::Contrast::High;
  EXPECT_NE(outline(high).a, 0);
  // A see-through selection always gets one.
  const UiTokens clear = changed(palevo(), [](tovrin_theme::tokens::Tokens& k) {
    k.color.state.selected = Rgba::rgba(0, 90, 200, 100);
  });
  EXPECT_NE(outline(clear).a, 0);
  // Not selected: no outline.
  EXPECT_EQ(style_of(ruled, clear).surface_look.ring->resolve(tovrin_theme::stateful::State::Rest, {}, {}), gui::Color32{});
}

TEST(RowStyle, TextRolesInksAndMetrics) {
  const auto& k = *palevo().tokens;
  // An explicit text_style wins over text_size: size 1 alone gives BodyStrong, as the next style
  // shows, and the line height follows the role that was chosen.
  const auto mono = style_of({.text_size = 1, .text_style = tovrin_ui_contract::runtime::theme::TextRole::Mono});
  EXPECT_EQ(mono.label_role(), tovrin_ui_contract::runtime::theme::TextRole::Mono);
  EXPECT_EQ(mono.line_height, k.typography.mono.line_height);
  const auto strong = style_of({.text_size = 1});
  EXPECT_EQ(strong.label_role(), tovrin_ui_contract::runtime::theme::TextRole::BodyStrong);
  EXPECT_EQ(strong.line_height, k.typography.body_strong.line_height);
  EXPECT_EQ(strong.lines_role(), tovrin_ui_contract::runtime::theme::TextRole::Caption);

  const auto plain = style_of({});
  // A divider may shrink below a row, so its minimum height is 0, yet row_height and the icon size
  // stay those of a plain row.
  const auto divider = style_of({.divider = true});
  EXPECT_EQ(divider.metrics().min_height, 0.0F);
  EXPECT_EQ(plain.metrics().min_height, plain.row_height);
  EXPECT_EQ(divider.row_height, plain.row_height);
  EXPECT_EQ(divider.small_icon, plain.small_icon);
  EXPECT_EQ(plain.texts().size(), 4U);

  // Ink level 2: faint primary and faint secondary ink.
  const auto faint = style_of({.ink_level = row::InkLevel::Faint});
  EXPECT_EQ(faint.quiet_cell_ink().rest, color::premultiply(k.color.text.faint));
  EXPECT_EQ(faint.ink().rest, color::premultiply(k.color.text.faint));
  EXPECT_EQ(plain.quiet_cell_ink().rest, color::premultiply(k.color.text.muted));
  EXPECT_EQ(style_of({.ink_level = row::InkLevel::Disabled}).ink().rest, color::premultiply(k.color.text.disabled));

  // Quiet inks come up on hover; a tile's lead outline; cards are rounded.
  EXPECT_EQ(plain.on_ink().hover, color::premultiply(k.color.text.normal));
  // A card with no look of its own becomes a Tile; the last check of this test sets card_look and
  // gets that kind instead.
  const auto tile = style_of({.card = true});
  EXPECT_EQ(tile.look_kind, row::LookKind::Tile);
  EXPECT_EQ(tile.surface_look.ring->resolve(tovrin_theme::stateful::State::Rest, Flags{LEAD}, {}), color::premultiply(k.color.line.control_edge));
  EXPECT_GT(tile.surface_look.radius.nw, 0);
  EXPECT_EQ(style_of({.card = true, .card_look = row::LookKind::Menu}).look_kind, row::LookKind::Menu);
}

// b and c differ only in their label and must have equal keys, so the label is no part of what
// tells styles apart.
TEST(RowStyle, StyleKeysCopyTheRowFields) {
  row::ListRow a(row::Label::text("a"));
  // The temporary lives until the end of the full expression, so moving from the end of the
  // builder chain is still in time.
  row::ListRow b = std::move(row::ListRow(row::Label::text("b")).ruled().text_size(1));
  row::ListRow c = std::move(row::ListRow(row::Label::text("c")).ruled().text_size(1));
  EXPECT_FALSE(a.style_key() == b.style_key());
  EXPECT_TRUE(b.style_key() == c.style_key());
  // Setting text_size leaves text_style unset; the role is worked out later, when the style is
  // resolved.
  EXPECT_EQ(b.style_key().text_style, std::nullopt);
}

}  // namespace
}  // namespace row_style_test
