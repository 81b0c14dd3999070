// The leaf's fill rules, its neutral answers, and the command scope it registers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/contract/leaf_hooks.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace leaf_hooks_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
using contract::LeafRoom;
using tovrin_ui_contract::runtime::env::Env;
using tovrin_ui_contract::runtime::env::Scoped;
namespace facts = tovrin_ui_contract::layout::facts;

// Stands for an axis without a limit, both in the rooms given and in the sizes expected.
constexpr float INF = std::numeric_limits<float>::infinity();

// A left-to-right or right-to-left bracket 200 wide and 100 high whose cursor advanced 50 points.
LeafRoom bracketed(LeafRoom::Bracket::Direction direction, tovrin_behavior::flow::Axis flow_axis) {
  LeafRoom r;
  // The room itself has no limit on either axis, so any finite answer must come from the bracket.
  r.room = {INF, INF};
  r.bracket.room = {{0, 0}, {200, 100}};
  r.bracket.origin = {{0, 0}, {200, 100}};
  r.bracket.bounds = {true, true};
  r.bracket.direction = direction;
  r.fill_to_bracket = {true, true};
  r.flow_axis = flow_axis;
  // From left to right the free area starts at x 50 and ends at 200; from right to left it starts
  // at 0 and ends at 150. Either way 150 are left in width, and the top at 30 leaves 70 in height.
  r.available = direction == LeafRoom::Bracket::Direction::LeftToRight ? gui::Rect{{50, 30}, {200, 100}} : gui::Rect{{0, 30}, {150, 100}};
  return r;
}

// Each variant below changes one thing in the same vertical bracket, so a failing row points to
// the condition it switches off.
TEST(LeafHooks, FillRoomTakesTheBracketWhereThereIsNoLimit) {
  struct Case {
    const char* name;
    LeafRoom room;
    gui::Vec2 want;
  };
  LeafRoom limited = bracketed(LeafRoom::Bracket::Direction::LeftToRight, tovrin_behavior::flow::Axis::Vertical);
  // Both limits are finite, so the bracket is not consulted, even though 300 is wider than the
  // bracket.
  limited.room = {300, 80};
  LeafRoom no_fill_to = bracketed(LeafRoom::Bracket::Direction::LeftToRight, tovrin_behavior::flow::Axis::Vertical);
  no_fill_to.fill_to_bracket = {false, false};
  LeafRoom unbounded = bracketed(LeafRoom::Bracket::Direction::LeftToRight, tovrin_behavior::flow::Axis::Vertical);
  unbounded.bracket.bounds = {false, false};
  LeafRoom none = bracketed(LeafRoom::Bracket::Direction::LeftToRight, tovrin_behavior::flow::Axis::Vertical);
  none.bracket.direction = LeafRoom::Bracket::Direction::None;
  LeafRoom overrun = bracketed(LeafRoom::Bracket::Direction::LeftToRight, tovrin_behavior::flow::Axis::Vertical);
  // The cursor is 60 past the right edge and 30 past the bottom. The room left would be -60 and
  // -30, and the expected result is zero, not a negative size.
  overrun.available = {{260, 130}, {300, 140}};
  const Case cases[] = {
      {"left to right: the room left after the advance", bracketed(LeafRoom::Bracket::Direction::LeftToRight, tovrin_behavior::flow::Axis::Horizontal), {150, INF}},
      {"right to left: the advance from the right edge", bracketed(LeafRoom::Bracket::Direction::RightToLeft, tovrin_behavior::flow::Axis::Horizontal), {150, INF}},
      {"the height left only in a vertical flow", bracketed(LeafRoom::Bracket::Direction::LeftToRight, tovrin_behavior::flow::Axis::Vertical), {150, 70}},
      {"a limited room stays", limited, {300, 80}},
      {"leaves not told to fill to the bracket", no_fill_to, {INF, INF}},
      {"a bracket that bounds no axis", unbounded, {INF, INF}},
      {"no bracket", none, {INF, INF}},
      {"a cursor past the bracket leaves nothing", overrun, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contract::leaf_fill_room(c.room), c.want) << c.name;
  }
}

// The leaf's size on a 300 x 200 page with the fill facts `facts` in its environment.
gui::Vec2 sized_on_page(const contract::LeafFillEnv& facts, bool scrolls, contract::props::Fill fill) {
  gui::Vec2 out;
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    gui::UiBuilder b;
    b.kind(gui::UiKind::CentralPanel);
    b.rect({{0, 0}, {300, 200}});
    // The Ui is built by hand with a fixed rectangle, so the page size does not depend on the
    // screen of the harness.
    gui::Ui ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("leaf page")}, gui::Id::make("leaf page"), b);
    Env env = Env::from_root(ctx, {}, nullptr, 1.0F);
    Scoped& s = env.local_mut();
    // The call to sized takes no fill facts as an argument, so they have to reach it through the
    // environment installed below.
    s.inherited_mut().values.set(facts);
    // Only the horizontal axis is marked, so the height keeps its limit of 200. The parameter
    // named facts does not hide the namespace, because the lookup before :: ignores variables.
    facts::set_scrolls(s, tovrin_behavior::flow::Axis::Horizontal, scrolls);
    // The guard needs a name so that it lives until the end of the block. An unnamed one would put
    // the earlier environment back before sized runs.
    tovrin_ui_contract::runtime::env::Restore guard(ctx, Env::install_for(ui, env));
    // 120 by 24 is the measured size of the leaf, which it keeps on each axis it does not fill.
    out = contract::LeafHooks{}.sized(ui, gui::Id::make("leaf"), {120, 24}, fill);
  });
  return out;
}

TEST(LeafHooks, SizedByFillSettingThroughTheParentsFillRoom) {
  using contract::props::Fill;
  struct Case {
    const char* name;
    contract::LeafFillEnv facts;
    bool scrolls;
    contract::props::Fill fill;
    gui::Vec2 want;
  };
  contract::LeafFillEnv stretched;
  stretched.stretch = true;
  contract::LeafFillEnv no_width;
  // Filling is forbidden on the horizontal axis only, so Fill::Both gives the measured width of
  // 120 and the full height of 200.
  no_width.no_fill = {true, false};
  contract::LeafFillEnv bracket;
  bracket.bracket.room = {{0, 0}, {200, 100}};
  // The origin starts at x -50 while the page starts at 0, so 50 of the 200 are already used and
  // 150 remain. Only the horizontal axis is bounded by this bracket.
  bracket.bracket.origin = {{-50, 0}, {150, 100}};
  bracket.bracket.bounds = {true, false};
  bracket.bracket.direction = LeafRoom::Bracket::Direction::LeftToRight;
  bracket.fill_to_bracket = {true, false};
  const Case cases[] = {
      {"both takes both axes", {}, false, Fill::Both, {300, 200}},
      {"width takes the width and keeps its height", {}, false, Fill::Width, {300, 24}},
      {"none keeps its measured size", {}, false, Fill::None, {120, 24}},
      {"height keeps its size without stretch", {}, false, Fill::Height, {120, 24}},
      {"height takes the width where the parent stretches", stretched, false, Fill::Height, {300, 24}},
      {"filling forbidden horizontally", no_width, false, Fill::Both, {120, 200}},
      {"a scrolled width gives no limit: the measured width", {}, true, Fill::Width, {120, 24}},
      {"a scrolled width inside a bracket fills what the bracket has left", bracket, true, Fill::Width, {150, 24}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sized_on_page(c.facts, c.scrolls, c.fill), c.want) << c.name;
  }
}

// Pins what a default LeafHooks answers, so a change to any of these defaults shows up here.
TEST(LeafHooks, NeutralAnswers) {
  const contract::LeafHooks hooks;
  EXPECT_EQ(hooks.shape(), contract::Shape::Leaf);
  EXPECT_TRUE(hooks.in_flow());
  EXPECT_FALSE(hooks.declares_parts());
  EXPECT_FALSE(hooks.shows_label());
  // The first line is taken to be at half the height: 24 gives 12.
  EXPECT_EQ(hooks.first_line(24.0F), 12.0F);
  EXPECT_FALSE(hooks.first_is_row_line());
  EXPECT_TRUE(hooks.member());
  using contract::props::Fill;
  for (const Fill fill : {Fill::Both, Fill::Width, Fill::None, Fill::Height}) {
    const bool wide = fill == Fill::Both || fill == Fill::Width;
    EXPECT_EQ(hooks.fills_width(fill), wide) << int(fill);
    // fills_width_only answers like fills_width, so it is true for Fill::Both as well.
    EXPECT_EQ(hooks.fills_width_only(fill), wide) << int(fill);
  }
  // The argument comes back unchanged.
  EXPECT_EQ(hooks.sense(5), 5);
  EXPECT_EQ(hooks.extent(), (gui::Vec2{}));
  EXPECT_EQ(hooks.pad(nullptr), (gui::Vec2{}));
  EXPECT_FALSE(hooks.instance_scope());
  EXPECT_EQ(hooks.theme_scope(), nullptr);
  EXPECT_FALSE(hooks.memory_owner());
  // The count is zero, so a default leaf reports no regions to the callback's caller.
  EXPECT_EQ(hooks.regions([](gui::Id, float, float) {}), 0U);
  // A leaf built with a command scope returns that scope, while the default one above has none.
  const contract::LeafHooks scoped(tovrin_keymap::scope::CommandScope("test.list"));
  EXPECT_EQ(scoped.instance_scope(), tovrin_keymap::scope::CommandScope("test.list"));
}

}  // namespace
}  // namespace leaf_hooks_test
