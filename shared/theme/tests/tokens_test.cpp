/*
 * Fixes the numbers behind the tokens that are not plain colours: motion timings, type sizes,
 * shadows and easing curves, plus how token records compare and print. Most tests call one
 * function with hand-picked input and compare whole records, so a change to any compared field
 * shows up. The easing test instead samples each curve across its range and checks its shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "tovrin_theme/scale.hpp"
#include "tovrin_theme/tokens.hpp"

namespace tokens_test {

namespace {

using tovrin_theme::color::Rgba;
using namespace tovrin_theme::tokens;
using tovrin_theme::scale::Easing;

template <class T>
std::string show(const T& v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

TEST(Motion, FixedTimingsAndReducedMotion) {
  auto normal = type_motion::motion(false);
  EXPECT_EQ(normal.hover, (type_motion::Motion{80, Easing::Standard}));
  EXPECT_EQ(normal.open, (type_motion::Motion{150, Easing::Standard}));
  EXPECT_EQ(normal.move, (type_motion::Motion{150, Easing::Standard}));
  EXPECT_EQ(normal.caret, (type_motion::Motion{100, Easing::Enter}));
  EXPECT_EQ(normal.outline, (type_motion::Motion{120, Easing::Standard}));
  EXPECT_EQ(normal.slide, 14u);
  EXPECT_FALSE(normal.reduced);

  auto reduced = type_motion::motion(true);
  // Reduced motion sets the durations to 0 but leaves the easings and the slide distance alone, as
  // the checks after the loop show.
  for (const auto& m : {reduced.hover, reduced.open, reduced.move, reduced.caret, reduced.outline}) {
    EXPECT_EQ(m.millis, 0u);
  }
  EXPECT_EQ(reduced.caret.easing, Easing::Enter);
  EXPECT_EQ(reduced.slide, 14u);
  EXPECT_TRUE(reduced.reduced);
}

TEST(TypeScaling, RoundsToHalfPoints) {
  type_motion::TypeTokens base{};
  base.body = {13, 18, type_motion::FontSlot::Ui};
  base.display = {38, 46, type_motion::FontSlot::UiSemibold};
  base.caption = {11.5f, 16, type_motion::FontSlot::Ui};
  struct Case {
    double factor;
    type_motion::TypeStyle body, caption;
  };
  // Sizes and line heights go to the nearest half. At 7/6, body 13 gives 15.17 and so 15, and
  // caption 11.5 by 16 gives 13.42 by 18.67 and so 13.5 by 18.5. At 5/6, caption gives 9.58 by
  // 13.33 and so 9.5 by 13.5. A factor of 1 has to return the base values.
  const Case cases[] = {
      {7.0 / 6.0, {15, 21, type_motion::FontSlot::Ui}, {13.5f, 18.5f, type_motion::FontSlot::Ui}},
      {5.0 / 6.0, {11, 15, type_motion::FontSlot::Ui}, {9.5f, 13.5f, type_motion::FontSlot::Ui}},
      {1.0, base.body, base.caption},
  };
  for (const auto& c : cases) {
    auto got = type_motion::scaled(base, c.factor);
    EXPECT_EQ(got.body, c.body) << c.factor;
    EXPECT_EQ(got.caption, c.caption) << c.factor;
    EXPECT_EQ(got.display.font, type_motion::FontSlot::UiSemibold);
  }
}

TEST(Elevation, FollowsShadowColourAndEdge) {
  Edge flat{};
  // The popup and floating shadows take their strength from the colour's alpha, 50 of 255. The
  // knob keeps its own 90 of 255 on a flat edge.
  auto e = elevation(Rgba::rgba(0, 0, 0, 50), flat);
  EXPECT_FLOAT_EQ(e.popup.alpha, 50.0f / 255.0f);
  EXPECT_EQ(e.popup.offset, (std::array<float, 2>{0, 6}));
  EXPECT_EQ(e.popup.blur, 20);
  EXPECT_EQ(e.floating.offset, (std::array<float, 2>{0, 10}));
  EXPECT_EQ(e.floating.blur, 32);
  EXPECT_EQ(e.floating.alpha, e.popup.alpha);
  EXPECT_EQ(e.knob, (Elevation{{0, 1}, 0, 0.5f, 90.0f / 255.0f}));

  Edge bevel{Edge::Bevel{Rgba::rgb(250, 250, 250), Rgba::rgb(90, 90, 90), 1}};
  auto b = elevation(Rgba::rgba(0, 0, 0, 0), bevel);
  EXPECT_EQ(b.popup.alpha, 0);
  EXPECT_EQ(b.floating.alpha, 0);
  // With a bevelled edge the knob has no shadow at all, offset and blur included.
  EXPECT_EQ(b.knob, Elevation{});
}

TEST(TokenRecords, CompareFieldByField) {
  Tokens a{};
  Tokens b = a;
  EXPECT_EQ(a, b);
  b.shape.radius.window = 1;
  EXPECT_NE(a, b);
  Tokens n{};
  // NaN is unequal to itself, so a record holding one differs even from itself. A comparison of
  // raw bytes would call the two sides equal.
  n.size.groove = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(n, n);
}

TEST(TokenRecords, PrintInDeclaredOrderWithFileSpellings) {
  size::SizeTokens s{};
  s.float_.width = 240;
  std::string text = show(s);
  // The member is float_ because float is a C++ keyword; the printed name drops the underscore.
  EXPECT_NE(text.find("pointer_tip: PointerTipOffset { x: 0, y: 0 }, float: FloatSizes { width: 240, height: 0 }"),
            std::string::npos)
      << text;
  EXPECT_NE(show(size::Gaps{}).find("inline: 0"), std::string::npos);
  ShapeTokens shape{};
  shape.edge = Edge{Edge::Bevel{Rgba::rgb(1, 2, 3), Rgba::rgb(4, 5, 6), 1.5f}};
  EXPECT_EQ(show(shape.edge), "Bevel { light: Rgba([1, 2, 3, 255]), dark: Rgba([4, 5, 6, 255]), width: 1.5 }");
  EXPECT_EQ(show(type_motion::motion(false).caret), "Motion { millis: 100, easing: Enter }");
}

TEST(Easing, ReferencePoints) {
  EXPECT_NEAR(tovrin_theme::scale::at(Easing::Standard, 0.5f), 0.8778f, 1e-4);
  EXPECT_NEAR(tovrin_theme::scale::at(Easing::Enter, 0.5f), 0.8899f, 1e-4);
  EXPECT_NEAR(tovrin_theme::scale::at(Easing::Exit, 0.5f), 0.3720f, 1e-4);
  for (Easing e : {Easing::Standard, Easing::Enter, Easing::Exit}) {
    EXPECT_LT(tovrin_theme::scale::at(e, 0.0f), 1e-14f) << e;
    EXPECT_NEAR(tovrin_theme::scale::at(e, 1.0f), 1.0f, 2e-7f) << e;
    // Progress outside 0 to 1 is clamped to the nearer end, and NaN counts as 0.
    EXPECT_EQ(tovrin_theme::scale::at(e, -3.0f), tovrin_theme::scale::at(e, 0.0f)) << e;
    EXPECT_EQ(tovrin_theme::scale::at(e, 7.0f), tovrin_theme::scale::at(e, 1.0f)) << e;
    EXPECT_EQ(tovrin_theme::scale::at(e, std::nanf("")), tovrin_theme::scale::at(e, 0.0f)) << e;
    // Starts below the curve's first value, so the first sample passes and each later one may only
    // stay level or rise.
    float last = -1;
    for (int i = 0; i <= 100; ++i) {
      float v = tovrin_theme::scale::at(e, static_cast<float>(i) / 100.0f);
      EXPECT_GE(v, last) << e << ' ' << i;
      last = v;
    }
  }
}

}  // namespace

}  // namespace tokens_test
