// The README's worked example, shown in a headless frame: it measures its count, paints its pill
// and its text, and reports its count to assistive technology.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <string>
#include <variant>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_contract/widget_source.hpp>

#include "badge_example.hpp"

TOVRIN_UI_COMPONENT_SOURCE(badge_example::Badge);

namespace badge_example_test {
namespace {

using badge_example::Badge;

const gui::Id BADGE = gui::Id::make("badge").with("badge example");

struct Shown {
  gui::Rect rect{};
  gui::FullOutput output{};
};

Shown show(tovrin_ui_testing::Harness& h, std::uint32_t count) {
  Shown s;
  for (int i = 0; i < 3; ++i) {
    s.output = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) { s.rect = Badge(count).id(BADGE).show(ui).rect(); });
    });
  }
  return s;
}

TEST(BadgeExample, MeasuresItsCountPaintsAPillWithTextAndReportsTheCount) {
  tovrin_ui_testing::Harness h;
  // The harness installs no fonts; the embedded ones lay the count out.
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  float last_width = 0.0F;
  for (std::uint32_t count : {7U, 42U, 1000U}) {
    SCOPED_TRACE(count);
    const Shown s = show(h, count);
    // More digits, a wider badge; the text is taller than nothing.
    EXPECT_GT(s.rect.width(), last_width);
    EXPECT_GT(s.rect.height(), 0.0F);
    last_width = s.rect.width();

    bool pill = false;
    bool text_inside = false;
    for (const gui::ClippedShape& c : s.output.flat_shapes()) {
      if (const auto* r = std::get_if<gui::shape::Rect>(&c.shape.v)) {
        pill = pill || (r->rect == s.rect && r->fill.a > 0);
      } else if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v)) {
        // The galley's middle: text sits on the badge's centre line.
        const gui::Vec2 half = t->galley ? t->galley->rect.size() * 0.5F : gui::Vec2{};
        text_inside = text_inside || s.rect.contains(t->pos + half);
      }
    }
    EXPECT_TRUE(pill);
    EXPECT_TRUE(text_inside);

    ASSERT_TRUE(h.tree_update().has_value());
    const gui::access::Node* node = h.tree_update()->find(gui::access::node_id(BADGE));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role, gui::access::Role::Status);
    EXPECT_EQ(node->value, std::to_string(count));
  }
}

}  // namespace
}  // namespace badge_example_test
