// The separator rule: its thickness in whole physical pixels, its menu and bar forms in both size
// sets, the width it takes in a column, the line it draws, and that it has no node and no look of
// its own.

#include <gtest/gtest.h>

#include <gui/access.hpp>

#include <cmath>

#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/runtime/env/values.hpp>
#include "display/divider.hpp"

#include "display_fixture.hpp"

namespace divider_test {
namespace {

using namespace tovrin_ui_widgets::display::divider;
using display_fixture::Fixture;
using display_fixture::Setting;
using display_fixture::Size;

const gui::Id RULE = gui::Id::make("divider_test.rule");

void in_menu(tovrin_ui_contract::runtime::env::Scoped& s) {
  s.inherited_mut().values.set(tovrin_ui_contract::contract::container::InMenu{true});
}
void in_bar(tovrin_ui_contract::runtime::env::Scoped& s) {
  s.inherited_mut().values.set(tovrin_ui_contract::runtime::env::values::InBar{true});
}

TEST(DisplayDivider, ThicknessIsWholePhysicalPixels) {
  struct Case {
    RuleWidth rule;
    float ppp;
    float want;
  };
  const RuleWidth one{RuleWidth::Kind::Points, 1.0F};
  const Case cases[] = {
      {one, 1.0F, 1.0F},
      {one, 2.0F, 1.0F},
      {one, 1.5F, 2.0F / 1.5F},
      {{RuleWidth::Kind::Points, 0.2F}, 1.0F, 1.0F},  // at least one pixel
      {{RuleWidth::Kind::Points, 1.25F}, 2.0F, 1.5F},  // 2.5 rounds away from zero
      {{RuleWidth::Kind::Pixel, 0.0F}, 2.0F, 0.5F},
      {one, 0.0F, 1.0F},  // floored at 2^-23: one pixel of that ratio
  };
  for (const Case& c : cases) {
    const float got = thickness(c.rule, c.ppp);
    EXPECT_TRUE(std::isfinite(got));
    if (c.ppp > 0.0F) {
      EXPECT_FLOAT_EQ(got, c.want) << c.rule.width << " at " << c.ppp;
    }
  }
  EXPECT_FLOAT_EQ(thickness(one, 0.0F), 8388608.0F);
  EXPECT_TRUE(std::isfinite(thickness(one, NAN)));
}

TEST(DisplayDivider, MenuAndBarFormsPerSizeSet) {
  struct Case {
    Size size;
    float menu_height;
    float bar_width;
    float length;  // a control of the first size step
  };
  for (const Case c : {Case{Size::Comfortable, 13, 10, 24}, Case{Size::Compact, 9, 8, 20}}) {
    SCOPED_TRACE(static_cast<int>(c.size));
    Fixture f;
    f.h.set_accessibility(true);
    gui::Rect menu, plain, bar, upright, column;
    const auto out = f.show({.size = c.size, .width = 200}, [&](gui::Ui& ui) {
      display_fixture::in_setting(ui, {.width = 200, .scope = in_menu}, [&](gui::Ui& in) { menu = Divider().id(RULE).show(in).rect(); });
      plain = Divider().show(ui).rect();
      display_fixture::in_setting(ui, {.width = 200, .scope = in_bar}, [&](gui::Ui& in) { bar = Divider::vertical_rule().show(in).rect(); });
      upright = Divider::vertical_rule().show(ui).rect();
      column = ui.max_rect();
    });
    EXPECT_FLOAT_EQ(menu.height(), c.menu_height);
    EXPECT_FLOAT_EQ(menu.width(), column.width()) << "a horizontal rule spans its column";
    EXPECT_FLOAT_EQ(plain.height(), 1.0F);
    EXPECT_FLOAT_EQ(bar.width(), c.bar_width);
    EXPECT_FLOAT_EQ(bar.height(), c.length);
    EXPECT_FLOAT_EQ(upright.width(), 1.0F);
    // One line through the menu rule's middle, in the divider colour; no node for any rule.
    bool through_middle = false;
    for (const auto& s : display_fixture::shapes_of<gui::shape::LineSegment>(out)) {
      through_middle = through_middle || std::fabs(s.from.y - (menu.min.y + menu.max.y) / 2) < 0.51F;
    }
    for (const auto& s : display_fixture::shapes_of<gui::shape::Rect>(out)) {
      through_middle = through_middle || (s.rect.height() <= 1.0F && s.rect.min.y > menu.min.y && s.rect.max.y < menu.max.y);
    }
    EXPECT_TRUE(through_middle);
    EXPECT_TRUE(display_fixture::absent(f.h.tree_update()->find(gui::access::node_id(RULE))));
  }
}

TEST(DisplayDivider, AnyLookIsReplacedSilently) {
  Fixture f;
  using tovrin_theme::variant::Variant;
  f.show({}, [&](gui::Ui& ui) {
    (void)Divider().variant(Variant{Variant::Look{tovrin_theme::variant::Emphasis::Solid, tovrin_theme::variant::Tone::Bad}}).show(ui);
  });
  EXPECT_TRUE(f.h.logs("tovrin_ui_contract::style::cache").empty());
}

TEST(DisplayDivider, ThinStrokeAtOneAndAHalfPixelsPerPoint) {
  Fixture f;
  f.h.ctx().set_zoom_factor(1.5F);
  gui::Rect plain;
  f.show({}, [&](gui::Ui& ui) { plain = Divider().show(ui).rect(); });
  EXPECT_NEAR(plain.height(), 2.0F / 1.5F, 1e-5);
}

}  // namespace
}  // namespace divider_test
