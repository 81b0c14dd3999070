/*
 * Checks the way from a ThemeDef to finished tokens, first the colour derivation and then the full
 * resolve. derive::colors returns the final colours along with a record of its stages: ramps,
 * derived and pinned values, anchorings, moves and the checks before and after repair. Many
 * DeriveColors tests compare the pinned stage, because the final colours may already carry repair
 * moves. The Resolve tests add pins that refer to other tokens, size overrides, text scale and
 * shape. Tests work on their own copy of plain_theme(), so no state passes between them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tovrin_theme/derive.hpp"
#include "tovrin_theme/ramp.hpp"
#include "tovrin_theme/resolve.hpp"
#include "sizes.hpp"

namespace resolve_test {

namespace {

using tovrin_theme::color::Oklch;
using tovrin_theme::color::Rgba;
using tovrin_theme::derive::Anchor;
using tovrin_theme::ramp::step_lightness;
using tovrin_theme::theme::AppId;
using tovrin_theme::theme::AppOverrides;
using tovrin_theme::theme::Contrast;
using tovrin_theme::theme::PinLayer;
using tovrin_theme::theme::Seeds;
using tovrin_theme::theme::ThemeDef;
using tovrin_theme::theme::ThemeId;
using tovrin_theme::tokens::color::ColorToken;
using tovrin_theme::tokens::color::from_path;
using namespace tovrin_theme::resolve;
namespace derive = tovrin_theme::derive;
namespace theme = tovrin_theme::theme;
namespace tokens = tovrin_theme::tokens;
using T = ColorToken;

Rgba hex(const char* text) { return *Rgba::from_hex(text); }

// The first seed returns as step 9 of ramps[5] and the neutral ramp is ramps[4], so the order of
// the seeds here is not the order of the ramps.
ThemeDef plain_theme() {
  return ThemeDef(*ThemeId::parse("test.plain"),
                  Seeds{hex("#3366dd"), hex("#777a80"), hex("#2e9650"), hex("#d29600"), hex("#d23232"),
                        hex("#1e82d2")});
}

AppId app_id(const char* text) { return *AppId::parse(text); }

Oklch lch(Rgba c) { return c.to_oklab().to_oklch(); }

TEST(DeriveColors, WithoutPinsAnchoredTokensSitOnTheNeutralRamp) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    auto [colours, steps] = derive::colors(plain_theme(), nullptr, dark, Contrast::Standard);
    const auto& neutral = steps.ramps[4];
    EXPECT_TRUE(steps.pinned_by.empty());
    EXPECT_EQ(steps.derived, steps.pinned);
    EXPECT_EQ(steps.pinned.surface.sunken, neutral.step(1));
    EXPECT_EQ(steps.pinned.line.border, neutral.step(7));
    EXPECT_EQ(steps.pinned.surface.panel, neutral.step(dark ? 3 : 2));
    EXPECT_EQ(steps.anchorings.at(T::SurfaceSunken).anchor, T::SurfacePanel);
    EXPECT_EQ(steps.anchorings.at(T::SurfaceSunken).ramp, neutral.slots);
    EXPECT_EQ(steps.anchorings.size(), 11u);
    EXPECT_EQ(colours.accent.border, colours.accent.solid);
    EXPECT_EQ(steps.ramps[5].step(9), hex("#3366dd"));
    EXPECT_EQ(steps.checks_before.size(), steps.checks_after.size());
    // Nothing is cached between calls.
    EXPECT_EQ(derive::colors(plain_theme(), nullptr, dark, Contrast::Standard).first, colours);
  }
}

TEST(DeriveColors, PanelPinnedToItsRampColourKeepsTheSeedAnchor) {
  ThemeDef base = plain_theme();
  auto [plain, plain_steps] = derive::colors(base, nullptr, false, Contrast::Standard);
  ThemeDef pinned = base;
  // Step 2 is the panel's own step in light mode, so this pin changes no colour. The anchor must
  // stay the seed, and yet pinned_by has to list the pin.
  pinned.pins.light.colours[T::SurfacePanel] = plain_steps.ramps[4].step(2);
  auto [colours, steps] = derive::colors(pinned, nullptr, false, Contrast::Standard);
  EXPECT_EQ(steps.pinned.surface.sunken, plain_steps.pinned.surface.sunken);
  EXPECT_EQ(steps.anchorings, plain_steps.anchorings);
  EXPECT_EQ(steps.pinned_by.at(T::SurfacePanel), PinLayer::Theme);
}

TEST(DeriveColors, PanelPinnedElsewhereReanchorsTheNeutralTones) {
  ThemeDef t = plain_theme();
  Rgba panel = hex("#b0ccf8");  // bluish, well above the neutral chroma cap
  t.pins.light.colours[T::SurfacePanel] = panel;
  auto [colours, steps] = derive::colors(t, nullptr, false, Contrast::Standard);
  Oklch p = lch(panel);
  ASSERT_GT(p.c, 0.03);
  // The offset is how far the panel lies from its own step 2. The other tokens take their step's
  // lightness plus that offset: with a panel 0.05 below step 2, the border sits 0.05 below step 7.
  // Chroma and hue come from the panel, not from the neutral ramp.
  double offset = p.l - step_lightness(false, 2);
  for (auto [token, step] : {std::pair{T::SurfaceSunken, 1u}, {T::LineBorder, 7u}, {T::StateHover, 3u}}) {
    SCOPED_TRACE(static_cast<int>(token));
    Rgba want = Oklch{step_lightness(false, step) + offset, p.c, p.h}.to_rgba();
    EXPECT_EQ(steps.pinned.get(token), want);
  }
  EXPECT_EQ(colours.surface.panel, panel);
}

TEST(DeriveColors, PinnedHoverAnchorsPressed) {
  ThemeDef t = plain_theme();
  Rgba hover = hex("#e6d8c8");
  t.pins.light.colours[T::StateHover] = hover;
  auto [colours, steps] = derive::colors(t, nullptr, false, Contrast::Standard);
  // Hover is laid over the panel before it is measured, so a translucent pin would count with the
  // colour it shows. This one is opaque, so the composite is the pin itself.
  Oklch h = lch(tovrin_theme::color::composite(hover, steps.pinned.surface.panel));
  // Hover belongs to step 3 and pressed to step 4, so pressed keeps the ramp's distance from the
  // pinned hover.
  double offset = h.l - step_lightness(false, 3);
  Rgba want = Oklch{step_lightness(false, 4) + offset, h.c, h.h}.to_rgba();
  EXPECT_EQ(steps.pinned.state.pressed, want);
  EXPECT_EQ(steps.anchorings.at(T::StatePressed).anchor, T::StateHover);
  // The unpinned anchor report still names the panel for hover itself.
  EXPECT_EQ(steps.anchorings.at(T::StateHover).anchor, T::SurfacePanel);
}

// The layers rank theme, app, then the theme's high-contrast pins, with the last one winning even
// over the app.
TEST(DeriveColors, PinLayersAndTheirPrecedence) {
  ThemeDef t = plain_theme();
  t.pins.light.colours[T::TextNormal] = hex("#101010");
  t.high_contrast.light.colours[T::TextNormal] = hex("#000000");
  AppOverrides app;
  app.pins.light.colours[T::TextNormal] = hex("#202020");
  t.apps.emplace(app_id("scribbo"), app);

  // Named variables, because Case stores pointers to them that must stay valid throughout the
  // loop.
  AppId scribbo = app_id("scribbo");
  AppId other = app_id("other");
  struct Case {
    const AppId* app;
    Contrast contrast;
    Rgba want;
    PinLayer layer;
  };
  for (const Case& c : {Case{&scribbo, Contrast::Standard, hex("#202020"), PinLayer::App},
                        Case{&other, Contrast::Standard, hex("#101010"), PinLayer::Theme},
                        Case{nullptr, Contrast::Standard, hex("#101010"), PinLayer::Theme},
                        Case{&scribbo, Contrast::High, hex("#000000"), PinLayer::ThemeHighContrast}}) {
    auto [colours, steps] = derive::colors(t, c.app, false, c.contrast);
    EXPECT_EQ(steps.pinned.text.normal, c.want);
    EXPECT_EQ(steps.pinned_by.at(T::TextNormal), c.layer);
  }
}

TEST(DeriveColors, FollowPassesLeavePinsAlone) {
  ThemeDef t = plain_theme();
  Rgba canvas = hex("#c0c4c8");
  // A translucent pin: standard contrast keeps it as given, while high contrast must end with an
  // alpha of 255.
  Rgba border = hex("#ff00ff80");
  t.pins.light.colours[T::SurfaceCanvas] = canvas;
  t.pins.light.colours[T::AccentBorder] = border;
  auto [colours, steps] = derive::colors(t, nullptr, false, Contrast::Standard);
  EXPECT_EQ(colours.surface.canvas, canvas);
  EXPECT_EQ(colours.surface.page, canvas);  // follows the pinned canvas
  EXPECT_EQ(colours.accent.border, border);
  // The derived value of a pinned follower is what it would be without its own pin.
  EXPECT_EQ(steps.derived.surface.canvas, steps.pinned.surface.background);

  auto [high, high_steps] = derive::colors(t, nullptr, false, Contrast::High);
  // High contrast composites the pin over the panel before repair may move it.
  EXPECT_EQ(high_steps.pinned.accent.border, tovrin_theme::color::composite(border, high_steps.pinned.surface.panel));
  EXPECT_EQ(high.accent.border.a(), 255);
}

TEST(DeriveColors, RepairOnlyReportsTokensThatEndChanged) {
  ThemeDef t = plain_theme();
  // Faint text at 8a on a panel at 80 has a WCAG contrast of about 1.1, so there is something to
  // repair.
  t.pins.light.colours[T::SurfacePanel] = hex("#808080");
  t.pins.light.colours[T::TextFaint] = hex("#8a8a8a");
  for (Contrast c : {Contrast::Standard, Contrast::High}) {
    auto [colours, steps] = derive::colors(t, nullptr, false, c);
    // A token that ends with its pinned-stage colour must not be listed, even if it moved in
    // between. An empty map passes this loop; the failure required below at least shows that there
    // was work to do.
    for (const auto& [token, move] : steps.moves) EXPECT_NE(colours.get(token), steps.pinned.get(token));
    bool failing_before = false;
    for (const auto& check : steps.checks_before) failing_before |= check.fails();
    EXPECT_TRUE(failing_before);
  }
}

AppSizes default_sizes() { return AppSizes{}; }

TEST(Resolve, ThemeWithoutReferencesHasNothingToSettle) {
  ThemeDef t = plain_theme();
  ResolveOptions options{};
  // An empty result means there is no reference to replace; resolve_core then returns no settled
  // theme and the same core as resolve_concrete.
  EXPECT_FALSE(settle_references(t, options, std::nullopt, default_sizes()));
  auto [core, settled] = resolve_core(t, options, std::nullopt, default_sizes());
  EXPECT_FALSE(settled);
  EXPECT_EQ(core, resolve_concrete(t, options, std::nullopt, default_sizes()));
  for (const auto& check : core.failed) EXPECT_TRUE(check.fails());
}

TEST(Resolve, EffectiveModeFollowsTheVariants) {
  ThemeDef t = plain_theme();
  t.variants = theme::Variants::Light;
  // The variants decide first: with a light-only or dark-only theme the dark option is ignored,
  // and it counts again with Both.
  EXPECT_FALSE(resolve_concrete(t, ResolveOptions{.dark = true}, std::nullopt, default_sizes()).dark);
  t.variants = theme::Variants::Dark;
  EXPECT_TRUE(resolve_concrete(t, ResolveOptions{.dark = false}, std::nullopt, default_sizes()).dark);
  t.variants = theme::Variants::Both;
  EXPECT_TRUE(resolve_concrete(t, ResolveOptions{.dark = true}, std::nullopt, default_sizes()).dark);
}

TEST(Resolve, ReferenceInOneModeSettlesIntoAColourPin) {
  ThemeDef t = plain_theme();
  t.pins.light.refs[T::StateSelected] = T::AccentSoft;
  auto [dark_core, dark_settled] = resolve_core(t, ResolveOptions{.dark = true}, std::nullopt, default_sizes());
  // The reference sits in the light pins, so a dark resolve finds nothing to settle.
  EXPECT_FALSE(dark_settled);

  auto [core, settled] = resolve_core(t, ResolveOptions{}, std::nullopt, default_sizes());
  ASSERT_TRUE(settled);
  // Settling trades the reference for a colour pin holding the final colour of accent.soft, so the
  // returned light pins no longer depend on another token.
  EXPECT_TRUE(settled->pins.light.refs.empty());
  EXPECT_EQ(settled->pins.light.colours.at(T::StateSelected), core.tokens.color.accent.soft);
  EXPECT_EQ(core.tokens.color.state.selected, core.tokens.color.accent.soft);

  auto s = settle_references(t, ResolveOptions{}, std::nullopt, default_sizes());
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->unsettled.empty());
  EXPECT_TRUE(s->core);
}

TEST(Resolve, LaterLayersReplaceEarlierReferences) {
  ThemeDef t = plain_theme();
  t.pins.light.refs[T::StateSelected] = T::AccentSoft;
  AppOverrides app;
  app.pins.light.colours[T::StateSelected] = hex("#abcdef");
  t.apps.emplace(app_id("folivo"), app);
  t.high_contrast.light.refs[T::StateSelected] = T::StateHover;

  // Pinned to a colour by the app: nothing left to settle.
  EXPECT_FALSE(settle_references(t, ResolveOptions{}, "folivo", default_sizes()));
  // Without an app the folivo pin plays no part. The high-contrast reference hides the theme's
  // one, so its colour is written to the high-contrast layer and the theme layer gets none.
  auto s = settle_references(t, ResolveOptions{.contrast = Contrast::High}, std::nullopt, default_sizes());
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->core);
  EXPECT_FALSE(s->theme.pins.light.colours.contains(T::StateSelected));
  EXPECT_EQ(s->theme.high_contrast.light.colours.at(T::StateSelected), s->core->tokens.color.state.hover);
}

// The two pins want each other's colour. If muted is M and faint is F, one pass gives F and M, the
// next gives M and F again, so the pins do not come to match the result they produce.
TEST(Resolve, ReferencesThatSwapNeverSettle) {
  ThemeDef t = plain_theme();
  t.pins.light.refs[T::TextMuted] = T::TextFaint;
  t.pins.light.refs[T::TextFaint] = T::TextMuted;
  auto s = settle_references(t, ResolveOptions{}, std::nullopt, default_sizes());
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->core);
  EXPECT_EQ(s->unsettled,
            (std::vector<UnsettledPin>{{PinLayer::Theme, T::TextMuted}, {PinLayer::Theme, T::TextFaint}}));
  // Tokens are produced anyway, from the pins of the last pass.
  auto [core, settled] = resolve_core(t, ResolveOptions{}, std::nullopt, default_sizes());
  ASSERT_TRUE(settled);
  EXPECT_EQ(core.tokens.color.text.muted, settled->pins.light.colours.at(T::TextMuted));
  EXPECT_NE(core.tokens.color.text.muted, core.tokens.color.text.faint);
}

TEST(Resolve, SizeOverridesFallBackAlongTheirChain) {
  AppSizes sizes;
  sizes.general["size.control.md"] = 30;
  sizes.general["space.gap.stack"] = 11;
  // Compact overrides rank above general ones, so this key gives 13 in compact and 11 in
  // comfortable. ResolveOptions{} resolves to compact here.
  sizes.compact["space.gap.stack"] = 13;
  ThemeDef t = plain_theme();
  auto compact = resolve_concrete(t, ResolveOptions{}, std::nullopt, sizes).tokens.size;
  EXPECT_EQ(compact.control.md, 30);
  // This and the next three sizes have no override of their own; they take the 30 set for
  // control.md further along their chain.
  EXPECT_EQ(compact.button, 30);
  EXPECT_EQ(compact.row.menu, 30);
  EXPECT_EQ(compact.page.button, 30);
  EXPECT_EQ(compact.dialog.button_height, 30);
  EXPECT_EQ(compact.page.gap.actions, 13);
  auto comfortable =
      resolve_concrete(t, ResolveOptions{.size = theme::Size::Comfortable}, std::nullopt, sizes).tokens;
  EXPECT_EQ(comfortable.space.gap.stack, 11);
  EXPECT_EQ(comfortable.size.page.gap.link, 11);
  EXPECT_EQ(comfortable.size.panel_header, tovrin_theme::sizes::COMFORTABLE->base.size.panel_header);
}

TEST(Resolve, TextStepScalesTypeAndTextLengths) {
  ThemeDef t = plain_theme();
  const auto& base = tovrin_theme::sizes::COMPACT->base;
  auto r = resolve_concrete(t, ResolveOptions{.text_step = 3}, std::nullopt, AppSizes{});
  // Step 3 scales by 4/3, so a length of 120 becomes 160. Dividing as float and widening
  // afterwards gives the float-rounded factor rather than the double one. The track length below
  // is left out of the scaling.
  double f = 4.0f / 3.0f;
  EXPECT_EQ(r.tokens.size.length.field.md, std::round(base.size.length.field.md * f));
  EXPECT_EQ(r.tokens.size.length.short_, std::round(base.size.length.short_ * f));
  EXPECT_EQ(r.tokens.size.length.track, base.size.length.track);
  EXPECT_EQ(r.tokens.typography, tokens::type_motion::scaled(base.typography, f));
  auto reduced = resolve_concrete(t, ResolveOptions{.reduced_motion = true}, std::nullopt, AppSizes{});
  EXPECT_EQ(reduced.tokens.motion, tokens::type_motion::motion(true));
  EXPECT_EQ(reduced.tokens.typography, base.typography);
}

TEST(Resolve, ShapeSeedRadiiOffsetsAndDefaults) {
  struct Case {
    float control;
    float offset;
    float want;
    float want_sm;
  };
  // The offset is added to the control radius, and sm is half the result, rounded. 2 - 6 stops at
  // 0 instead of going negative; 6 + 1 gives 7, and its half, 3.5, rounds to 4. A radius of 999
  // ignores the offset of 4, so sm is 499.5 rounded to 500.
  for (const Case& c : {Case{999, 4, 999, 500}, Case{2, -6, 0, 0}, Case{7, 0, 7, 4}, Case{6, 1, 7, 4}}) {
    ThemeDef t = plain_theme();
    theme::ShapeSeed seed;
    seed.radius = tokens::RadiusSet{0, c.control, 8, 10, 6, 5, 999};
    seed.radius_offset = theme::RadiusOffsets{c.offset, 2, 0};
    seed.button_radius = 3;
    t.shape = seed;
    auto shape = resolve_concrete(t, ResolveOptions{}, std::nullopt, AppSizes{}).tokens.shape;
    EXPECT_EQ(shape.radius.control, c.want);
    EXPECT_EQ(shape.radius.sm, c.want_sm);
    EXPECT_EQ(shape.radius.surface, 10);
    EXPECT_EQ(shape.radius.button, 3);
    EXPECT_EQ(shape.radius.pill, 999);
  }
  ThemeDef t = plain_theme();
  const auto& base = tovrin_theme::sizes::COMPACT->base;
  auto shape = resolve_concrete(t, ResolveOptions{}, std::nullopt, AppSizes{}).tokens.shape;
  // A theme without a shape seed still gets a complete shape: fixed values for grip, knob and
  // wells, base sizes for the locator and the base edge.
  EXPECT_EQ(shape.grip, (tokens::GripShape{tokens::GripMark::Ticks, 11, 5, 1, 1}));
  EXPECT_EQ(shape.locator, (tokens::LocatorShape{base.size.handle.md, base.size.handle.sm}));
  EXPECT_EQ(shape.knob, tokens::KnobShape::Round);
  EXPECT_EQ(shape.wells, tokens::WellShape::Square);
  EXPECT_EQ(shape.edge, base.edge);
}

TEST(Resolve, AppShapeReplacesTheThemeShape) {
  ThemeDef t = plain_theme();
  theme::ShapeSeed theme_shape;
  theme_shape.button_radius = 9;
  // The two empty fields are filled with the defaults 11 and 1, as the themed grip below shows.
  theme_shape.grip = theme::GripSeed{tokens::GripMark::Bar, std::nullopt, 18, 3, std::nullopt};
  t.shape = theme_shape;
  AppOverrides app;
  // An app's shape is taken whole, not merged field by field: this seed sets no grip, so the app
  // gets Ticks and not the theme's Bar.
  app.shape = theme::ShapeSeed{};
  app.shape->button_radius = 4;
  t.apps.emplace(app_id("scribbo"), app);
  auto themed = resolve_concrete(t, ResolveOptions{}, "other", AppSizes{}).tokens.shape;
  EXPECT_EQ(themed.radius.button, 9);
  EXPECT_EQ(themed.grip, (tokens::GripShape{tokens::GripMark::Bar, 11, 18, 3, 1}));
  auto app_shape = resolve_concrete(t, ResolveOptions{}, "scribbo", AppSizes{}).tokens.shape;
  EXPECT_EQ(app_shape.radius.button, 4);
  EXPECT_EQ(app_shape.grip.mark, tokens::GripMark::Ticks);
}

TEST(Resolve, BevelTakesTheResolvedEdgeColours) {
  ThemeDef t = plain_theme();
  t.shape = theme::ShapeSeed{};
  // The seed gives the width alone; the two colours come from the resolved edge tokens, so the
  // bevel can be completed only once the colours are known.
  t.shape->edge = theme::EdgeSeed{theme::EdgeSeed::Bevel{1}};
  auto first = resolve_concrete(t, ResolveOptions{}, std::nullopt, AppSizes{}).tokens;
  ASSERT_FALSE(first.shape.edge.is_flat());
  auto bevel = std::get<tokens::Edge::Bevel>(first.shape.edge.kind);
  EXPECT_EQ(bevel.light, first.color.edge.light);
  EXPECT_EQ(bevel.dark, first.color.edge.dark);
  EXPECT_EQ(bevel.width, 1);
  EXPECT_EQ(first.elevation.knob, tokens::Elevation{});

  // A new panel colour changes the light edge colour, and the bevel has to follow it in a fresh
  // resolve.
  t.pins.light.colours[T::SurfacePanel] = hex("#a0b0c0");
  auto second = resolve_concrete(t, ResolveOptions{}, std::nullopt, AppSizes{}).tokens;
  EXPECT_NE(std::get<tokens::Edge::Bevel>(second.shape.edge.kind).light, bevel.light);
}

}  // namespace

}  // namespace resolve_test
