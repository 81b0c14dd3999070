// A child's room, region and cell inside a running body, read through the environment its body
// installed and the body's cursor, in headless frames.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::layout::body {
namespace queries_test {
namespace {

using runtime::env::Env;
using runtime::env::Restore;
using runtime::env::Scoped;
// Stands for unbounded room, which is what a scrolling axis or an unbounded spread answers.
constexpr float INF = std::numeric_limits<float>::infinity();
const gui::Id BODY = gui::Id::make("body");
const gui::Id CHILD = gui::Id::make("child");

// The rectangle is a parameter because the view test needs a page that starts further down; the
// default gives round numbers for room.
gui::Ui page(const gui::Context& ctx, gui::Rect rect = {{0, 0}, {200, 100}}) {
  gui::UiBuilder b;
  b.kind(gui::UiKind::CentralPanel);
  b.rect(rect);
  return gui::Ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("query page")}, gui::Id::make("query page"), b);
}

// Runs `f` with the facts `set` writes installed for the page.
template <class S, class F>
void with_facts(const gui::Context& ctx, gui::Ui& ui, S&& set, F&& f) {
  Env env = Env::from_root(ctx, {}, nullptr, 1.0F);
  set(env.local_mut());
  // The guard is a named local so that the facts stay installed while f runs and are taken down on
  // return. An unnamed temporary would end before f was called.
  Restore guard(ctx, Env::install_for(ui, env));
  f();
}

template <class F>
void in_frame(F&& f) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) { f(ctx); });
}

TEST(ChildQueries, WithoutABodyTheUiItselfAnswers) {
  in_frame([](const gui::Context& ctx) {
    auto ui = page(ctx);
    const Room open = open_room(ui);
    EXPECT_EQ(open, (Room{200, 100}));
    EXPECT_EQ(flow_room(ui), open);
    EXPECT_EQ(flow_fill_room(ui), open);
    EXPECT_EQ(flow_region(ui), ui.available_rect_before_wrap());
    EXPECT_EQ(grid_cell(ui), std::nullopt);
    EXPECT_FALSE(in_grid_content_column(ui));
    // A body without a cursor falls back too.
    with_facts(ctx, ui, [](Scoped& s) { facts::set_flow_body(s, BODY); }, [&] {
      EXPECT_EQ(flow_room(ui), open);
      EXPECT_EQ(cell_in(ui, 10, 10), std::nullopt);
    });
  });
}

// A scrolling axis is unbounded whatever width was offered, so the 80 in the sideways case is
// ignored. Otherwise the width given to the child beats the room's width, which beats the page's
// own 200.
TEST(ChildQueries, OpenRoomTakesScrollsAndOfferedWidths) {
  struct Case {
    const char* name;
    bool scroll_x;
    bool scroll_y;
    std::optional<float> room_width;
    std::optional<float> given_width;
    Room want;
  };
  const std::vector<Case> cases{
      {"plain", false, false, std::nullopt, std::nullopt, {200, 100}},
      {"scrolls down", false, true, std::nullopt, std::nullopt, {200, INF}},
      {"scrolls across", true, false, 80.0F, std::nullopt, {INF, 100}},
      {"room width", false, false, 80.0F, std::nullopt, {80, 100}},
      {"given width wins", false, false, 80.0F, 60.0F, {60, 100}},
  };
  in_frame([&](const gui::Context& ctx) {
    auto ui = page(ctx);
    for (const Case& c : cases) {
      // The facts are written anew for each case, so a scroll flag or width from one case cannot
      // affect the next.
      with_facts(ctx, ui, [&](Scoped& s) {
        facts::set_scrolls(s, Axis::Horizontal, c.scroll_x);
        facts::set_scrolls(s, Axis::Vertical, c.scroll_y);
        facts::set_room_width(s, c.room_width);
        facts::set_given_width(s, c.given_width);
      }, [&] { EXPECT_EQ(open_room(ui), c.want) << c.name; });
    }
  });
}

TEST(ChildQueries, SpreadCursorLeavesRoomForLaterChildren) {
  in_frame([](const gui::Context& ctx) {
    auto ui = page(ctx);
    with_facts(ctx, ui, [](Scoped& s) { facts::set_flow_body(s, BODY); }, [&] {
      // The widths listed are those of all the children in order. The cursor needs them up front
      // to hold back space for children that are not placed yet.
      insert_cursor(ctx, BODY, make_spread({{0, 0}, {100, 30}}, false, 4, {10, 20, 30}, false));
      EXPECT_EQ(flow_room(ui), (Room{42, 30}));  // 100 - (20 + 4) - (30 + 4)
      EXPECT_EQ(flow_region(ui), (gui::Rect{{0, 0}, {42, 30}}));
      // Asking for a cell also moves the cursor on, so the order of these calls is part of the
      // test: the region read next already starts after this cell.
      EXPECT_EQ(cell_in(ui, 10, 12), (gui::Rect{{0, 0}, {10, 12}}));
      EXPECT_EQ(flow_region(ui).min.x, 14.0F);  // 10 + spread gap
      EXPECT_EQ(cell_in(ui, 20, 12), (gui::Rect{{14, 0}, {34, 12}}));
      // Removing the cursor hands it over, which is how a body learns what was used once its
      // children have been placed.
      const auto taken = remove_cursor(ctx, BODY);
      ASSERT_TRUE(taken);
      const auto& s = std::get<Spread>(*taken);
      // The total is 10 + 4 + 20: one gap between the two placed children and none after the last.
      // The third child was declared but never placed, so it is not counted.
      EXPECT_EQ(s.total, 34.0F);
      EXPECT_EQ(s.placed, (std::vector<float>{10, 20}));
      EXPECT_EQ(s.count, 2U);

      // Later children alone need more than the region: no room, never negative; unbounded: infinite.
      insert_cursor(ctx, BODY, make_spread({{0, 0}, {100, 30}}, false, 4, {10, 80, 30}, false));
      // 100 - (80 + 4) - (30 + 4) would be -18, which is held at 0.
      EXPECT_EQ(flow_room(ui).width, 0.0F);
      // Inserting again under the same body id replaces the earlier cursor, so no removal is
      // needed in between.
      insert_cursor(ctx, BODY, make_spread({{0, 0}, {100, 30}}, false, 4, {10, 80, 30}, true));
      EXPECT_EQ(flow_room(ui).width, INF);

      // Right to left: the first child sits flush with the right edge; justified gaps widen.
      insert_cursor(ctx, BODY, make_spread({{0, 0}, {100, 30}}, true, 4, {10, 20}, false, std::pair{60.0F, 2}));
      EXPECT_EQ(cell_in(ui, 10, 12), (gui::Rect{{90, 0}, {100, 12}}));
      // The first cell's left edge is at 90. A gap of 44 puts the next right edge at 46, and a
      // width of 20 puts its left edge at 26.
      EXPECT_EQ(cell_in(ui, 20, 12), (gui::Rect{{26, 0}, {46, 12}}));  // spread gap 4 + 40
      remove_cursor(ctx, BODY);
    });
  });
}

TEST(ChildQueries, GridCursorCellsAndContentColumns) {
  using tovrin_behavior::grid::ColumnRule;
  using tovrin_behavior::grid::GridCursor;
  in_frame([](const gui::Context& ctx) {
    auto ui = page(ctx);
    with_facts(ctx, ui, [](Scoped& s) { facts::set_flow_body(s, BODY); }, [&] {
      // No columns: one column, not sized by content.
      insert_cursor(ctx, BODY, GridCursor::make({{0, 0}, {100, 50}}, false, {}, {}, 4, 2));
      EXPECT_EQ(grid_cell(ui), (GridCell{BODY, 0, false}));

      // The first column takes its width from its content and the second is fixed at 30, so the
      // two answer differently when asked whether content sizes them.
      const std::vector<ColumnRule> rules{{ColumnRule::AUTO, 0}, {ColumnRule::FIXED, 30}};
      insert_cursor(ctx, BODY, GridCursor::make({{0, 0}, {100, 50}}, false, rules, {}, 4, 2));
      EXPECT_EQ(grid_cell(ui), (GridCell{BODY, 0, true}));
      EXPECT_TRUE(in_grid_content_column(ui));
      EXPECT_EQ(flow_fill_room(ui).width, 0.0F);  // a filler never widens a content column
      // The cell is kept because the next column is positioned from its right edge, and the test
      // does not fix that edge to a number.
      const auto first = cell_in(ui, 25, 10);
      ASSERT_TRUE(first);
      EXPECT_EQ(grid_cell(ui), (GridCell{BODY, 1, false}));
      EXPECT_EQ(flow_region(ui).min.x, first->max.x + 4);
      // This fills the last column, so the cursor wraps to the first column of the next row.
      cell_in(ui, 30, 10);
      // The 25 comes from the cell placed in the first row; before any cell was placed the same
      // question gave 0.
      EXPECT_EQ(flow_fill_room(ui).width, 25.0F);  // the column's width so far
      remove_cursor(ctx, BODY);
    });
  });
}

TEST(ChildQueries, ViewRoomIsNeverNegative) {
  in_frame([](const gui::Context& ctx) {
    // The page starts at 300 so that the content's distance from the view's origin matters to the
    // answer.
    auto ui = page(ctx, {{0, 300}, {200, 400}});
    for (const float origin : {100.0F, -400.0F}) {
      with_facts(ctx, ui, [&](Scoped& s) {
        facts::set_scrolls(s, Axis::Vertical, true);
        // The last pair marks which axes the view fills, here only down, so only the vertical
        // question gets an answer.
        facts::set_view(s, facts::View{0, 0, 200, 250, 0, origin, 200, false, {false, true}});
      }, [&] {
        const auto room = view_room(ui, Axis::Vertical);
        ASSERT_TRUE(room);
        // With the origin at -400 the content starts 700 below it, past the view's 250, and the
        // negative remainder is held at 0.
        EXPECT_EQ(*room, origin > 0 ? 50.0F : 0.0F);  // 250 - (300 - 100); content runs past the end
        EXPECT_EQ(view_room(ui, Axis::Horizontal), std::nullopt);  // not filled across
      });
    }
  });
}

TEST(ChildQueries, FillSizeInMeasuringAndShowingPasses) {
  in_frame([](const gui::Context& ctx) {
    auto ui = page(ctx);
    const gui::Id key = gui::Id::make("fill key");
    const auto fill_facts = [&](std::optional<float> share) {
      // The closure captures by value because it is run after fill_facts has returned, when the
      // share parameter no longer exists.
      return [=](Scoped& s) {
        facts::set_fill(s, key, Axis::Horizontal);
        facts::set_fill_share(s, share);
      };
    };
    with_facts(ctx, ui, fill_facts(std::nullopt), [&] {
      // A child that does not ask to fill keeps its own 12, even though 80 is free.
      EXPECT_EQ(fill_size(ui, CHILD, Axis::Horizontal, false, 12, 80), 12.0F);
      // Unbounded room cannot be filled, so the child falls back to its own size instead of
      // becoming infinite.
      EXPECT_EQ(fill_size(ui, CHILD, Axis::Horizontal, true, 12, INF), 12.0F);
      EXPECT_EQ(fill_size(ui, CHILD, Axis::Horizontal, true, 12, 80), 80.0F);  // takes the room
      EXPECT_EQ(fill_size(ui, CHILD, Axis::Vertical, true, 12, 80), 80.0F);   // parent does not fill down
      // The count must be open before the measuring block, since it is what the filling children
      // below register with.
      open_fill_count(ctx, key);
      runtime::measure::measuring(ctx, [&] {
        EXPECT_TRUE(counting_fills(ui, Axis::Horizontal));
        // While fills are being counted, a filling child answers 0 so that it takes no room from
        // its siblings before the shares are known.
        EXPECT_EQ(fill_size(ui, CHILD, Axis::Horizontal, true, 12, 80), 0.0F);
        EXPECT_TRUE(std::holds_alternative<MainFill::Counted>(main_fill(ui, CHILD, Axis::Horizontal).value));
      });
      // The count comes from the one fill_size call and the one main_fill call in the block.
      // Asking counting_fills does not add to it.
      EXPECT_EQ(close_fill_count(ctx, key), 2U);
    });
    with_facts(ctx, ui, fill_facts(30.0F), [&] {
      EXPECT_FALSE(counting_fills(ui, Axis::Horizontal));
      // A share that has already been worked out wins over the free 80, so several filling
      // children can divide the room.
      EXPECT_EQ(fill_size(ui, CHILD, Axis::Horizontal, true, 12, 80), 30.0F);
    });
    // A row line's height is a floor down, fills or not.
    with_facts(ctx, ui, [&](Scoped& s) {
      facts::set_axis_flag(s, Axis::Vertical, true);
      facts::set_row_line(s, facts::make_row_line(5.0F, 24.0F, BODY, false, true));
    }, [&] {
      EXPECT_EQ(fill_size(ui, CHILD, Axis::Vertical, false, 12, 80), 24.0F);
      // The line's 24 only raises smaller children, so one that is already 30 high keeps its
      // height.
      EXPECT_EQ(fill_size(ui, CHILD, Axis::Vertical, false, 30, 80), 30.0F);
    });
  });
}

}  // namespace
}  // namespace queries_test
}  // namespace tovrin_ui_contract::layout::body
