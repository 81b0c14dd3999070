// The status pill: its accepted looks and the warning for a refused one, its paddings, radius and
// colours in both size sets, the trailing square, a rectangle too small for its text, its tooltip
// and its accessibility node.

#include <gtest/gtest.h>

#include <gui/access.hpp>

#include <cmath>
#include <string>

#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_widgets/display/badge.hpp>
#include <tovrin_ui_widgets/display/text.hpp>

#include "display_fixture.hpp"

namespace badge_test {
namespace {

using namespace tovrin_ui_widgets::display::badge;
using display_fixture::Fixture;
using display_fixture::Setting;
using display_fixture::Size;
using tovrin_theme::variant::CustomVariant;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
namespace color = tovrin_ui_contract::runtime::theme::color;
using color::ColorToken;

// Given to a single badge in a test, so its accessibility node can be looked up afterwards.
const gui::Id BADGE = gui::Id::make("badge_test.badge");

Variant look(Emphasis e, Tone t) { return Variant{Variant::Look{e, t}}; }

// A look for the custom variants below. What it returns does not affect acceptance, which turns on
// the owner named beside it.
tovrin_theme::variant::VariantLook plain_look(const tovrin_theme::tokens::Tokens& t) {
  return tovrin_theme::variant::VariantLook::of(Emphasis::Solid, Tone::Good, t);
}

TEST(DisplayBadge, AcceptsSolidAndSoftLooksNeutralOutlinesAndItsOwnCustomLooks) {
  struct Case {
    Variant v;
    bool accepted;
  };
  // An outline is accepted in the neutral tone alone. A custom look must name this badge's own
  // type as its owner: another widget's name is refused, and so is a look that names no owner.
  const Case cases[] = {
      {look(Emphasis::Solid, Tone::Bad), true},
      {look(Emphasis::Soft, Tone::Warn), true},
      {look(Emphasis::Outline, Tone::Neutral), true},
      {look(Emphasis::Outline, Tone::Good), false},
      {look(Emphasis::Ghost, Tone::Neutral), false},
      {look(Emphasis::Filled, Tone::Accent), false},
      {Variant{CustomVariant{"mine", plain_look, Badge::TYPE_NAME}}, true},
      {Variant{CustomVariant{"theirs", plain_look, "tovrin_ui_widgets::display::divider::Divider"}}, false},
      {Variant{CustomVariant{"anyone's", plain_look}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(accepts(c.v), c.accepted) << c.v;
}

TEST(DisplayBadge, PaddingRadiusAndSoftColoursPerSizeSet) {
  struct Case {
    Size size;
    float pad_x;
    float pad_y;
  };
  for (const Case c : {Case{Size::Comfortable, 8, 6}, Case{Size::Compact, 6, 4}}) {
    // The holder must outlive t, which refers into it, and the style context built from it.
    const auto tokens = display_fixture::tokens_of(c.size);
    const auto& t = *tokens->tokens;
    const tovrin_ui_contract::style::cx::StyleCx cx(*tokens, look(Emphasis::Soft, Tone::Warn), tovrin_ui_contract::style::cx::ControlSize::Medium, {});
    const auto styled = Badge::style({}, cx);
    EXPECT_FALSE(styled.variant_rejected);
    const BadgeStyle& s = styled.style;
    // The two horizontal paddings come first, then the two vertical ones.
    EXPECT_EQ(s.metrics().pad, (std::array<float, 4>{c.pad_x, c.pad_x, c.pad_y, c.pad_y}));
    EXPECT_EQ(s.surface()->radius, gui::CornerRadius::same(255));
    EXPECT_EQ(s.surface()->ring_width, t.stroke.thin);
    EXPECT_EQ(s.surface()->fill.rest, color::token(t, ColorToken::StatusWarnBg));
    EXPECT_EQ(s.surface()->ring->rest, color::token(t, ColorToken::StatusWarnBorder));
    EXPECT_EQ(s.text().ink.rest, color::token(t, ColorToken::StatusWarnFg));
    EXPECT_EQ(s.texts().size(), 2U);
    EXPECT_EQ(s.text().role, tovrin_ui_contract::runtime::theme::TextRole::Caption);
  }
  // The muted text of a neutral outline is the muted colour; a solid look has no border.
  const auto tokens = display_fixture::tokens_of(Size::Comfortable);
  const auto& t = *tokens->tokens;
  const auto outline = Badge::style({}, {*tokens, look(Emphasis::Outline, Tone::Neutral), tovrin_ui_contract::style::cx::ControlSize::Medium, {}}).style;
  EXPECT_EQ(outline.muted_text().ink.rest, color::token(t, ColorToken::TextMuted));
  // The neutral outline answers to the pointer with the theme's hover colour as its fill.
  EXPECT_EQ(outline.surface()->fill.hover, color::token(t, ColorToken::StateHover));
  const auto solid = Badge::style({}, {*tokens, look(Emphasis::Solid, Tone::Accent), tovrin_ui_contract::style::cx::ControlSize::Medium, {}}).style;
  // The absent ring and the zero width are checked separately, since one could be left set without
  // the other.
  EXPECT_FALSE(solid.surface()->ring.has_value());
  EXPECT_EQ(solid.surface()->ring_width, 0.0F);
}

TEST(DisplayBadge, ARefusedLookDrawsTheDefaultAndIsWarnedOncePerVariant) {
  for (const Variant& refused : {look(Emphasis::Ghost, Tone::Neutral), look(Emphasis::Filled, Tone::Bad),
                                 look(Emphasis::Outline, Tone::Good)}) {
    SCOPED_TRACE(testing::Message() << refused);
    // A new fixture for each variant means the warning counted below belongs to this look and not
    // to an earlier one.
    Fixture f;
    gui::Rect shown, plain;
    f.show({.size = Size::Comfortable}, [&](gui::Ui& ui) {
      // The same text is shown with the refused look and with no look at all. Equal sizes show
      // that the refused badge is laid out by the default style.
      shown = Badge::of("Update").variant(refused).id(BADGE).show(ui).rect();
      plain = Badge::of("Update").show(ui).rect();
    }, 4);
    EXPECT_EQ(shown.size(), plain.size());
    const auto warnings = f.h.logs("tovrin_ui_contract::style::cache");
    // This has to stop the test on failure, because the first entry is read next.
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("tovrin_ui_widgets::display::badge::BadgeStyleKey does not accept the variant "),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("; the default look stands in"), std::string::npos) << warnings[0];
    const auto tokens = display_fixture::tokens_of(Size::Comfortable);
    // The style is also asked for directly: the flag reports the refusal, while the style that
    // comes with it is the default one, as the equal fills show.
    const auto drawn = Badge::style({}, {*tokens, refused, tovrin_ui_contract::style::cx::ControlSize::Medium, {}});
    EXPECT_TRUE(drawn.variant_rejected);
    EXPECT_EQ(drawn.style.surface()->fill, Badge::style({}, {*tokens, Badge::default_variant(), tovrin_ui_contract::style::cx::ControlSize::Medium, {}}).style.surface()->fill);
  }
}

TEST(DisplayBadge, MeasuresItsTextInItsPaddingAndTheTrailingSquare) {
  Fixture f;
  const auto tokens = display_fixture::tokens_of(Size::Comfortable);
  // In the comfortable set these are the 8 and 6 points the padding test above expects.
  const float pad_x = tokens->tokens->space.pad.control;
  const float pad_y = tokens->tokens->space.pad.chip;
  gui::Rect plain, square, empty;
  float text_w = 0.0F;
  // Switched on before anything is shown, because the node is read from the resulting tree at the
  // end.
  f.h.set_accessibility(true);
  f.show({.size = Size::Comfortable}, [&](gui::Ui& ui) {
    plain = Badge::of("Installed").id(BADGE).show(ui).rect();
    square = Badge::of("Installed").trailing_square().show(ui).rect();
    empty = Badge::of("").show(ui).rect();
    // The same word shown as plain caption text gives the bare text width, so no font measurements
    // are written into the test.
    text_w = tovrin_ui_widgets::display::text::Text::of("Installed")
                 .role(tovrin_ui_widgets::display::text::TextRole::Caption)
                 .show(ui)
                 .rect()
                 .width();
  });
  // Taking off both vertical paddings leaves the height of the caption line.
  const float h = plain.height() - 2 * pad_y;
  EXPECT_FLOAT_EQ(plain.width(), text_w + 2 * pad_x);
  // The trailing square is as wide as the badge is high and takes the place of the trailing
  // padding. With a 14-point line and paddings of 8 and 6, the badge is 26 high and grows by 26 -
  // 8 = 18.
  EXPECT_FLOAT_EQ(square.width() - plain.width(), h + 2 * pad_y - pad_x) << "the last part is a square";
  EXPECT_FLOAT_EQ(square.height(), plain.height());
  EXPECT_FLOAT_EQ(empty.height(), plain.height()) << "an empty caption line";
  // With no text, only the two side paddings remain.
  EXPECT_FLOAT_EQ(empty.width(), 2 * pad_x);

  const gui::access::Node* node = f.h.tree_update()->find(gui::access::node_id(BADGE));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role, gui::access::Role::Label);
  // The badge's text doubles as its accessible label, with nothing extra set by the caller.
  EXPECT_EQ(node->label, "Installed");
}

TEST(DisplayBadge, ARectangleNarrowerThanItsSquareDrawsNoNaN) {
  Fixture f;
  // All three widths are below the 20-point height that the square wants. Zero leaves no room, and
  // -3 puts the right edge left of the left one, so sums made from the width turn negative.
  for (const float w : {4.0F, 0.0F, -3.0F}) {
    const auto out = f.show({}, [&](gui::Ui& ui) {
      const gui::Pos2 at = ui.max_rect().min;
      (void)Badge::of("Warning").trailing_square().show_at(ui, gui::Rect{at, {at.x + w, at.y + 20}});
      (void)Badge::of("Warning").show_at(ui, gui::Rect{{at.x, at.y + 30}, {at.x + w, at.y + 50}});
    });
    // Only finite positions are required. A badge that draws no text in so little room passes as
    // well.
    for (const auto& t : display_fixture::shapes_of<gui::shape::Text>(out)) {
      EXPECT_TRUE(std::isfinite(t.pos.x) && std::isfinite(t.pos.y)) << w;
    }
  }
}

}  // namespace
}  // namespace badge_test
