/*
 * Checks what a finished theme reports about tokens that refer to other tokens. Themes are built
 * in memory, so no parsing is involved: plain gives a theme without pins, a test adds references
 * to the theme's or an app's maps, and displays turns the reported errors into text. Two faults
 * are covered, circles of references and references that never settle because derivation feeds
 * back into them. One test calls the checker directly to see how it builds its paths.
 */
#include <gtest/gtest.h>

#include "format_validate.hpp"

namespace format_validate_test {

namespace {

using namespace tovrin_theme;
using theme::AppOverrides;
using theme::ThemeDef;
using T = tokens::color::ColorToken;

// Has seeds but no pins, so it reports nothing until a test adds a reference. The variants decide
// which modes the theme offers.
ThemeDef plain(theme::Variants variants = theme::Variants::Both) {
  ThemeDef t(*theme::ThemeId::parse("test.refs"),
             theme::Seeds{*color::Rgba::from_hex("#3366dd"), *color::Rgba::from_hex("#777a80"),
                          *color::Rgba::from_hex("#2e9650"), *color::Rgba::from_hex("#d29600"),
                          *color::Rgba::from_hex("#d23232"), *color::Rgba::from_hex("#1e82d2")});
  t.variants = variants;
  return t;
}

std::vector<std::string> displays(const ThemeDef& t) {
  std::vector<std::string> out;
  for (const auto& e : t.reference_errors()) out.push_back(e.to_string());
  return out;
}

using Lines = std::vector<std::string>;

TEST(ReferenceChecks, CyclesAreFoundOnceFromTheLowestMember) {
  ThemeDef self = plain();
  self.pins.light.refs[T::TextNormal] = T::TextNormal;
  EXPECT_EQ(displays(self), Lines{R"(light."text.normal": references form a cycle: text.normal -> text.normal)"});

  ThemeDef pair = plain();
  // The same circle is pinned in light and dark, but one line is expected, for light.
  for (bool dark : {false, true}) {
    pair.pins.mode(dark).refs[T::TextMuted] = T::TextFaint;
    pair.pins.mode(dark).refs[T::TextFaint] = T::TextMuted;
  }
  EXPECT_EQ(displays(pair),
            Lines{R"(light."text.muted": references form a cycle: text.muted -> text.faint -> text.muted)"});

  // a -> b -> c -> b: the circle b, c is reported once, and nothing for a.
  ThemeDef chain = plain();
  // The walk can enter the circle from text.normal, which is not part of it. The report still
  // starts at text.muted, the lowest member.
  chain.pins.dark.refs[T::TextNormal] = T::TextMuted;
  chain.pins.dark.refs[T::TextMuted] = T::TextFaint;
  chain.pins.dark.refs[T::TextFaint] = T::TextMuted;
  EXPECT_EQ(displays(chain),
            Lines{R"(dark."text.muted": references form a cycle: text.muted -> text.faint -> text.muted)"});

  // A reference to a token nothing pins ends the walk.
  ThemeDef open = plain();
  open.pins.light.refs[T::StateSelected] = T::AccentSoft;
  EXPECT_EQ(displays(open), Lines{});
}

// Neither layer holds a whole circle here; it closes only when the app's pins are laid over the
// theme's.
TEST(ReferenceChecks, CyclesAcrossLayers) {
  ThemeDef t = plain();
  t.pins.light.refs[T::TextMuted] = T::TextFaint;
  AppOverrides app;
  app.pins.light.refs[T::TextFaint] = T::TextMuted;
  t.apps.emplace(*theme::AppId::parse("scribbo"), app);
  // The path points at the reference of the lowest member, text.muted. That one is written in the
  // theme's own map, so the line has no apps prefix.
  EXPECT_EQ(displays(t), Lines{R"(light."text.muted": references form a cycle: text.muted -> text.faint -> text.muted)"});

  ThemeDef reversed = plain();
  reversed.pins.light.refs[T::TextFaint] = T::TextMuted;
  AppOverrides app2;
  // Now text.muted is pinned by the app's high contrast map, so the same circle is reported under
  // that map's path.
  app2.high_contrast.light.refs[T::TextMuted] = T::TextFaint;
  reversed.apps.emplace(*theme::AppId::parse("scribbo"), app2);
  EXPECT_EQ(displays(reversed),
            Lines{R"(apps.scribbo.high_contrast.light."text.muted": references form a cycle: )"
                  R"(text.muted -> text.faint -> text.muted)"});

  // An app that pins a member to a colour breaks the circle for itself only.
  ThemeDef broken = plain();
  broken.pins.light.refs[T::TextMuted] = T::TextFaint;
  broken.pins.light.refs[T::TextFaint] = T::TextMuted;
  AppOverrides app3;
  app3.pins.light.colours[T::TextFaint] = *color::Rgba::from_hex("#555555");
  broken.apps.emplace(*theme::AppId::parse("folivo"), app3);
  // The one error is the theme's own circle. With text.faint a fixed colour, the app has nothing
  // to add.
  EXPECT_EQ(displays(broken).size(), 1u);
}

TEST(ReferenceChecks, ReferencesThatNeverSettle) {
  // A dark panel that follows its sunken tone moves the whole neutral family darker on every pass.
  ThemeDef t = plain(theme::Variants::Dark);
  // No circle of references exists here: the loop runs through derivation, since the sunken tone
  // is itself derived from the panel.
  t.pins.dark.refs[T::SurfacePanel] = T::SurfaceSunken;
  EXPECT_EQ(displays(t), Lines{R"(dark."surface.panel": references depend on themselves through derivation and never )"
                               R"(settle: surface.panel)"});

  // The same reference in a light-only theme's dark map is never settled: dark is not offered.
  ThemeDef light_only = plain(theme::Variants::Light);
  light_only.pins.light.refs[T::StateSelected] = T::AccentSoft;
  light_only.pins.dark.refs.clear();
  EXPECT_EQ(displays(light_only), Lines{});
}

// A caller can set path before the check, and the errors then carry it in front, so a theme nested
// in a larger document is still located.
TEST(ReferenceChecks, ACheckPrefixesItsPath) {
  ThemeDef self = plain();
  self.pins.light.refs[T::TextNormal] = T::TextNormal;
  format::validate::Check check;
  check.path = {"themes", "0"};
  check.references(self);
  ASSERT_EQ(check.errors.size(), 1u);
  // Segments stay separate in the error, with the dotted token name as a single one; quoting
  // happens only on display.
  EXPECT_EQ(check.errors[0].path, (std::vector<std::string>{"themes", "0", "light", "text.normal"}));
  ASSERT_TRUE(check.errors[0].kind.is<format::ErrorKind::ReferenceCycle>());
}

}  // namespace

}  // namespace format_validate_test
