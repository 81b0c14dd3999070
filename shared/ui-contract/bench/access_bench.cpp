// Accessibility reports of a font-card grid: 2,000 cards, each a list item with its position in the
// set, reported, written and put in reading order in one pass. Each reports its heap allocations
// per pass, and apart the toolkit's own (its parent registrations and the end of its pass): with
// accessibility off only the runtime's bookkeeping runs; with it on, the tree update is built too.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>

#include <string>
#include <vector>

#include "tovrin_ui_contract/runtime/access/emit.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace ra = rt::access;

constexpr int CARDS = 2000;

struct Grid {
  gui::Context ctx;
  std::uint64_t pass = 0;
  const gui::Id grid = gui::Id::make("font cards");
  std::vector<gui::Id> ids;
  std::vector<std::string> names;
  ra::emit::ReportRequest request;
  long toolkit_allocs = 0;  // the toolkit's own: parent registrations and the pass's end

  explicit Grid(bool accessible) {
    rt::toolkit::access::set_enabled(ctx, accessible);
    for (int i = 0; i < CARDS; ++i) {
      ids.push_back(grid.with(static_cast<std::uint64_t>(i)));
      names.push_back("Family " + std::to_string(i));
    }
    request.component = "FontCard";
    request.role = ra::Role::ListItem;
    request.focusable = true;
    request.clickable = true;
    request.access.set_position = ra::SetPosition{.size = CARDS};
  }

  void run_pass() {
    gui::RawInput in;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {1000, 1000});
    ctx.begin_pass(std::move(in));
    pass += 1;
    rt::frame::push_running({ctx, gui::ViewportId::ROOT, pass, pass, 0.0, 0.0});
    rt::pass_state::hold(ctx);
    // Cards are reported last row first, so ordering has work to do.
    for (int i = CARDS - 1; i >= 0; --i) {
      const long before = tovrin_test_support::allocations::count();
      ctx.register_access_parent(ids[static_cast<std::size_t>(i)], grid);
      toolkit_allocs += tovrin_test_support::allocations::count() - before;
      request.node = ids[static_cast<std::size_t>(i)];
      request.text = names[static_cast<std::size_t>(i)];
      request.access.set_position->index = static_cast<std::size_t>(i);
      request.bounds = gui::Rect::from_min_size({float(i % 40) * 24.0F, float(i / 40) * 24.0F}, {20, 20});
      ra::emit::report(ctx, request);
    }
    ra::emit::ReportRequest whole;
    whole.node = grid;
    whole.role = ra::Role::Grid;
    whole.component = "FontGrid";
    whole.access.row_count = CARDS / 40;
    whole.access.column_count = 40;
    whole.text = "Fonts";
    ra::emit::report(ctx, whole);
    rt::toolkit::access::order_children(ctx);
    rt::frame::pop_running(ctx);
    rt::pass_state::release(ctx);
    const long before = tovrin_test_support::allocations::count();
    benchmark::DoNotOptimize(ctx.end_pass());
    toolkit_allocs += tovrin_test_support::allocations::count() - before;
  }
};

void run(benchmark::State& state, bool accessible) {
  Grid g(accessible);
  for (int warm = 0; warm < 3; ++warm) g.run_pass();
  long counted = 0;
  g.toolkit_allocs = 0;
  for (auto _ : state) {
    const long before = tovrin_test_support::allocations::count();
    g.run_pass();
    counted += tovrin_test_support::allocations::count() - before;
  }
  state.counters["allocs_per_pass"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
  state.counters["toolkit_allocs_per_pass"] =
      benchmark::Counter(static_cast<double>(g.toolkit_allocs), benchmark::Counter::kAvgIterations);
  state.counters["nodes"] = CARDS + 1;
}

void BM_CardGridBookkeeping(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_CardGridBookkeeping)->Unit(benchmark::kMillisecond);

void BM_CardGridTree(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_CardGridTree)->Unit(benchmark::kMillisecond);

}  // namespace
