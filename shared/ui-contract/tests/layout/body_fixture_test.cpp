// A headless test container that drives a real grid cursor and a spread cursor the way a body run
// does: children are placed through their cells, snapped to the 1/32-point grid and aligned in
// them; side labels line up with the kept first line of their field.

#include <gtest/gtest.h>

#include <vector>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "layout/label.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::layout::body {
namespace body_fixture_test {
namespace {

using runtime::env::Env;
using runtime::env::Restore;
using tovrin_behavior::grid::ColumnRule;
using tovrin_behavior::grid::GridCursor;
const gui::Id BODY = gui::Id::make("fixture body");

gui::Ui page(const gui::Context& ctx) {
  gui::UiBuilder b;
  b.kind(gui::UiKind::CentralPanel);
  b.rect({{0, 0}, {300, 200}});
  return gui::Ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("fixture")}, gui::Id::make("fixture"), b);
}

// The body's run: its cursor registered, its facts installed for the children, the children placed.
std::vector<gui::Rect> run_body(const gui::Context& ctx, gui::Ui& ui, Cursor cursor, bool cell_top,
                                const std::vector<gui::Vec2>& children) {
  insert_cursor(ctx, BODY, std::move(cursor));
  Env env = Env::from_root(ctx, {}, nullptr, 1.0F);
  facts::set_flow_body(env.local_mut(), BODY);
  facts::set_cell_top(env.local_mut(), cell_top);
  std::vector<gui::Rect> out;
  {
    Restore guard(ctx, Env::install_for(ui, env));
    for (const auto& c : children) out.push_back(place_in_cell(ui, {}, c.x, c.y));
  }
  remove_cursor(ctx, BODY);
  return out;
}

TEST(BodyFixture, GridCellsCentreOrTopAlignTheirChildren) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& ctx) {
    const std::vector<ColumnRule> rules{{ColumnRule::FIXED, 40}, {ColumnRule::FIXED, 50}};
    const tovrin_behavior::grid::GridMeasure kept{{}, {10, 10}, {}};
    for (const bool top_aligned : {false, true}) {
      auto ui = page(ctx);
      const auto rects = run_body(ctx, ui, GridCursor::make({{0, 0}, {300, 200}}, false, rules, kept, 4, 2), top_aligned,
                                  {{30, 6}, {30, 6}, {30, 6}, {30, 6}});
      const float top = top_aligned ? 0.0F : 2.0F;  // 4 points of slack in a 10-point row
      EXPECT_EQ(rects, (std::vector<gui::Rect>{{{0, top}, {40, top + 6}},
                                               {{44, top}, {94, top + 6}},
                                               {{0, 12 + top}, {40, 18 + top}},
                                               {{44, 12 + top}, {94, 18 + top}}}));
      EXPECT_GE(ui.min_rect().max.y, 22.0F);  // the placer moved past every cell
    }
  });
}

TEST(BodyFixture, SpreadCellsSnapToThirtySeconds) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& ctx) {
    auto ui = page(ctx);
    const auto rects =
        run_body(ctx, ui, make_spread({{10.016F, 0}, {110, 30}}, false, 4, {20, 20}, false), true, {{20, 12}, {20, 12}});
    EXPECT_EQ(rects[0].min.x, 10.03125F);
    EXPECT_EQ(rects[1].min.x, 34.03125F);  // 10.016 + 20 + 4, snapped
  });
}

TEST(BodyFixture, SideLabelsMeetTheFieldsKeptFirstLine) {
  tovrin_ui_testing::Harness h;
  const gui::Id with_baseline = gui::Id::make("field a");
  const gui::Id with_middle = gui::Id::make("field b");
  const gui::Id without = gui::Id::make("field c");
  std::vector<float> tops;
  const auto frame = [&](const gui::Context& ctx) {
    namespace scope = runtime::access::scope;
    runtime::layout_memory::record(ctx, scope::baseline_key(with_baseline), {0, 14});
    runtime::layout_memory::record(ctx, scope::middle_key(with_middle), {0, 10});
    auto ui = page(ctx);
    const tovrin_behavior::label_column::LabelColumn column{100, 0, 8};
    tops.clear();
    for (const gui::Id id : {with_baseline, with_middle, without}) {
      const auto placed = label::place_label(ui, id, column, {{0, 0}, {300, 40}}, 50, 16, 12);
      tops.push_back(placed.label.min.y);
      EXPECT_EQ(placed.field.min.x, 108.0F);
    }
  };
  h.frame(frame);
  h.frame(frame);
  // Baseline 14 against the label's 12; middle 10 against half the label's 16; nothing kept: the top.
  EXPECT_EQ(tops, (std::vector<float>{2, 2, 0}));
}

}  // namespace
}  // namespace body_fixture_test
}  // namespace tovrin_ui_contract::layout::body
