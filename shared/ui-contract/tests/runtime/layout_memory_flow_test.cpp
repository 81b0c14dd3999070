// Headless frames of two test containers that measure three leaves each through layout memory:
// measured once, then served; a leaf that grows by more than half a physical pixel makes its
// container's kept measure stale and asks one discard; the rerun that layout memory alone asked may
// serve the other container, a rerun after an edit may not; then the frames settle.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <gui/context.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::layout_memory {
namespace layout_memory_flow_test {
namespace {

struct TestLeaf {
  gui::Id id;
  gui::Vec2 size;
};

struct Box {
  gui::Id id;
  std::vector<TestLeaf> leaves;
  int measures = 0;  // leaf measures, counted
  gui::Vec2 found{};
};

// A container's measure step and full run as the run steps order them.
void show(const gui::Context& ctx, Box& box) {
  measure::measuring(ctx, [&] {
    if (kept_serves(ctx, box.id, std::string("column"))) return;
    begin_measure(ctx, box.id);
    gui::Vec2 total{};
    for (const auto& leaf : box.leaves) {
      box.measures += 1;
      emit(ctx, leaf.id, Measured{leaf.size, leaf.size});
      total = {std::max(total.x, leaf.size.x), total.y + leaf.size.y};
    }
    emit(ctx, box.id, Measured{total, total});
    end_measure(ctx, box.id, std::string("column"));
  });
  if (const auto m = measured(ctx, box.id)) box.found = m->pair_a;
  const auto facts = frame::facts(ctx);
  open_content(ctx, box.id, facts.pass, false);
  for (const auto& leaf : box.leaves) backstop(ctx, leaf.id, leaf.size);
  close_content(ctx, tolerance(ctx), facts.frame);
}

Box make_box(const char* name) {
  const gui::Id id = gui::Id::make(name);
  return Box{id, {{id.with("1"), {40, 10}}, {id.with("2"), {30, 10}}, {id.with("3"), {20, 10}}}};
}

std::size_t count_containing(const std::vector<std::string>& lines, const std::string& part) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

TEST(LayoutMemoryFlow, KeptMeasuresServeUntilALeafChangesThenOneLayoutRerunSettlesThem) {
  tovrin_ui_testing::Harness h;
  Box a = make_box("a");
  Box b = make_box("b");
  int passes = 0;
  bool ask_edit = false;
  auto frame = [&] {
    passes = 0;
    h.frame([&](const gui::Context& ctx) {
      passes += 1;
      if (ask_edit && ctx.current_pass_index() == 0) toolkit::sizing::request_discard(ctx, toolkit::sizing::Rerun::Edit{});
      show(ctx, a);
      show(ctx, b);
    });
    h.advance(0.1);
  };
  const auto rerun_logs = [&] { return h.logs("tovrin_ui::rerun"); };

  frame();  // 1: measured
  EXPECT_EQ(a.measures, 3);
  EXPECT_EQ(b.measures, 3);
  EXPECT_EQ(a.found, (gui::Vec2{40, 30}));
  EXPECT_EQ(passes, 1);

  frame();  // 2: served
  EXPECT_EQ(a.measures, 3);
  EXPECT_EQ(b.measures, 3);
  EXPECT_EQ(a.found, (gui::Vec2{40, 30}));
  EXPECT_EQ(passes, 1);

  // 3: within half a pixel nothing happens; beyond it the kept measure is stale.
  a.leaves[1].size.y += 0.5F;
  frame();
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(a.measures, 3);
  const auto before = rerun_logs();
  a.leaves[1].size.y += 0.6F;
  frame();
  auto after = rerun_logs();
  after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before.size()));
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(count_containing(after, fmt::format("a kept transcript changed at {:#018x}", a.leaves[1].id.value())), 1U);
  EXPECT_EQ(count_containing(after, "asks for a rerun: Layout"), 1U);
  EXPECT_EQ(a.measures, 6);  // the rerun measured a afresh
  EXPECT_EQ(b.measures, 3);  // and served b: layout memory alone asked for it
  EXPECT_FLOAT_EQ(a.found.y, 31.1F);

  // 4: stable. a is measured once more (its measure changed in the frame before), nothing is asked.
  const auto settled = rerun_logs().size();
  frame();
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(rerun_logs().size(), settled);
  EXPECT_EQ(a.measures, 9);
  EXPECT_EQ(b.measures, 3);

  frame();  // 5: both served again
  EXPECT_EQ(a.measures, 9);
  EXPECT_EQ(b.measures, 3);

  // 6: a rerun after an edit measures everything afresh.
  ask_edit = true;
  frame();
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(a.measures, 12);
  EXPECT_EQ(b.measures, 6);
}

}  // namespace
}  // namespace layout_memory_flow_test
}  // namespace tovrin_ui_contract::runtime::layout_memory
