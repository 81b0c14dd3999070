// Body layout, child side: one measuring pass of a 200-row form whose labels share a column group,
// and of a 30-child toolbar that reports to its shrinking row and is decided. Each reports its heap
// allocations per iteration.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>

#include <cstdint>
#include <vector>

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace body = tovrin_ui_contract::layout::body;
namespace cg = tovrin_ui_contract::layout::column_group;
using Allocs = tovrin_test_support::allocations::PerIteration;

// Drives the layout calls directly inside a hand-made pass, without showing a widget. The guard
// holds the pass state and pushes a running pass when built, and its destructor closes layout
// memory, pops the pass and releases the hold, so one pass spans a whole benchmark. Each iteration
// is a separate measuring run that opens its group or row, reports to it and closes it again.
class Pass {
 public:
  explicit Pass(const gui::Context& ctx) : ctx_(ctx) {
    rt::pass_state::hold(ctx);
    rt::frame::push_running({ctx_, gui::ViewportId::ROOT, 1, 1, 0.0, 0.0});
  }
  ~Pass() {
    rt::layout_memory::close_pass(ctx_);
    rt::frame::pop_running(ctx_);
    rt::pass_state::release(ctx_);
  }

 private:
  // Kept by reference, so the context must be declared before the guard and be destroyed after it.
  const gui::Context& ctx_;
};

const gui::Id FORM = gui::Id::make("form");
const gui::Id BAR = gui::Id::make("toolbar");

void BM_FormLabelGroup(benchmark::State& state) {
  gui::Context ctx;
  Pass pass(ctx);
  const cg::ColumnKey labels = cg::ColumnKey::named("labels");
  Allocs allocs(state);
  for (auto _ : state) {
    rt::measure::measuring(ctx, [&] {
      auto group = cg::ColumnGroup::open_scope(ctx, cg::group_id(FORM), std::nullopt);
      float widest = 0.0F;
      // The rows ask for 60 to 99 and then start over, row 40 asking for 60 again. The result is
      // dereferenced unchecked, which relies on the group opened just above. The sum only keeps
      // the calls from being optimised away.
      for (int row = 0; row < 200; ++row) widest += *cg::ambient_width(ctx, labels, static_cast<float>(60 + row % 40));
      benchmark::DoNotOptimize(widest);
      benchmark::DoNotOptimize(cg::ColumnGroup::close_scope(std::move(group)));
    });
  }
}
BENCHMARK(BM_FormLabelGroup);

void BM_ShrinkingToolbar(benchmark::State& state) {
  gui::Context ctx;
  Pass pass(ctx);
  std::vector<gui::Id> children;
  for (std::uint64_t i = 0; i < 30; ++i) children.push_back(BAR.with(i));
  // Lives outside the loop, as clear() keeps the capacity and later iterations can refill it
  // without growing.
  std::vector<body::ShrinkInput> inputs;
  Allocs allocs(state);
  for (auto _ : state) {
    rt::measure::measuring(ctx, [&] {
      body::open_shrink(ctx, BAR);
      for (std::size_t i = 0; i < children.size(); ++i) {
        // Widths cycle through 40, 50, 60, 70 and 80, so 30 children come to 1,800. The floor
        // reported below is 0.6 of the width, 36 for a child of 60.
        const float natural = 40.0F + static_cast<float>(i % 5) * 10.0F;
        // Every third child has a priority: children 0, 3, 6 and 9 get 0, 3, 2 and 1, while the
        // others pass none.
        const auto priority = i % 3 == 0 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(i % 4)) : std::nullopt;
        body::report_shrink(ctx, BAR, children[i], std::pair{natural * 0.6F, 24.0F}, i % 4 == 0, priority, natural,
                            natural);
      }
      const auto reports = body::close_shrink(ctx, BAR);
      inputs.clear();
      for (const auto& r : *reports) inputs.push_back({r.natural, r.floor, r.least, r.yields, r.priority});
      // Thirty children have 29 gaps between them, which at 4 each make 116.
      benchmark::DoNotOptimize(body::shrink_or_drop(inputs, {29 * 4.0F, 4.0F, 900.0F, 1e30F, false, true}));
    });
  }
}
BENCHMARK(BM_ShrinkingToolbar);

}  // namespace

