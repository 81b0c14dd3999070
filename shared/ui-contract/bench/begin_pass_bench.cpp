// The begin of a pass with the runtime installed on the harness, for an empty component tree in
// the root window alone and with three native windows shown from it. Each reports its heap
// allocations per frame; the "harness steps" runs leave the runtime's plug-in out (the harness's
// own begin and end steps run instead) for comparison. The environment stage alone, which builds a
// new environment record each pass, is measured inside one held pass.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>

#include <vector>

#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/env/root.hpp>
#include <tovrin_ui_contract/wiring/install.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace {

namespace rt = tovrin_ui_contract::runtime;

void frames(benchmark::State& state, bool runtime, int windows) {
  tovrin_ui_testing::Harness h;
  if (runtime && !tovrin_ui_contract::wiring::install::install(h.ctx(), {}).has_value()) state.SkipWithError("install failed");
  std::vector<gui::ViewportId> ids;
  for (int i = 1; i < windows; ++i) {
    ids.push_back(gui::ViewportId::from_hash(static_cast<std::uint64_t>(0xB000 + i)));
    h.open_viewport(ids.back());
  }
  const auto ui = [&](const gui::Context& ctx) {
    for (const auto id : ids) ctx.show_viewport_immediate(id, gui::ViewportBuilder{}, [](const gui::Context&, gui::ViewportClass) {});
  };
  // Warm: every store and scratch list has its first values.
  for (int i = 0; i < 8; ++i) {
    h.advance(0.016);
    (void)h.frame(ui);
  }
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) {
    h.advance(0.016);
    benchmark::DoNotOptimize(h.frame(ui));
  }
}

void BM_BeginPassRoot(benchmark::State& state) { frames(state, true, 1); }
void BM_BeginPassFourWindows(benchmark::State& state) { frames(state, true, 4); }
void BM_HarnessStepsRoot(benchmark::State& state) { frames(state, false, 1); }
void BM_HarnessStepsFourWindows(benchmark::State& state) { frames(state, false, 4); }

void BM_EnvironmentStage(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  if (!tovrin_ui_contract::wiring::install::install(h.ctx(), {}).has_value()) state.SkipWithError("install failed");
  for (int i = 0; i < 4; ++i) (void)h.frame([](const gui::Context&) {});
  (void)h.frame([&](const gui::Context& ctx) {
    const auto root = rt::env::root::RootEnv::fallback(ctx);
    (void)rt::env::Env::from_root(ctx, root, nullptr, 1.0F);
    tovrin_test_support::allocations::PerIteration allocs(state);
    for (auto _ : state) benchmark::DoNotOptimize(rt::env::Env::from_root(ctx, root, nullptr, 1.0F));
  });
}

BENCHMARK(BM_BeginPassRoot);
BENCHMARK(BM_EnvironmentStage);
BENCHMARK(BM_BeginPassFourWindows);
BENCHMARK(BM_HarnessStepsRoot);
BENCHMARK(BM_HarnessStepsFourWindows);

}  // namespace
