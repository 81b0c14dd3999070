// A frame of a scrolled body of 10,000 rows (how many rows and passes it lays out), and `read` with
// `settle` of 200 idle bodies, with the heap allocations those two make (none once settled).

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/wheel.hpp"

namespace body_scroll_bench {

namespace body = tovrin_ui_contract::contract::body;
namespace container = tovrin_ui_contract::contract::container;
namespace runtime = tovrin_ui_contract::runtime;
namespace layout = tovrin_ui_contract::layout;

constexpr gui::Rect VIEW{{0, 0}, {400, 600}};
constexpr float ROW = 20.0F;
constexpr std::size_t ROWS = 10000;

// A column with no gap puts row i at exactly i * ROW, which the arithmetic in Rows depends on.
container::ContainerProps scrolled() {
  container::ContainerProps p;
  p.with_layout(layout::body::BodyLayout{layout::body::BodyLayout::Column{}});
  p.with_spacing(container::GAP_NONE);
  p.with_scroll(container::Scroll{});
  return p;
}

// Rows in view are laid out and painted; the rest are spaced over.
struct Rows {
  // Adds up over passes and frames; the benchmark resets it after its warm-up.
  std::size_t laid_out = 0;
  void operator()(gui::Ui& ui) {
    // The view is turned into the body's own coordinates by taking off its origin. With no view
    // known, the range is the full 200,000 points and all the rows are laid out.
    const auto view = layout::facts::view(*runtime::env::Env::of(ui));
    const float top = view ? view->min_y - view->origin_y : 0.0F;
    const float bottom = view ? view->max_y - view->origin_y : static_cast<float>(ROWS) * ROW;
    // Clamped while still a float, since converting a negative value to an unsigned type is
    // undefined.
    const auto at = [](float y) { return static_cast<std::size_t>(std::clamp(std::floor(y / ROW), 0.0F, float{ROWS})); };
    const std::size_t first = at(top);
    // One past the row at the bottom edge, so a partly shown row counts: a view from 50 to 650
    // gives rows 2 to 32, 31 in all. The outer max keeps `last - first` from wrapping below zero.
    const std::size_t last = std::max(first, std::min(ROWS, at(bottom) + 1));
    const float width = ui.available_width();
    // This space, the rows and the space after them always add up to ROWS * ROW, so the content
    // height, and with it the scroll range, does not depend on what is in view.
    if (first > 0) ui.allocate_space({width, static_cast<float>(first) * ROW});
    for (std::size_t i = first; i < last; ++i) {
      const auto [rect, response] = ui.allocate_exact_size({width, ROW}, gui::Sense::hover());
      ui.painter().rect_filled(rect, gui::CornerRadius{}, gui::Color32{236, 240, 246, 255});
    }
    laid_out += last - first;
    if (last < ROWS) ui.allocate_space({width, static_cast<float>(ROWS - last) * ROW});
  }
};

// Takes one body through a whole pass: read, run, settle, record, write back. The hooks are made
// anew each time, so what must last until the next pass has to go through the memory stage.
void run_body(const gui::Context& ctx, const container::ContainerProps& props, Rows& rows, gui::Id id) {
  auto hooks = body::BodyHooks::of(rows, props);
  runtime::memory::MemoryStage stage(ctx, id, id, false);
  gui::UiBuilder b;
  b.max_rect = VIEW;
  gui::Ui page(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("bench page")}, gui::Id::make("bench page"), b);
  const runtime::env::Env env = runtime::env::Env::of(page);
  hooks->read({&ctx, id, &stage, &env});
  body::BodyRun in;
  in.rect = VIEW;
  in.id = id;
  in.layout = &props.layout;
  in.scope = &env;
  in.scroll = props.scroll;
  layout::body::RunCallback children(rows);
  body::BarsOut bars;
  hooks->run_body(in, page, VIEW, children, bars, [](gui::Ui&) {});
  // Copied from the scroll state after the run and before settle, so settle meets the view of this
  // pass.
  hooks->body_view = {hooks->scroll.view_known, hooks->scroll.view};
  body::StepCx cx;
  cx.ctx = &ctx;
  cx.id = id;
  cx.stage = &stage;
  hooks->settle({&cx, &env, nullptr, nullptr});
  hooks->record(stage, ctx, id);
  // Registers the body for the wheel over the whole of VIEW, so the benchmark's wheel events have
  // a taker under the pointer.
  runtime::wheel::Taker taker;
  taker.owner = id;
  taker.rect = {{VIEW.min.x, VIEW.min.y}, {VIEW.max.x, VIEW.max.y}};
  taker.vertical = true;
  taker.scrolls = true;
  runtime::wheel::register_taker(ctx, taker);
  // Uses up the stage, so it has to come after settle and record, which still work on it.
  std::move(stage).write_back();
}

// One frame per iteration, the wheel turned in every other one.
void BM_ScrolledFrame(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  const container::ContainerProps props = scrolled();
  const gui::Id id = gui::Id::make("bench body");
  Rows rows;
  int passes = 0;
  const auto frame = [&](std::vector<gui::Event> events) {
    h.advance(0.016);
    h.frame([&](const gui::Context& ctx) {
      ++passes;
      run_body(ctx, props, rows, id);
    }, std::move(events));
  };
  // Three frames without input let the body settle; the counters are then reset so that these
  // frames are left out.
  for (int i = 0; i < 3; ++i) frame({});
  rows.laid_out = 0;
  passes = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    std::vector<gui::Event> events;
    // The pointer is moved to the middle of VIEW ahead of the wheel event, so the turn falls on
    // the body. It is 40 points, the height of two rows.
    if (frames % 2 == 0) events = {gui::event::PointerMoved{{200, 300}}, gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0, -40}}};
    frame(std::move(events));
    ++frames;
  }
  // An average per frame and not per pass: if a frame takes two passes, the rows of both are in
  // it.
  state.counters["rows_per_frame"] = static_cast<double>(rows.laid_out) / static_cast<double>(std::max<std::int64_t>(frames, 1));
  state.counters["passes_per_frame"] = static_cast<double>(passes) / static_cast<double>(std::max<std::int64_t>(frames, 1));
}
BENCHMARK(BM_ScrolledFrame)->Unit(benchmark::kMicrosecond);

// `read` and `settle` of 200 settled bodies in one pass; only their allocations are counted.
void BM_ReadSettleIdle(benchmark::State& state) {
  constexpr int BODIES = 200;
  tovrin_ui_testing::Harness h;
  const container::ContainerProps props = scrolled();
  std::vector<std::unique_ptr<body::BodyHooks>> hooks;
  Rows rows;
  // Unlike in run_body, the hooks live across passes, so creating them is neither timed nor
  // counted.
  for (int i = 0; i < BODIES; ++i) hooks.push_back(body::BodyHooks::of(rows, props));
  std::vector<gui::Id> ids;
  for (int i = 0; i < BODIES; ++i) ids.push_back(gui::Id::make("idle body").with(i));
  long allocs = 0;
  std::int64_t rounds = 0;
  const auto pass = [&](bool count) {
    h.frame([&](const gui::Context& ctx) {
      const runtime::env::Env env = runtime::env::Env::of_root(ctx);
      for (int i = 0; i < BODIES; ++i) {
        runtime::memory::MemoryStage stage(ctx, ids[i], ids[i], false);
        body::StepCx cx;
        cx.ctx = &ctx;
        cx.id = ids[i];
        cx.stage = &stage;
        // Read after the stage is built and compared before it is written back, so the stage's own
        // allocations stay out of the count, though their time is measured.
        const long before = tovrin_test_support::allocations::count();
        hooks[i]->read({&ctx, ids[i], &stage, &env});
        hooks[i]->settle({&cx, &env, nullptr, nullptr});
        if (count) allocs += tovrin_test_support::allocations::count() - before;
        std::move(stage).write_back();
      }
    });
  };
  // Uncounted rounds first, so that anything allocated on first use is already in place.
  for (int i = 0; i < 3; ++i) pass(false);
  for (auto _ : state) {
    pass(true);
    ++rounds;
  }
  // The sum for all 200 bodies in one iteration: one allocation per body would show as 200.
  state.counters["allocs_per_iter"] = static_cast<double>(allocs) / static_cast<double>(std::max<std::int64_t>(rounds, 1));
}
BENCHMARK(BM_ReadSettleIdle)->Unit(benchmark::kMicrosecond);

}  // namespace body_scroll_bench
