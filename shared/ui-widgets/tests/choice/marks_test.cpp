// The looks the choices share: on colours with and without the strong accent, the sunken box with
// its flat-theme border (invalid turns it "status.bad.fg") or the well's bevel, and the outline
// strengthened until it stands out.

#include <gtest/gtest.h>

#include <memory>

#include <tovrin_theme/contrast.hpp>
#include <tovrin_theme/identify.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include "choice/marks.hpp"

#include "../display/display_fixture.hpp"

namespace marks_test {
namespace {

namespace choice = tovrin_ui_widgets::choice;
namespace color = tovrin_ui_contract::runtime::theme::color;
using color::ColorToken;
using tovrin_theme::stateful::Flags;
using tovrin_theme::theme::Size;
using tovrin_ui_contract::runtime::env::app_values::AppValues;
using tovrin_ui_contract::style::cx::StyleCx;
using tovrin_ui_contract::style::cx::ControlSize;
using tovrin_ui_contract::runtime::theme::tokens::UiTokens;

// Compares the colours and edges the choice helpers pick with the theme's own tokens, looked up by
// name, so the expectations follow the theme instead of fixed colour values. `themed` copies the
// fixture's tokens, sets the edge kind and, if asked, high contrast; the tests pass its result
// through a StyleCx to `indicator` and `mark`, while `on_fill` takes the tokens and app values
// directly. The shared fixture tokens stay unchanged because the edit is made on a fresh copy.
UiTokens themed(bool bevel, bool high_contrast = false) {
  UiTokens u = *display_fixture::tokens_of(Size::Comfortable);
  auto t = std::make_shared<tovrin_theme::tokens::Tokens>(*u.tokens);
  if (bevel) {
    t->shape.edge.kind = tovrin_theme::tokens::Edge::Bevel{{255, 255, 255, 255}, {0, 0, 0, 255}, 1.0F};
  } else {
    t->shape.edge.kind = tovrin_theme::tokens::Edge::Flat{};
  }
  u.tokens = t;
  if (high_contrast) u.contrast = tovrin_theme::theme::Contrast::High;
  return u;
}

TEST(ChoiceMarks, OnColoursAndTheMarkWithAndWithoutStrongMarks) {
  const UiTokens u = themed(false);
  const auto& t = *u.tokens;
  const auto tok = [&](ColorToken c) { return color::token(t, c); };
  struct Case {
    bool strong;
    ColorToken solid, pressed, ink;
  };
  // The two rows run through the same checks: default app values must give the plain accent
  // colours, and StrongMarks set to true the strong ones.
  for (const Case& c : {Case{false, ColorToken::AccentSolid, ColorToken::AccentPressed, ColorToken::TextOnAccent},
                        Case{true, ColorToken::AccentStrong, ColorToken::AccentStrongPressed, ColorToken::TextOnStrong}}) {
    AppValues values;
    if (c.strong) values.set(choice::StrongMarks{true});
    const auto fill = choice::on_fill(t, values);
    // The slots run rest, hover, pressed, disabled: hovering leaves the checked fill as it is, and
    // pressing changes it.
    EXPECT_EQ(fill, (choice::look::StateColors{tok(c.solid), tok(c.solid), tok(c.pressed),
                                               tok(ColorToken::TextDisabled), {}, {}}))
        << c.strong;
    StyleCx cx(u, {}, tovrin_ui_contract::style::cx::ControlSize::Medium, {});
    cx.with_app_values(values);
    // The mark keeps one ink at rest, hovered and pressed. Disabled swaps the roles: the box is
    // filled with TextDisabled and the mark drawn in StateDisabledFill, so the mark does not take
    // the fill's own token.
    EXPECT_EQ(choice::mark(cx), (choice::look::StateColors{tok(c.ink), tok(c.ink), tok(c.ink),
                                                           tok(ColorToken::StateDisabledFill), {}, {}}));
    const auto box = choice::indicator(cx, gui::CornerRadius::same(4));
    ASSERT_TRUE(box.fill.on);
    EXPECT_EQ((*box.fill.on)[0], tok(c.solid));
    EXPECT_EQ((*box.fill.on)[2], tok(c.pressed));
  }
  // A stored value of false leaves strong marks off; being present is not enough.
  EXPECT_FALSE(choice::strong_marks(AppValues{}.with(choice::StrongMarks{false})));
}

TEST(ChoiceMarks, TheBoxIsSunkenWithABorderOnlyInFlatThemes) {
  for (const bool bevel : {false, true}) {
    const UiTokens u = themed(bevel);
    const auto& t = *u.tokens;
    const auto tok = [&](ColorToken c) { return color::token(t, c); };
    const auto box = choice::indicator(StyleCx(u, {}, ControlSize::Medium, {}), gui::CornerRadius::same(6));
    EXPECT_EQ(box.fill.rest, tok(ColorToken::SurfaceSunken));
    EXPECT_EQ(box.fill.hover, tok(ColorToken::SurfaceSunken));
    EXPECT_EQ(box.fill.pressed, tok(ColorToken::StatePressed));
    EXPECT_EQ(box.fill.disabled, tok(ColorToken::StateDisabledFill));
    EXPECT_EQ(box.radius, gui::CornerRadius::same(6));
    EXPECT_EQ(box.kind, tovrin_ui_contract::style::surface::SurfaceKind::Well);
    EXPECT_FALSE(box.pressed_kind);
    EXPECT_TRUE(box.plain_border);
    EXPECT_FALSE(box.inner_ring);
    if (bevel) {
      EXPECT_FALSE(box.ring) << "the well's bevel is the edge";
      EXPECT_EQ(box.ring_width, 0.0F);
      // The ring is empty here, so the checks below, which read through it, must be skipped.
      continue;
    }
    ASSERT_TRUE(box.ring);
    EXPECT_EQ(box.ring_width, t.stroke.medium);
    EXPECT_EQ(box.ring->hover, tok(ColorToken::TextMuted));
    EXPECT_EQ(box.ring->disabled, tok(ColorToken::TextDisabled));
    // The same resting state is resolved twice with different flags: invalid selects the
    // bad-status colour, checked alone must not.
    EXPECT_EQ(box.ring->resolve(tovrin_theme::stateful::State::Rest, Flags{Flags::INVALID}, {}), tok(ColorToken::StatusBadFg));
    EXPECT_NE(box.ring->resolve(tovrin_theme::stateful::State::Rest, Flags{Flags::CHECKED}, {}), tok(ColorToken::StatusBadFg));
    EXPECT_TRUE(box.ring->on);
  }
}

TEST(ChoiceMarks, TheOutlineStandsOutAtTheContrastTarget) {
  for (const bool high : {false, true}) {
    const UiTokens u = themed(false, high);
    const auto& t = *u.tokens;
    const auto box = choice::indicator(StyleCx(u, {}, ControlSize::Medium, {}), {});
    ASSERT_TRUE(box.ring);
    // The expected outline comes from the shared contrast rule, computed on straight colours and
    // premultiplied before the comparison, so this match shows which tokens are fed in; the
    // contrast checks further down test the outcome itself.
    const auto want = tovrin_theme::identify::identifiable_outline(
        t.color.get(ColorToken::TextFaint), t.color.get(ColorToken::SurfaceSunken),
        std::array{t.color.get(ColorToken::SurfacePanel), t.color.get(ColorToken::SurfaceRaised)}, high);
    EXPECT_EQ(box.ring->rest, color::premultiply(want)) << high;
    // Either the fill already stands out from both backgrounds and the outline stays faint, or the
    // outline itself reaches the target.
    const double target = high ? 4.5 : 3.0;
    // The colour has to reach the target against both backgrounds. The small allowance absorbs
    // rounding: with a target of 3.0 a ratio of 2.9999995 still passes.
    const auto stands = [&](tovrin_theme::color::Rgba c) {
      return tovrin_theme::contrast::contrast_ratio(c, t.color.get(ColorToken::SurfacePanel)) >= target - 1e-6 &&
             tovrin_theme::contrast::contrast_ratio(c, t.color.get(ColorToken::SurfaceRaised)) >= target - 1e-6;
    };
    if (stands(t.color.get(ColorToken::SurfaceSunken))) {
      EXPECT_EQ(want, t.color.get(ColorToken::TextFaint));
    } else {
      EXPECT_TRUE(stands(want)) << high;
    }
  }
}

}  // namespace
}  // namespace marks_test
