/*
 * Checks how an emphasis and a tone become the colours of a control, and how variants, state flags
 * and menu tints behave around that. The look tests compare against fields of one shared token set
 * instead of literal colours, so they pin which token feeds which slot and hold when the theme's
 * values change. The menu tint test sets its own inks and surfaces, because its results depend on
 * exact contrast.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <unordered_set>

#include "tovrin_theme/builtins.hpp"
#include "tovrin_theme/contrast.hpp"
#include "tovrin_theme/derive.hpp"
#include "tovrin_theme/parts.hpp"
#include "tovrin_theme/resolve.hpp"
#include "tovrin_theme/stateful.hpp"
#include "tovrin_theme/variant.hpp"

namespace variant_test {

namespace {

using namespace tovrin_theme;
using color::Rgba;
using parts::MenuTint;
using stateful::Flags;
using variant::CustomVariant;
using variant::Emphasis;
using variant::LookColors;
using variant::Tone;
using variant::Variant;
using variant::VariantLook;

// Resolved once, on first use, from the first built-in theme. The tokens are copied out of the
// temporary result into a static, so references taken from it stay valid for the whole run.
const tokens::Tokens& sample_tokens() {
  static const tokens::Tokens t =
      resolve::resolve_core(builtins::BUILTINS[0], {}, std::nullopt, resolve::AppSizes{}).first.tokens;
  return t;
}

constexpr Rgba CLEAR{};

TEST(VariantLooks, SolidNeutralAndSoftAccent) {
  const auto& c = sample_tokens().color;
  VariantLook solid = VariantLook::of(Emphasis::Solid, Tone::Neutral, sample_tokens());
  // The four colours stand for idle, hover, pressed and disabled, in that order. Solid Neutral
  // uses the muted text colour as its fill and only changes when pressed.
  EXPECT_EQ(solid.fill, (LookColors{c.text.muted, c.text.muted, c.text.normal,
                                    derive::mix(c.text.muted, c.state.disabled_fill, 0.5)}));
  EXPECT_EQ(solid.text, (LookColors{c.surface.panel, c.surface.panel, c.surface.panel, c.text.disabled}));
  // Solid has no border at all, while Ghost below has one whose four colours are clear; the two
  // cases compare differently.
  EXPECT_FALSE(solid.border);
  EXPECT_EQ(solid.radius, variant::LookRadius::Button);

  VariantLook soft = VariantLook::of(Emphasis::Soft, Tone::Accent, sample_tokens());
  EXPECT_EQ(soft.fill, (LookColors{c.accent.soft, c.accent.soft, c.accent.soft, c.state.disabled_fill}));
  EXPECT_EQ(soft.icon, soft.text);
  EXPECT_EQ(soft.border, (LookColors{c.accent.border, c.accent.border, c.accent.border, c.line.divider}));
  VariantLook soft_neutral = VariantLook::of(Emphasis::Soft, Tone::Neutral, sample_tokens());
  EXPECT_EQ(soft_neutral.icon.idle, c.text.normal);  // full-strength icons
}

TEST(VariantLooks, OutlineGhostAndFilledBorders) {
  const auto& c = sample_tokens().color;
  VariantLook ghost = VariantLook::of(Emphasis::Ghost, Tone::Bad, sample_tokens());
  EXPECT_EQ(ghost.border, (LookColors{CLEAR, CLEAR, CLEAR, CLEAR}));
  EXPECT_EQ(ghost.fill, (LookColors{CLEAR, c.state.hover, c.state.pressed, CLEAR}));

  VariantLook outline = VariantLook::of(Emphasis::Outline, Tone::Neutral, sample_tokens());
  // A neutral outline strengthens to the normal text colour on hover and press. A toned one keeps
  // its status border in all three live states, and both fall back to the divider when disabled.
  EXPECT_EQ(outline.border, (LookColors{c.line.outline, c.text.normal, c.text.normal, c.line.divider}));
  EXPECT_EQ(outline.icon.idle, c.text.muted);
  VariantLook outline_good = VariantLook::of(Emphasis::Outline, Tone::Good, sample_tokens());
  auto b = c.status.good.border;
  EXPECT_EQ(outline_good.border, (LookColors{b, b, b, c.line.divider}));

  VariantLook filled = VariantLook::of(Emphasis::Filled, Tone::Neutral, sample_tokens());
  EXPECT_EQ(filled.border, (LookColors{CLEAR, c.line.control_edge, c.accent.border, CLEAR}));
  EXPECT_EQ(filled.fill.idle, c.surface.control);
  VariantLook filled_accent = VariantLook::of(Emphasis::Filled, Tone::Accent, sample_tokens());
  EXPECT_EQ(filled_accent.border, (LookColors{CLEAR, c.accent.border, c.accent.border, CLEAR}));
}

TEST(VariantLooks, TonesPickTheirStatusGroupAndNeutralReadsNone) {
  tokens::Tokens t = sample_tokens();
  const auto& c = t.color;
  struct Case {
    Tone tone;
    // A reference into the local token set t, which outlives the cases.
    const tokens::color::StatusColors& group;
  };
  for (const Case& k : {Case{Tone::Info, c.status.info}, Case{Tone::Good, c.status.good},
                        Case{Tone::Warn, c.status.warn}, Case{Tone::Bad, c.status.bad}}) {
    VariantLook solid = VariantLook::of(Emphasis::Solid, k.tone, t);
    EXPECT_EQ(solid.fill.idle, k.group.solid);
    EXPECT_EQ(solid.fill.hover, k.group.solid_hover);
    EXPECT_EQ(solid.fill.pressed, k.group.solid_pressed);
    EXPECT_EQ(solid.text.idle, c.text.on_status);
    EXPECT_EQ(VariantLook::of(Emphasis::Soft, k.tone, t).fill.idle, k.group.bg);
    EXPECT_EQ(VariantLook::of(Emphasis::Outline, k.tone, t).text.idle, k.group.fg);
  }
  // Clears the status colours and alters the text colour used on them. If a Neutral look read
  // either of these, it would differ from the look made from the untouched tokens.
  tokens::Tokens changed = t;
  changed.color.status = {};
  changed.color.text.on_status = Rgba::rgb(1, 2, 3);
  for (Emphasis e : {Emphasis::Solid, Emphasis::Soft, Emphasis::Outline, Emphasis::Ghost, Emphasis::Filled}) {
    EXPECT_EQ(VariantLook::of(e, Tone::Neutral, changed), VariantLook::of(e, Tone::Neutral, t));
  }
}

VariantLook custom_look(const tokens::Tokens& t) {
  VariantLook look = VariantLook::of(Emphasis::Ghost, Tone::Accent, t);
  // Ghost is given a Pill radius so that the test can tell that this function ran.
  look.radius = variant::LookRadius::Pill;
  return look;
}
VariantLook other_look(const tokens::Tokens&) { return VariantLook{}; }

TEST(Variants, EqualityHashAndPrint) {
  Variant a{Variant::Look{Emphasis::Solid, Tone::Accent}};
  Variant b{Variant::Look{Emphasis::Solid, Tone::Accent}};
  Variant c{Variant::Look{Emphasis::Soft, Tone::Accent}};
  Variant tab{CustomVariant{"tab", custom_look}};
  Variant tab_again{CustomVariant{"tab", other_look}};
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(tab, tab_again);  // names decide, not functions
  EXPECT_NE(tab, a);
  // Five values go in and three stay: b equals a, and tab_again equals tab. This also needs equal
  // variants to hash alike, so the hash of a custom variant must not depend on its function.
  std::unordered_set<Variant> set{a, b, c, tab, tab_again};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_EQ(tab.look(sample_tokens()).radius, variant::LookRadius::Pill);
  EXPECT_EQ(a.look(sample_tokens()), VariantLook::of(Emphasis::Solid, Tone::Accent, sample_tokens()));

  EXPECT_EQ(::testing::PrintToString(a), "Look { emphasis: Solid, tone: Accent }");
  EXPECT_EQ(::testing::PrintToString(tab), "Custom(CustomVariant(tab))");
}

TEST(StateFlags, TextAndDiagnosticForms) {
  struct Case {
    std::uint32_t bits;
    const char* text;
    const char* debug;
  };
  // Named bits print by name, and the bits without a name are gathered into one hex number at the
  // end, so 0x10000 and 0x20000 together show as 0x30000. With no bits set, the text is empty but
  // the diagnostic form still shows 0x0.
  for (const Case& c : {
           Case{Flags::SELECTED | Flags::FOCUSED, "SELECTED | FOCUSED", "Flags(SELECTED | FOCUSED)"},
           Case{0x10000, "0x10000", "Flags(0x10000)"},
           Case{Flags::CURRENT | 0x30000, "CURRENT | 0x30000", "Flags(CURRENT | 0x30000)"},
           Case{0, "", "Flags(0x0)"},
       }) {
    Flags f{c.bits};
    EXPECT_EQ(f.text(), c.text);
    std::ostringstream os;
    os << f;
    EXPECT_EQ(os.str(), c.debug);
  }
  EXPECT_TRUE((Flags{Flags::SELECTED} | Flags{Flags::OPEN}).contains(Flags{Flags::OPEN}));
}

TEST(MenuTints, StrongestTintThatKeepsBothTextsReadable) {
  tokens::color::ColorTokens colours = sample_tokens().color;
  colours.text.normal = Rgba::rgb(20, 20, 20);
  colours.text.muted = Rgba::rgb(60, 60, 60);
  Rgba surface = Rgba::rgb(240, 240, 240);
  Rgba tint = Rgba::rgb(40, 120, 240);

  MenuTint first = MenuTint::derive(tint, surface, colours, false);
  // 0.24 of the way, in whole 255ths: 61/255.
  auto channel = [](int s, int t) {
    // Rounding to the nearest matters even where surface and tint agree: the two products for blue
    // could add up to just under 240, which a plain cast would cut to 239.
    return static_cast<std::uint8_t>(std::lround((1.0 - 61.0 / 255.0) * s + 61.0 / 255.0 * t));
  };
  // Red goes from 240 towards 40 by 47.8 and green from 240 towards 120 by 28.7, which gives (192,
  // 211, 240).
  EXPECT_EQ(first.fill, Rgba::rgb(channel(240, 40), channel(240, 120), channel(240, 240)));
  EXPECT_EQ(first.text, colours.text.normal);

  // A clear tint leaves the surface as it is.
  MenuTint clear = MenuTint::derive(tint.with_alpha(0), surface, colours, false);
  EXPECT_EQ(clear.fill, surface);

  // On a mid grey no ink reaches 7:1, so high contrast steps the tint down to nothing; 4.5:1 keeps it.
  Rgba grey = Rgba::rgb(138, 138, 138);
  MenuTint standard = MenuTint::derive(tint, grey, colours, false);
  EXPECT_NE(standard.fill, grey);
  // The muted ink passed in, (60, 60, 60), reaches only about 3.2:1 on this grey by the WCAG
  // formula, so the derived muted ink has to be a different one.
  EXPECT_GE(contrast::contrast_ratio(standard.muted, standard.fill), 4.5);
  MenuTint high = MenuTint::derive(tint, grey, colours, true);
  // Even black reaches only about 6.1:1 here, so no strength of tint passes and the plain surface
  // is what remains.
  EXPECT_EQ(high.fill, grey);
}

}  // namespace

}  // namespace variant_test
