/*
 * Checks the themes shipped with the program: their order and ids, the facts they share, their
 * pins, and whether they resolve with enough contrast. Most tests walk BUILTINS and run each theme
 * in the modes it offers, passing it to resolve_core() where resolved colours matter. The expected
 * ids, counts and colours are written out here, so an intended change to a theme text has to be
 * repeated in this file. The last test feeds in a broken text and expects the program to stop.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tovrin_theme/builtins.hpp"
#include "format_parse.hpp"
#include "tovrin_theme/resolve.hpp"

namespace builtins_test {

namespace {

using namespace tovrin_theme;
using builtins::BUILTINS;
using tokens::color::ColorToken;

// An unknown id records a failure but still returns the first theme, so the caller has a valid
// reference and the test runs on to its end.
const theme::ThemeDef& by_id(std::string_view id) {
  for (const auto& t : BUILTINS) {
    if (t.id.text() == id) return t;
  }
  ADD_FAILURE() << "no built-in theme " << id;
  return BUILTINS[0];
}

// The values are the dark flag: false for light, true for dark. A theme limited to one mode is
// then not tested in the other.
std::vector<bool> offered_modes(const theme::ThemeDef& t) {
  if (t.variants == theme::Variants::Light) return {false};
  if (t.variants == theme::Variants::Dark) return {true};
  return {false, true};
}

TEST(BuiltinThemes, TwelveInTheirOrderWithTheDefaultFirst) {
  const std::vector<std::string> ids = {
      "tovrin.palevo", "tovrin.pro",    "tovrin.pro-light-gray", "tovrin.graphite",
      "tovrin.studio", "tovrin.solarized-dark", "tovrin.adwaita", "tovrin.breeze",
      "tovrin.classic", "tovrin.soft",  "tovrin.nodric-modern",  "tovrin.nodric-modern-medium"};
  // Has to be an ASSERT: with differing sizes the loop below could index past the end of BUILTINS.
  ASSERT_EQ(BUILTINS.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(BUILTINS[i].id.text(), ids[i]);
    // Ties the stem of each text to the id inside it, so the text at index i must also be the
    // source of theme i.
    EXPECT_EQ("tovrin." + std::string(builtins::TEXTS[i].stem), ids[i]);
    EXPECT_TRUE(builtins::TEXTS[i].text.ends_with("}\n"));
  }
  EXPECT_EQ(BUILTINS[0].name, "Palevo");
  EXPECT_EQ(&BUILTINS.get(), &*BUILTINS);  // read once, shared afterwards
}

TEST(BuiltinThemes, CommonFacts) {
  for (const auto& t : BUILTINS) {
    SCOPED_TRACE(t.id.text());
    EXPECT_EQ(t.version, 1u);
    EXPECT_FALSE(t.icon_pack);
    EXPECT_EQ(t.high_contrast, theme::ModePins{});
    EXPECT_EQ(t.contrast_intent,
              t.id.text() == "tovrin.soft" ? theme::ContrastIntent::Low : theme::ContrastIntent::Standard);
    EXPECT_TRUE(t.dark_seeds == theme::SeedOverrides{});
    // Shadows are translucent black.
    for (bool dark : {false, true}) {
      // The shadow pin is optional, so a theme without one is passed over.
      if (auto it = t.pins.mode(dark).colours.find(ColorToken::SurfaceShadow); it != t.pins.mode(dark).colours.end()) {
        // Raising alpha to 255 on the copy leaves only red, green and blue to be compared with
        // black; the next check looks at the real alpha.
        EXPECT_EQ(it->second.with_alpha(255), color::BLACK);
        EXPECT_LT(it->second.a(), 255);
      }
    }
  }
  EXPECT_EQ(by_id("tovrin.pro-light-gray").variants, theme::Variants::Light);
  EXPECT_EQ(by_id("tovrin.classic").variants, theme::Variants::Light);
  EXPECT_EQ(by_id("tovrin.solarized-dark").variants, theme::Variants::Dark);
  // Alpha 0 also satisfies the loop above; it means that this theme shows no shadow in light mode.
  EXPECT_EQ(by_id("tovrin.classic").pins.light.colours.at(ColorToken::SurfaceShadow).a(), 0);
  EXPECT_EQ(by_id("tovrin.soft").light_seeds.warn, color::Rgba::from_hex("#8c4800"));
  EXPECT_EQ(by_id("tovrin.nodric-modern").light_seeds.accent, color::Rgba::from_hex("#d9472f"));
}

TEST(BuiltinThemes, DefaultThemeAppsAndShapes) {
  const auto& palevo = BUILTINS[0];
  std::vector<std::string> apps;
  for (const auto& [id, app] : palevo.apps) apps.emplace_back(id.text());
  // Compares order as well as content, which the use of begin() further down depends on.
  EXPECT_EQ(apps, (std::vector<std::string>{"folivo", "scribbo", "slidra", "sonvel"}));
  for (const auto& [id, app] : palevo.apps) {
    EXPECT_EQ(app.shape.has_value(), id.text() == "scribbo");
  }
  // Exact counts catch a pin that is lost or added by accident. They have to be updated along with
  // the theme text.
  EXPECT_EQ(palevo.apps.begin()->second.pins.light.colours.size(), 17u);  // folivo
  EXPECT_EQ(palevo.pins.light.colours.size(), 20u);
  EXPECT_EQ(palevo.pins.dark.colours.size(), 19u);
  EXPECT_FALSE(palevo.shape);

  EXPECT_EQ(by_id("tovrin.adwaita").shape->radius->pill, 999);
  EXPECT_EQ(by_id("tovrin.breeze").shape->radius->pill, 999);
  EXPECT_EQ(by_id("tovrin.classic").shape->radius->pill, 0);
  EXPECT_EQ(by_id("tovrin.nodric-modern").shape, by_id("tovrin.nodric-modern-medium").shape);
  // Copies the tokens out, since the returned pair is a temporary that is gone after this
  // statement.
  auto classic = resolve::resolve_core(by_id("tovrin.classic"), {}, std::nullopt, {}).first.tokens;
  // The bevel has to carry the same colours as the resolved edge tokens, with a width of 1.
  EXPECT_EQ(classic.shape.edge,
            (tokens::Edge{tokens::Edge::Bevel{classic.color.edge.light, classic.color.edge.dark, 1}}));
  EXPECT_EQ(classic.shape.knob, tokens::KnobShape::Tab);
  EXPECT_EQ(classic.color.surface.panel, classic.color.surface.background);
  EXPECT_EQ(classic.color.state.selected, classic.color.accent.solid);
}

TEST(BuiltinThemes, TranslucentPinsWhereThePalettesUseThem) {
  for (const char* id : {"tovrin.studio", "tovrin.solarized-dark", "tovrin.adwaita", "tovrin.breeze", "tovrin.soft"}) {
    const auto& t = by_id(id);
    // Solarized-dark offers only dark mode, so its light pins are not looked up. The at() calls
    // throw on a missing key, so a dropped pin fails the test too.
    for (bool dark : offered_modes(t)) {
      const auto& pins = t.pins.mode(dark);
      EXPECT_LT(pins.colours.at(ColorToken::AccentSoft).a(), 255) << id;
      EXPECT_LT(pins.colours.at(ColorToken::AccentBorder).a(), 255) << id;
      EXPECT_EQ(pins.refs.at(ColorToken::StateSelected), ColorToken::AccentSoft) << id;
      EXPECT_EQ(pins.refs.at(ColorToken::StateSelectedHover), ColorToken::AccentSoft) << id;
    }
  }
  for (const char* id : {"tovrin.nodric-modern", "tovrin.nodric-modern-medium"}) {
    for (bool dark : {false, true}) {
      EXPECT_LT(by_id(id).pins.mode(dark).colours.at(ColorToken::StateTextSelection).a(), 255) << id;
    }
  }
}

// High contrast repairs every built-in palette; in standard contrast the palettes meet the rules with
// their own pins, except those that keep weaker pins on purpose.
TEST(BuiltinThemes, PalettesMeetTheContrastRules) {
  // These four are excused in standard contrast only; in high contrast they are checked like the
  // rest.
  const std::set<std::string_view> weaker = {"tovrin.palevo", "tovrin.soft", "tovrin.adwaita", "tovrin.breeze"};
  for (const auto& t : BUILTINS) {
    for (bool dark : offered_modes(t)) {
      for (auto contrast : {theme::Contrast::Standard, theme::Contrast::High}) {
        if (contrast == theme::Contrast::Standard && weaker.contains(t.id.text())) continue;
        auto [core, settled] =
            resolve::resolve_core(t, resolve::ResolveOptions{dark, contrast}, std::nullopt, resolve::AppSizes{});
        // An empty list means that no contrast rule was left unmet. The message prints the
        // remaining entries to show which pair to look at.
        EXPECT_TRUE(core.failed.empty()) << t.id << (dark ? " dark " : " light ") << contrast << ": "
                                         << ::testing::PrintToString(core.failed);
      }
    }
  }
}

TEST(BuiltinThemes, EveryAppOfTheDefaultResolves) {
  for (const auto& [id, app] : BUILTINS[0].apps) {
    for (bool dark : {false, true}) {
      // Passing the app's id brings in its own pins. Each must win over the theme's pins, both in
      // value and in the layer recorded for it.
      auto core = resolve::resolve_core(BUILTINS[0], {.dark = dark}, id.text(), {}).first;
      for (const auto& [token, colour] : app.pins.mode(dark).colours) {
        EXPECT_EQ(core.steps.pinned.get(token), colour) << id;
        EXPECT_EQ(core.steps.pinned_by.at(token), theme::PinLayer::App) << id;
      }
    }
  }
}

TEST(BuiltinThemesDeathTest, ABrokenTextStopsTheProgramNamingIt) {
  // In this style the child process runs the test binary anew instead of continuing from a fork,
  // which is more reliable when threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first text is valid, so the message has to name the second one. That one has a schema but
  // no schema_version, which is the error expected below.
  const builtins::ThemeText texts[] = {builtins::TEXTS[0], {"broken", R"({"schema": "tovrin-design-theme"})"}};
  // The expected message is a regular expression, so its dot matches any character.
  EXPECT_DEATH(builtins::read_all(texts),
               "built-in theme broken.json is invalid: schema_version: not a positive integer");
}

}  // namespace

}  // namespace builtins_test
