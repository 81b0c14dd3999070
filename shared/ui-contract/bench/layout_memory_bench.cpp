// Layout memory: serving a kept measure of a 3-level tree of 1,000 rows against recording the same
// tree afresh (serving must be several times cheaper, and allocate nothing once warm), emitting
// values with input digests and recording placed values, and the lazy store's maintenance over
// 10,000 rows. Each reports its heap allocations per iteration.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>

#include <cstdint>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/lasting_facts.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace lm = rt::layout_memory;

using Allocs = tovrin_test_support::allocations::PerIteration;

// One pass of the root viewport, as the frame loop's begin and end make it.
class Pass {
 public:
  explicit Pass(const gui::Context& ctx) : ctx_(ctx) { rt::pass_state::hold(ctx); }
  ~Pass() { rt::pass_state::release(ctx_); }
  void begin(std::uint64_t frame) {
    frame_ = frame;
    rt::frame::push_running({ctx_, gui::ViewportId::ROOT, frame, frame, 0.0, 0.0});
  }
  void end() {
    lm::close_pass(ctx_);
    rt::frame::pop_running(ctx_);
  }

 private:
  const gui::Context& ctx_;
  std::uint64_t frame_ = 0;
};

const gui::Id ROOT = gui::Id::make("root");

// Root, 10 sections, 10 blocks each, 10 rows each.
void measure_tree(const gui::Context& ctx) {
  lm::begin_measure(ctx, ROOT);
  for (std::uint64_t s = 0; s < 10; ++s) {
    const gui::Id section = ROOT.with(s);
    lm::begin_measure(ctx, section);
    for (std::uint64_t b = 0; b < 10; ++b) {
      const gui::Id block = section.with(b);
      lm::begin_measure(ctx, block);
      for (std::uint64_t r = 0; r < 10; ++r) lm::emit(ctx, block.with(r), lm::Measured{{100, 20}, {100, 20}});
      lm::emit(ctx, block, lm::Measured{{100, 200}, {100, 200}});
      lm::end_measure(ctx, block, 0);
    }
    lm::emit(ctx, section, lm::Measured{{100, 2000}, {100, 2000}});
    lm::end_measure(ctx, section, 0);
  }
  lm::emit(ctx, ROOT, lm::Measured{{100, 20000}, {100, 20000}});
  lm::end_measure(ctx, ROOT, 0);
}

void BM_KeptServes(benchmark::State& state) {
  gui::Context ctx;
  Pass pass(ctx);
  std::uint64_t frame = 1;
  pass.begin(frame);
  rt::measure::measuring(ctx, [&] { measure_tree(ctx); });
  pass.end();
  // Warm: the maps reach their size.
  for (int i = 0; i < 3; ++i) {
    pass.begin(++frame);
    rt::measure::measuring(ctx, [&] { benchmark::DoNotOptimize(lm::kept_serves(ctx, ROOT, 0)); });
    pass.end();
  }
  Allocs allocs(state);
  for (auto _ : state) {
    pass.begin(++frame);
    bool served = false;
    rt::measure::measuring(ctx, [&] { served = lm::kept_serves(ctx, ROOT, 0); });
    if (!served) state.SkipWithError("the kept measure was not served");
    pass.end();
  }
}
BENCHMARK(BM_KeptServes);

void BM_MeasureAfresh(benchmark::State& state) {
  gui::Context ctx;
  Pass pass(ctx);
  std::uint64_t frame = 1;
  Allocs allocs(state);
  for (auto _ : state) {
    pass.begin(++frame);
    rt::measure::measuring(ctx, [&] { measure_tree(ctx); });
    pass.end();
  }
}
BENCHMARK(BM_MeasureAfresh);

// 1,000 values emitted inside a measure that read 4 inputs, then placed and recorded.
void BM_EmitAndRecord(benchmark::State& state) {
  gui::Context ctx;
  Pass pass(ctx);
  std::uint64_t frame = 1;
  Allocs allocs(state);
  for (auto _ : state) {
    pass.begin(++frame);
    rt::measure::measuring(ctx, [&] {
      lm::begin_measure(ctx, ROOT);
      for (std::uint64_t i = 0; i < 4; ++i) lm::read_input(ctx, ROOT.with(i), 0, static_cast<float>(i));
      for (std::uint64_t i = 0; i < 1000; ++i) lm::emit(ctx, ROOT.with(i), lm::Measured{{10, 10}, {10, 10}});
      lm::end_measure(ctx, ROOT, 0);
    });
    for (std::uint64_t i = 0; i < 1000; ++i) {
      benchmark::DoNotOptimize(lm::read(ctx, ROOT.with(i)));
      lm::record(ctx, ROOT.with(i), {10, 10});
    }
    pass.end();
  }
}
BENCHMARK(BM_EmitAndRecord);

// A frame's first access runs the maintenance over 10,000 rows of 10 collections out of view.
void BM_LazyMaintenance(benchmark::State& state) {
  gui::Context ctx;
  Pass pass(ctx);
  std::uint64_t frame = 1;
  pass.begin(frame);
  for (std::uint64_t i = 0; i < 10000; ++i) rt::lazy::remember(ctx, false, ROOT.with(i % 10), ROOT.with(i), {1, 1});
  pass.end();
  Allocs allocs(state);
  for (auto _ : state) {
    pass.begin(++frame);
    benchmark::DoNotOptimize(rt::lazy::fit(ctx, gui::Id::make("shown list"), ROOT.with(1)));
    pass.end();
  }
}
BENCHMARK(BM_LazyMaintenance);

}  // namespace
