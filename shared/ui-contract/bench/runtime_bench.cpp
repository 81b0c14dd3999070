// The runtime's hot paths: reaching a pass-state part (marked, held, parked), the current viewport
// with a service lookup as components do thousands of times a pass, a slot peek, the measuring
// depth that every paint and measure step asks, rerun requests with debug logging off, and widget
// memory: a component run's stage, the end-of-pass eviction and the start-of-run disposal. Each
// reports the heap allocations it makes per iteration: the marked and held paths must make none,
// and neither must a stage of slots that already exist.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>

#include <cstdint>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
using rt::measure::Measuring;

using Allocs = tovrin_test_support::allocations::PerIteration;

void begin(const gui::Context& ctx) {
  rt::frame::push_running({ctx, gui::ViewportId::ROOT, 1, 1, 0.0, 0.0});
  rt::pass_state::hold(ctx);
  // Make the part before timing.
  rt::pass_state::with<Measuring>(ctx, [](Measuring&) noexcept {});
}

void end(const gui::Context& ctx) {
  rt::frame::pop_running(ctx);
  rt::pass_state::release(ctx);
}

std::uint32_t depth(const gui::Context& ctx) {
  return rt::pass_state::with<Measuring>(ctx, [](Measuring& m) noexcept { return m.depth; });
}

void BM_WithMarked(benchmark::State& state) {
  gui::Context ctx;
  begin(ctx);
  rt::pass_state::with_component_tree(ctx, [&]() noexcept {
    Allocs allocs(state);
    for (auto _ : state) benchmark::DoNotOptimize(depth(ctx));
  });
  end(ctx);
}
BENCHMARK(BM_WithMarked);

void BM_WithHeld(benchmark::State& state) {
  gui::Context ctx;
  begin(ctx);
  {
    Allocs allocs(state);
    for (auto _ : state) benchmark::DoNotOptimize(depth(ctx));
  }
  end(ctx);
}
BENCHMARK(BM_WithHeld);

void BM_WithParked(benchmark::State& state) {
  gui::Context ctx;
  (void)depth(ctx);
  Allocs allocs(state);
  for (auto _ : state) benchmark::DoNotOptimize(depth(ctx));
}
BENCHMARK(BM_WithParked);

struct Config {
  int value = 3;
};

// 5,000 components each asking for the current viewport and a service in one pass.
void BM_CurrentViewportAndServicePerPass(benchmark::State& state) {
  gui::Context ctx;
  begin(ctx);
  (void)rt::toolkit::memory::Service<Config>::of(ctx);
  {
    Allocs allocs(state);
    for (auto _ : state) {
      for (int i = 0; i < 5000; ++i) {
        benchmark::DoNotOptimize(rt::toolkit::pass::current_viewport(ctx));
        benchmark::DoNotOptimize(rt::toolkit::memory::Service<Config>::of(ctx));
      }
    }
  }
  end(ctx);
}
BENCHMARK(BM_CurrentViewportAndServicePerPass)->Unit(benchmark::kMicrosecond);

struct Value32 {
  double a = 1, b = 2, c = 3, d = 4;
};
static_assert(sizeof(Value32) == 32);

void BM_PeekClone32(benchmark::State& state) {
  gui::Context ctx;
  const auto id = gui::Id::make("slot");
  rt::toolkit::memory::put(ctx, id, Value32{});
  Allocs allocs(state);
  for (auto _ : state) benchmark::DoNotOptimize(rt::toolkit::memory::peek_clone<Value32>(ctx, id));
}
BENCHMARK(BM_PeekClone32);

// The measuring depth as a component's paint and measure steps ask it: inside a component tree.
template <class Ask>
void in_component_tree(benchmark::State& state, Ask ask) {
  gui::Context ctx;
  begin(ctx);
  rt::pass_state::with_component_tree(ctx, [&]() noexcept {
    Allocs allocs(state);
    for (auto _ : state) benchmark::DoNotOptimize(ask(ctx));
  });
  end(ctx);
}

void BM_MeasureDepth(benchmark::State& state) { in_component_tree(state, rt::measure::depth); }
BENCHMARK(BM_MeasureDepth);

void BM_MeasureEffect(benchmark::State& state) { in_component_tree(state, rt::measure::effect); }
BENCHMARK(BM_MeasureEffect);

// Opening and closing a measuring run around a measure.
void BM_MeasuringRun(benchmark::State& state) {
  in_component_tree(state, [](const gui::Context& ctx) {
    return rt::measure::measuring(ctx, [&] { return rt::measure::depth(ctx); });
  });
}
BENCHMARK(BM_MeasuringRun);

// Rerun requests with debug logging off (the default sink keeps Info and above), 64 per pass as a
// busy pass might ask; only the requests are timed and counted.
void BM_RequestDiscard(benchmark::State& state) {
  using rt::toolkit::sizing::Rerun;
  constexpr int PER_PASS = 64;
  gui::Context ctx;
  ctx.begin_pass({});
  long allocs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    (void)ctx.end_pass();
    ctx.begin_pass({});
    state.ResumeTiming();
    const long before = tovrin_test_support::allocations::count();
    for (int i = 0; i < PER_PASS; ++i) {
      rt::toolkit::sizing::request_discard(ctx, (i & 1) != 0 ? Rerun(Rerun::Layout{}) : Rerun(Rerun::App{"bench"}));
    }
    allocs += tovrin_test_support::allocations::count() - before;
  }
  (void)ctx.end_pass();
  state.SetItemsProcessed(state.iterations() * PER_PASS);
  state.counters["allocs_per_request"] = benchmark::Counter(static_cast<double>(allocs) / PER_PASS, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RequestDiscard);

// One component run over N slots that exist already: the stage is made, every slot is moved out,
// changed and moved back under one lock, and the component's `Seen` is renewed.
void BM_StageRun(benchmark::State& state) {
  namespace mem = rt::memory;
  gui::Context ctx;
  begin(ctx);
  const gui::Id widget = gui::Id::make("widget");
  std::vector<gui::Id> ids;
  for (std::int64_t i = 0; i < state.range(0); ++i) ids.push_back(widget.with(static_cast<std::uint64_t>(i)));
  auto run = [&] {
    mem::MemoryStage stage(ctx, widget, widget, false);
    for (const gui::Id id : ids) ++stage.slot<mem::TRANSIENT, int>(id);
    std::move(stage).write_back();
  };
  rt::pass_state::with_component_tree(ctx, [&]() noexcept {
    run();  // the first run registers the slots
    Allocs allocs(state);
    for (auto _ : state) run();
  });
  end(ctx);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StageRun)->Arg(1)->Arg(8)->Arg(32);

// The end-of-pass eviction over 10,000 owners of 5 slots each (kinds 0, 1, 2, 2, 3), with none or a
// tenth of them due; the due owners and their values are put back, untimed and uncounted, after
// each pass.
void BM_Evict(benchmark::State& state) {
  namespace mem = rt::memory;
  constexpr std::uint64_t OWNERS = 10'000;
  constexpr mem::SlotKind KINDS[] = {mem::TRANSIENT, mem::PRESS, mem::KEPT, mem::KEPT, mem::REMEMBERED};
  const std::uint64_t due_every = static_cast<std::uint64_t>(state.range(0));  // 0: none due
  gui::Context ctx;
  rt::frame::push_running({ctx, gui::ViewportId::ROOT, 100, 100, 10.0, 0.0});
  auto owner_of = [](std::uint64_t i) { return gui::Id::make(i); };
  auto slot_of = [](gui::Id owner, std::uint64_t k) { return owner.with(k); };
  auto is_due = [&](std::uint64_t i) { return due_every != 0 && i % due_every == 0; };
  auto fill = [&](bool only_due) {
    rt::pass_state::with<mem::Registry>(ctx, [&](mem::Registry& r) noexcept {
      for (std::uint64_t i = 0; i < OWNERS; ++i) {
        if (only_due && !is_due(i)) continue;
        const gui::Id owner = owner_of(i);
        r.owners[owner] = is_due(i) ? mem::OwnerRecord{std::nullopt, gui::ViewportId::ROOT, 90, 1.0}
                                    : mem::OwnerRecord{99, gui::ViewportId::ROOT, 100, 10.0};
        for (std::uint64_t k = 0; k < 5; ++k) {
          r.slots[mem::SlotKey{slot_of(owner, k), KINDS[k], rt::type_id::of<int>()}] =
              mem::SlotRecord{owner, &mem::remove_slot<mem::TRANSIENT, int>};
        }
      }
    });
    ctx.write([&](gui::ContextState& s) {
      for (std::uint64_t i = 0; i < OWNERS; ++i) {
        if (only_due && !is_due(i)) continue;
        for (std::uint64_t k = 0; k < 2; ++k) {
          (void)s.memory.data.put(rt::toolkit::memory::key_of<mem::Wrapped<mem::TRANSIENT, int>>(slot_of(owner_of(i), k)),
                                  gui::Boxed::temp(mem::Wrapped<mem::TRANSIENT, int>{1}));
        }
      }
    });
  };
  fill(false);
  long allocs = 0;
  for (auto _ : state) {
    const long before = tovrin_test_support::allocations::count();
    mem::evict(ctx);
    allocs += tovrin_test_support::allocations::count() - before;
    state.PauseTiming();
    mem::dispose_evicted(ctx);
    if (due_every != 0) fill(true);
    state.ResumeTiming();
  }
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
  rt::frame::pop_running(ctx);
}
BENCHMARK(BM_Evict)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

// What every component run pays when nothing waits to be dropped.
void BM_DisposeEvictedNoneQueued(benchmark::State& state) {
  in_component_tree(state, [](const gui::Context& ctx) {
    rt::memory::dispose_evicted(ctx);
    return 0;
  });
}
BENCHMARK(BM_DisposeEvictedNoneQueued);

}  // namespace
