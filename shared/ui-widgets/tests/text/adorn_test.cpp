// Field adornments: the width they reserve and where they go, with the built-in comfortable size
// set (the worked search field), right to left, a text piece with and without its gap, step
// chevrons at the edge, and a field narrower than its pieces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tovrin_ui_widgets/text/adorn.hpp>

namespace adorn_test {
namespace {

namespace ad = tovrin_ui_widgets::text::adorn;
using ad::Adornment;
using tovrin_ui_widgets::text::style::FieldStyle;

// The comfortable size set's field look at a step.
FieldStyle comfortable(bool medium) {
  // Set by hand, so the geometry below depends on no theme. The side padding is 8 and the gap
  // between a piece and the text is 6.
  FieldStyle s;
  s.sizes.pad = {8, 8, 0, 0};
  s.sizes.further = {6, 0};
  s.sizes.min_height = medium ? 30.0F : 24.0F;
  s.icon.size = medium ? 18.0F : 14.0F;
  // The same in both sizes: the clear button stays 24 square while the medium field grows to 30.
  s.compact_height = 24.0F;
  return s;
}

// The icon has an empty source, as these tests look at rectangles and draw nothing.
Adornment magnifier() { return Adornment::icon({}); }
Adornment clear() { return Adornment::button(ad::Label::text("Clear"), {}, "clear"); }
Adornment unit(float width, bool gap) {
  Adornment a = Adornment::text(ad::Label::text("pt"), gap);
  // The size is given directly, so no font has to measure "pt". The text kind must be the one
  // held, or std::get throws.
  std::get<ad::kind::Text>(a.kind).size = {width, 12};
  return a;
}

// The content rectangle of a field at `x` of `width` and the style's height.
gui::Rect content_of(const FieldStyle& s, float x, float width) {
  // For a field at 0 of width 200 the content runs from 8 to 192; pieces may still be placed out
  // in the padding.
  return gui::Rect{{x + s.pad_left(), 0}, {x + width - s.pad_right(), s.height()}};
}

TEST(Adornments, NoneReserveNothingAndLeaveTheContent) {
  const FieldStyle s = comfortable(false);
  EXPECT_EQ(ad::reserve(s, {}, {}), 0.0F);
  const gui::Rect content = content_of(s, 0, 200);
  const ad::Placed p = ad::place(content, s, {}, {}, false);
  EXPECT_EQ(p.text, content);
  EXPECT_TRUE(p.leading.empty());
  EXPECT_TRUE(p.trailing.empty());
}

TEST(Adornments, TheSearchFieldOfTheComfortableSet) {
  struct Case {
    bool medium;
    float reserve, text_start, icon, button_edge;
  };
  // The small icon costs 14 + 6 = 20. The small button touches the edge, so it uses up the padding
  // and costs 24 + 6 - 8 = 22, in all 42. In the medium field the button keeps (30 - 24) / 2 = 3
  // from the edge and reaches only 5 into the padding: 18 + 6 + 24 + 6 - 5 = 49. The text starts
  // at 8 + 14 + 6 = 28 or 8 + 18 + 6 = 32.
  for (const Case& c : {Case{false, 42, 28, 14, 0}, Case{true, 49, 32, 18, 3}}) {
    SCOPED_TRACE(c.medium ? "medium" : "small");
    const FieldStyle s = comfortable(c.medium);
    const std::vector<Adornment> lead{magnifier()};
    const std::vector<Adornment> trail{clear()};
    EXPECT_FLOAT_EQ(ad::reserve(s, lead, trail), c.reserve);
    for (const bool rtl : {false, true}) {
      SCOPED_TRACE(rtl ? "right to left" : "left to right");
      const ad::Placed p = ad::place(content_of(s, 0, 200), s, lead, trail, rtl);
      ASSERT_EQ(p.leading.size(), 1U);
      ASSERT_EQ(p.trailing.size(), 1U);
      const gui::Rect icon = p.leading[0];
      const gui::Rect button = p.trailing[0];
      EXPECT_FLOAT_EQ(icon.width(), c.icon);
      EXPECT_FLOAT_EQ(icon.height(), c.icon);
      EXPECT_FLOAT_EQ(button.width(), 24.0F);
      EXPECT_FLOAT_EQ(button.height(), 24.0F);
      EXPECT_FLOAT_EQ(icon.center().y, s.height() / 2.0F);
      // Both directions expect the same distances, measured from opposite edges. The icon stays
      // inside the padding of 8, while the button goes into it.
      if (!rtl) {
        EXPECT_FLOAT_EQ(icon.min.x, 8.0F);
        EXPECT_FLOAT_EQ(p.text.min.x, c.text_start);
        EXPECT_FLOAT_EQ(200.0F - button.max.x, c.button_edge);
        EXPECT_FLOAT_EQ(p.text.max.x, button.min.x - 6.0F);
      } else {
        EXPECT_FLOAT_EQ(200.0F - icon.max.x, 8.0F);
        EXPECT_FLOAT_EQ(200.0F - p.text.max.x, c.text_start);
        EXPECT_FLOAT_EQ(button.min.x, c.button_edge);
        EXPECT_FLOAT_EQ(p.text.min.x, button.max.x + 6.0F);
      }
    }
  }
}

TEST(Adornments, ATextPieceTouchesTheTextUnlessItKeepsTheGap) {
  const FieldStyle s = comfortable(false);
  for (const bool gap : {false, true}) {
    SCOPED_TRACE(gap ? "with the gap" : "touching");
    const std::vector<Adornment> lead{unit(20, gap)};
    const ad::Placed p = ad::place(content_of(s, 0, 200), s, lead, {}, false);
    // The text starts at 28 when touching and at 34 with the gap. The reserve leaves out the
    // padding, which the field has anyway, so it is 20 or 26.
    EXPECT_FLOAT_EQ(p.text.min.x, 8.0F + 20.0F + (gap ? 6.0F : 0.0F));
    EXPECT_FLOAT_EQ(ad::reserve(s, lead, {}), 20.0F + (gap ? 6.0F : 0.0F));
  }
}

TEST(Adornments, StepChevronsTouchTheEdgeAndSpanTheField) {
  const FieldStyle s = comfortable(true);
  const std::vector<Adornment> trail{Adornment::steps("step_up", "step_down")};
  const ad::Placed p = ad::place(content_of(s, 0, 200), s, {}, trail, false);
  EXPECT_FLOAT_EQ(p.trailing[0].max.x, 200.0F);
  EXPECT_FLOAT_EQ(p.trailing[0].height(), 30.0F);
  // The chevrons are 18 wide and a gap of 6 follows, but they sit in the padding of 8 that the
  // field already has, so only 16 more is reserved.
  EXPECT_FLOAT_EQ(ad::reserve(s, {}, trail), -8.0F + 18.0F + 6.0F);
}

TEST(Adornments, ANarrowFieldGivesLaterPiecesLessRoomNeverANegativeOne) {
  const FieldStyle s = comfortable(false);
  const std::vector<Adornment> lead{magnifier()};
  const std::vector<Adornment> trail{clear(), Adornment::icon({})};
  // The content runs from 8 to 22, just the 14 points of the leading icon. Nothing is left for the
  // two trailing pieces or the text, and their widths must end at zero.
  const ad::Placed p = ad::place(content_of(s, 0, 30), s, lead, trail, false);
  EXPECT_FLOAT_EQ(p.leading[0].width(), 14.0F) << "the leading piece is placed first";
  for (const gui::Rect& r : p.trailing) EXPECT_GE(r.width(), 0.0F);
  EXPECT_GE(p.text.width(), 0.0F);
  EXPECT_FLOAT_EQ(p.trailing[1].width(), 0.0F);
  EXPECT_FLOAT_EQ(p.trailing[0].width(), 0.0F);
  EXPECT_FLOAT_EQ(p.text.width(), 0.0F);
  EXPECT_LE(p.text.max.x, 30.0F);
}

}  // namespace
}  // namespace adorn_test
