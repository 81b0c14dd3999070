// The runtime's hot paths: reaching a pass-state part (marked, held, parked), the current viewport
// with a service lookup as components do thousands of times a pass, a slot peek, the measuring
// depth that every paint and measure step asks, and rerun requests with debug logging off. Each
// reports the heap allocations it makes per iteration: the marked and held paths must make none.

#include <benchmark/benchmark.h>

#include <gui/context.hpp>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/measure.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"

namespace {

std::atomic<long> allocations{0};
// Out of line, so that the compiler does not pair our new with free.
[[gnu::noinline]] void release(void* p) { std::free(p); }

}  // namespace

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }

namespace {

namespace rt = tovrin_ui_contract::runtime;
using rt::measure::Measuring;

// Counts allocations over the timed loop.
class Allocs {
 public:
  explicit Allocs(benchmark::State& state) : state_(state), start_(allocations.load()) {}
  ~Allocs() {
    state_.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(allocations.load() - start_),
                                                            benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  long start_;
};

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
    const long before = allocations.load();
    for (int i = 0; i < PER_PASS; ++i) {
      rt::toolkit::sizing::request_discard(ctx, (i & 1) != 0 ? Rerun(Rerun::Layout{}) : Rerun(Rerun::App{"bench"}));
    }
    allocs += allocations.load() - before;
  }
  (void)ctx.end_pass();
  state.SetItemsProcessed(state.iterations() * PER_PASS);
  state.counters["allocs_per_request"] = benchmark::Counter(static_cast<double>(allocs) / PER_PASS, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RequestDiscard);

}  // namespace
