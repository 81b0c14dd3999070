/*
 * Tests theme identifiers, the collection of pins from a theme's layers, the recipe behind each
 * colour token, and the replacement of a theme's accent. Tokens are looked up by path, and theme
 * tests start from the same small theme without pins and add only what they need. The parts meet
 * in with_accent: the set of accent-following tokens checked under the recipes decides which pins
 * it drops, directly or through references. Many expectations compare whole lists, so order
 * matters as much as content.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovrin_theme/id.hpp"
#include "tovrin_theme/theme.hpp"
#include "values.hpp"

namespace theme_test {

namespace {

using tovrin_theme::color::Rgba;
using namespace tovrin_theme::id;
using namespace tovrin_theme::theme;
using tovrin_theme::tokens::color::all_tokens;
using tovrin_theme::tokens::color::ColorToken;
using tovrin_theme::tokens::color::from_path;
using tovrin_theme::values::follows_accent;
using tovrin_theme::values::Source;

// Dereferences the lookup without a check, so the path must name an existing token.
ColorToken tok(const char* path) { return *from_path(path); }

TEST(CheckForm, AcceptsIdentifiers) {
  // Covers both length limits, 2 and 64, and an id that starts with a digit.
  for (std::string text : std::vector<std::string>{"ab", "0day", "a.b_c-d", "scribbo", "tovrin-dark", std::string(64, 'z')}) {
    EXPECT_TRUE(check_form(text).has_value()) << text;
  }
}

TEST(CheckForm, RefusalsAndMessages) {
  struct Case {
    std::string text;
    IdError want;
    const char* message;
  };
  // The checks run in the order length, first character, remaining characters, and the first
  // failure is the one reported. "A" followed by 69 spaces breaks all three rules but gives the
  // length error. A bad character is reported as a whole code point, so the two bytes c3 a9 become
  // U+00E9. In messages, control characters, the single quote and the backslash are escaped, while
  // the double quote is not. The NUL case passes a length of 2 because a plain literal would end
  // at the NUL.
  const Case cases[] = {
      {"a", IdError::length(), "a theme id has 2 to 64 characters"},
      {"", IdError::length(), "a theme id has 2 to 64 characters"},
      {std::string(65, 'a'), IdError::length(), "a theme id has 2 to 64 characters"},
      {"A" + std::string(69, ' '), IdError::length(), "a theme id has 2 to 64 characters"},
      {"-ab", IdError::start(), "a theme id starts with a-z or 0-9"},
      {".ab", IdError::start(), "a theme id starts with a-z or 0-9"},
      {"_ab", IdError::start(), "a theme id starts with a-z or 0-9"},
      {"Scribbo", IdError::start(), "a theme id starts with a-z or 0-9"},
      {"\xc3\xa9t\xc3\xa9", IdError::start(), "a theme id starts with a-z or 0-9"},
      {"aB", IdError::bad_char(U'B'), "a theme id can't contain 'B'; use a-z, 0-9, '.', '_' or '-'"},
      {"a b", IdError::bad_char(U' '), "a theme id can't contain ' '; use a-z, 0-9, '.', '_' or '-'"},
      {"a/b", IdError::bad_char(U'/'), "a theme id can't contain '/'; use a-z, 0-9, '.', '_' or '-'"},
      {"a\xc3\xa9", IdError::bad_char(U'\u00e9'), "a theme id can't contain '\xc3\xa9'; use a-z, 0-9, '.', '_' or '-'"},
      {"a'", IdError::bad_char(U'\''), "a theme id can't contain '\\''; use a-z, 0-9, '.', '_' or '-'"},
      {"a\\", IdError::bad_char(U'\\'), "a theme id can't contain '\\\\'; use a-z, 0-9, '.', '_' or '-'"},
      {"a\t", IdError::bad_char(U'\t'), "a theme id can't contain '\\t'; use a-z, 0-9, '.', '_' or '-'"},
      {std::string("a\0", 2), IdError::bad_char(0), "a theme id can't contain '\\0'; use a-z, 0-9, '.', '_' or '-'"},
      {"a\x7f", IdError::bad_char(0x7f), "a theme id can't contain '\\u{7f}'; use a-z, 0-9, '.', '_' or '-'"},
      {"a\"", IdError::bad_char(U'"'), "a theme id can't contain '\"'; use a-z, 0-9, '.', '_' or '-'"},
  };
  for (const auto& c : cases) {
    auto got = check_form(c.text);
    // Stops the test here if the text was accepted, since there would be no error to read below.
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error(), c.want) << c.text;
    EXPECT_EQ(got.error().message(), c.message) << c.text;
  }
}

TEST(Identifiers, ParseShareTextAndOrderByBytes) {
  auto a = AppId::parse("scribbo");
  ASSERT_TRUE(a);
  AppId copy = *a;
  // Compares addresses, not characters: a copy must point at the same text and not duplicate it.
  // The next line covers the other case, where two separate parses are equal by content.
  EXPECT_EQ(copy.text().data(), a->text().data());
  EXPECT_EQ(copy, *AppId::parse("scribbo"));
  // '-' is byte 0x2d and '.' is 0x2e, so "a-b" sorts first. A prefix such as "ab" sorts before the
  // longer "abc".
  EXPECT_LT(*AppId::parse("a-b"), *AppId::parse("a.b"));
  EXPECT_LT(*AppId::parse("ab"), *AppId::parse("abc"));
  auto bad = AppId::parse("Scribbo");
  ASSERT_FALSE(bad);
  // App ids go through the same form check, so the message says "theme id" for them too.
  EXPECT_EQ(bad.error().message(), "a theme id starts with a-z or 0-9");
}

// Sets only the id and the six seed colours. Everything else keeps its default, so a pin found in
// a test was put there by that test.
ThemeDef make_theme() {
  return ThemeDef(*ThemeId::parse("test-theme"),
                  Seeds{Rgba::rgb(40, 100, 220), Rgba::rgb(120, 120, 125), Rgba::rgb(30, 160, 60),
                        Rgba::rgb(220, 160, 0), Rgba::rgb(210, 40, 40), Rgba::rgb(40, 140, 220)});
}

TEST(ThemeDefinition, NameDefaultsToId) {
  ThemeDef t = make_theme();
  EXPECT_EQ(t.name, "test-theme");
  EXPECT_EQ(t.version, 1u);
  EXPECT_EQ(t.variants, Variants::Both);
  // The copy differs in nothing but the version, which shows that equality takes it into account.
  ThemeDef other = t;
  EXPECT_EQ(other, t);
  other.version = 2;
  EXPECT_NE(other, t);
}

TEST(ColourPins, LayersInPrecedenceOrder) {
  ThemeDef t = make_theme();
  auto app = *AppId::parse("scribbo");
  auto stranger = *AppId::parse("stranger");
  // Pins go in with text.normal before surface.panel, but the expected lists have them the other
  // way round: within a layer the order is that of the tokens, not of insertion.
  t.pins.light.colours[tok("text.normal")] = Rgba::rgb(1, 1, 1);
  t.pins.light.colours[tok("surface.panel")] = Rgba::rgb(2, 2, 2);
  t.pins.dark.colours[tok("surface.panel")] = Rgba::rgb(99, 99, 99);
  t.high_contrast.light.colours[tok("text.normal")] = Rgba::rgb(3, 3, 3);
  t.apps[app].pins.light.colours[tok("text.normal")] = Rgba::rgb(4, 4, 4);
  t.apps[app].high_contrast.light.colours[tok("line.focus")] = Rgba::rgb(5, 5, 5);

  std::vector<ColourPin> standard_no_app = {
      {PinLayer::Theme, tok("surface.panel"), Rgba::rgb(2, 2, 2)},
      {PinLayer::Theme, tok("text.normal"), Rgba::rgb(1, 1, 1)},
  };
  EXPECT_EQ(colour_pins(t, nullptr, false, Contrast::Standard), standard_no_app);
  // An app without an entry adds nothing, so this is the theme's two light pins plus its one
  // high-contrast pin.
  EXPECT_EQ(colour_pins(t, &stranger, false, Contrast::High).size(), 3u);

  // Nothing is merged: text.normal appears three times, once for each layer that pins it. The
  // app's standard pins come before the theme's high-contrast pins, so contrast outranks the app
  // in the layer order.
  std::vector<ColourPin> all = {
      {PinLayer::Theme, tok("surface.panel"), Rgba::rgb(2, 2, 2)},
      {PinLayer::Theme, tok("text.normal"), Rgba::rgb(1, 1, 1)},
      {PinLayer::App, tok("text.normal"), Rgba::rgb(4, 4, 4)},
      {PinLayer::ThemeHighContrast, tok("text.normal"), Rgba::rgb(3, 3, 3)},
      {PinLayer::AppHighContrast, tok("line.focus"), Rgba::rgb(5, 5, 5)},
  };
  EXPECT_EQ(colour_pins(t, &app, false, Contrast::High), all);
  std::vector<ColourPin> dark = {{PinLayer::Theme, tok("surface.panel"), Rgba::rgb(99, 99, 99)}};
  // Only the dark side is read, and its one pin is in the theme layer. The light pins of the same
  // app and contrast must not leak in.
  EXPECT_EQ(colour_pins(t, &app, true, Contrast::High), dark);
}

TEST(ReferencePins, ThemeThenAppsById) {
  ThemeDef t = make_theme();
  // zeta is inserted before alpha on purpose: apps must come out by id, not in the order they were
  // added.
  t.apps[*AppId::parse("zeta")].pins.dark.refs[tok("state.hover")] = tok("accent.hover");
  t.apps[*AppId::parse("alpha")].high_contrast.dark.refs[tok("text.muted")] = tok("text.normal");
  t.high_contrast.dark.refs[tok("line.mark")] = tok("text.faint");
  t.pins.dark.refs[tok("surface.chrome")] = tok("surface.raised");
  t.pins.light.refs[tok("surface.chrome")] = tok("surface.sunken");
  // The theme's own references come first, standard before high contrast, then those of alpha and
  // zeta. The call takes no contrast, so both levels are included, and the light reference for
  // surface.chrome is left out.
  std::vector<RefPin> want = {
      {tok("surface.chrome"), tok("surface.raised")},
      {tok("line.mark"), tok("text.faint")},
      {tok("text.muted"), tok("text.normal")},
      {tok("state.hover"), tok("accent.hover")},
  };
  EXPECT_EQ(reference_pins(t, true), want);
}

TEST(Recipes, EveryTokenHasOneAndModesDifferWhereExpected) {
  std::vector<std::string> differing;
  for (ColorToken t : all_tokens()) {
    Source light = tovrin_theme::values::source(t, false);
    Source dark = tovrin_theme::values::source(t, true);
    // A different kind of recipe already counts as a difference. Skipping the rest is also
    // required, because std::get below throws when the two variants hold different alternatives.
    if (light.kind.index() != dark.kind.index()) {
      differing.emplace_back(path(t));
      continue;
    }
    // Compare the fields that can differ between modes.
    bool same = std::visit(
        [&](const auto& l) {
          using K = std::decay_t<decltype(l)>;
          // Both sides hold the same alternative at this point, so std::get can't throw.
          const K& d = std::get<K>(dark.kind);
          if constexpr (std::is_same_v<K, Source::Neutral> || std::is_same_v<K, Source::Anchored> ||
                        std::is_same_v<K, Source::Accent>) {
            return l.step == d.step;
          } else if constexpr (std::is_same_v<K, Source::AnchoredTo>) {
            return l.step == d.step && l.token == d.token;
          } else if constexpr (std::is_same_v<K, Source::Fixed>) {
            return l.colour == d.colour;
          } else if constexpr (std::is_same_v<K, Source::Lch>) {
            return l.l == d.l && l.c == d.c && l.h == d.h;
          } else if constexpr (std::is_same_v<K, Source::Same>) {
            return l.token == d.token;
          } else {
            // For the remaining kinds, having the same kind is enough. A new kind whose fields
            // depend on the mode needs its own branch above, or its differences won't reach the
            // list.
            return true;
          }
        },
        light.kind);
    if (!same) differing.emplace_back(path(t));
  }
  // Names are collected while walking all_tokens(), so this list has to follow token order. It
  // mixes tokens whose kind differs with those where only a field does.
  std::vector<std::string> want = {
      "surface.background", "surface.panel", "surface.raised", "surface.knob", "surface.scrim",
      "surface.shadow", "line.knob_edge", "line.frame", "line.grip", "accent.soft", "state.hover",
      "state.pressed", "state.selected", "state.selected_hover", "data.series.0", "data.series.1",
      "data.series.2", "data.series.3", "data.series.4", "data.series.5", "data.series.6", "data.series.7",
  };
  EXPECT_EQ(differing, want);
}

TEST(Recipes, SpotChecks) {
  // The source is kept in a named variable so that it outlives the pointer as() returns. ASSERT_NE
  // then stops the test before a null pointer is used, as it does for the recipes below.
  auto s = tovrin_theme::values::source(tok("accent.strong_pressed"), false);
  auto shifted = s.as<Source::Shifted>();
  ASSERT_NE(shifted, nullptr);
  EXPECT_EQ(shifted->base, tok("accent.strong"));
  EXPECT_EQ(shifted->to, tok("accent.pressed"));
  EXPECT_EQ(shifted->ink, tok("text.on_strong"));
  EXPECT_EQ(shifted->amount, 0.1);
  auto on_status_src = tovrin_theme::values::source(tok("text.on_status"), true);
  auto on_status = on_status_src.as<Source::BestExtreme>();
  ASSERT_NE(on_status, nullptr);
  // The size is asserted before front() and back(), which are undefined on an empty container.
  ASSERT_EQ(on_status->tokens.size(), 12u);
  EXPECT_EQ(on_status->tokens.front(), tok("status.good.solid"));
  EXPECT_EQ(on_status->tokens.back(), tok("status.info.solid_pressed"));
  auto pressed_src = tovrin_theme::values::source(tok("status.bad.solid_pressed"), false);
  auto pressed = pressed_src.as<Source::StatusMix>();
  ASSERT_NE(pressed, nullptr);
  EXPECT_EQ(pressed->kind, tovrin_theme::values::StatusKind::Bad);
  auto series_src = tovrin_theme::values::source(tok("data.series.7"), true);
  auto series = series_src.as<Source::Lch>();
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(series->l, 0.72);
  EXPECT_EQ(series->h, 340);
  auto bg_src = tovrin_theme::values::source(tok("status.warn.bg"), false);
  auto bg = bg_src.as<Source::Status>();
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->step, 3u);
  EXPECT_EQ(bg->kind, tovrin_theme::values::StatusKind::Warn);
}

TEST(Recipes, ExactlyEighteenTokensFollowTheAccent) {
  std::vector<std::string> want = {
      "text.on_accent", "line.focus", "accent.solid", "accent.hover", "accent.pressed", "accent.strong",
      "accent.strong_hover", "accent.strong_pressed", "accent.soft", "accent.border", "accent.text",
      "accent.on_soft", "state.text_selection", "overlay.stroke", "overlay.line", "overlay.handle_stroke",
      "overlay.trail", "data.selection",
  };
  // Both modes are held to the same list, even though the recipe for accent.soft differs between
  // them.
  for (bool dark : {false, true}) {
    std::vector<std::string> got;
    for (ColorToken t : all_tokens()) {
      if (follows_accent(t, dark)) got.emplace_back(path(t));
    }
    EXPECT_EQ(got, want) << dark;
  }
  // Near misses: these names resemble tokens in the list above, such as text.on_accent and
  // state.text_selection, but must stay out of it.
  EXPECT_FALSE(follows_accent(tok("text.on_status"), false));
  EXPECT_FALSE(follows_accent(tok("state.match"), false));
  EXPECT_FALSE(follows_accent(tok("state.match_current"), true));
}

TEST(WithAccent, DropsPinsThatFollowTheAccent) {
  ThemeDef t = make_theme();
  auto app = *AppId::parse("scribbo");
  // The light and dark seeds can each override the accent. The neutral override is there to show
  // that only accents are cleared.
  t.light_seeds.accent = Rgba::rgb(1, 2, 3);
  t.dark_seeds.accent = Rgba::rgb(4, 5, 6);
  t.dark_seeds.neutral = Rgba::rgb(7, 8, 9);
  t.pins.light.colours[tok("accent.solid")] = Rgba::rgb(10, 10, 10);
  t.pins.light.colours[tok("text.on_accent")] = Rgba::rgb(255, 255, 255);
  t.pins.light.colours[tok("surface.panel")] = Rgba::rgb(240, 240, 240);
  // The same token gets a reference in both modes: the dark one leads to an accent token and must
  // go, the light one leads to a neutral token and must stay.
  t.apps[app].pins.dark.refs[tok("state.hover")] = tok("accent.hover");
  t.apps[app].pins.light.refs[tok("state.hover")] = tok("surface.raised");
  t.apps[app].pins.dark.refs[tok("state.pressed")] = tok("surface.raised");
  // A chain: surface.chrome -> state.selected -> line.focus (which follows the accent).
  t.high_contrast.dark.refs[tok("state.selected")] = tok("line.focus");
  t.pins.dark.refs[tok("surface.chrome")] = tok("state.selected");
  // line.focus follows the accent itself, so its reference goes even to a neutral token.
  t.pins.dark.refs[tok("line.focus")] = tok("surface.panel");
  // with_accent must return a changed copy, so the original is saved here to prove that it was
  // left alone.
  ThemeDef before = t;

  // The alpha of 200 shows that the accent is stored as given and not made opaque.
  Rgba accent = Rgba::rgba(200, 20, 120, 200);
  ThemeDef got = t.with_accent(accent);
  EXPECT_EQ(t, before);
  EXPECT_EQ(got.seeds.accent, accent);
  // A mode's own accent left in place would still override the new one, so both are cleared.
  EXPECT_FALSE(got.light_seeds.accent.has_value());
  EXPECT_FALSE(got.dark_seeds.accent.has_value());
  EXPECT_EQ(got.dark_seeds.neutral, Rgba::rgb(7, 8, 9));
  EXPECT_FALSE(got.pins.light.colours.contains(tok("accent.solid")));
  EXPECT_FALSE(got.pins.light.colours.contains(tok("text.on_accent")));
  EXPECT_TRUE(got.pins.light.colours.contains(tok("surface.panel")));
  // at() throws for an absent key, so this also checks that the app's entry survives when one of
  // its pins is dropped.
  EXPECT_FALSE(got.apps.at(app).pins.dark.refs.contains(tok("state.hover")));
  EXPECT_TRUE(got.apps.at(app).pins.light.refs.contains(tok("state.hover")));
  EXPECT_TRUE(got.apps.at(app).pins.dark.refs.contains(tok("state.pressed")));
  EXPECT_FALSE(got.high_contrast.dark.refs.contains(tok("state.selected")));
  // This reference names state.selected, which leads to the accent only through a reference in the
  // high-contrast layer. The search therefore has to follow references across layers of the same
  // mode.
  EXPECT_FALSE(got.pins.dark.refs.contains(tok("surface.chrome")));
  EXPECT_FALSE(got.pins.dark.refs.contains(tok("line.focus")));
  EXPECT_EQ(got.id, t.id);
  EXPECT_EQ(got.seeds.neutral, t.seeds.neutral);
}

}  // namespace

}  // namespace theme_test
