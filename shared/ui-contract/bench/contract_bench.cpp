// Component runs through the driver: ns and heap allocations per leaf run in a steady frame, and a
// frame of 2,000 leaves.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/root.hpp"

namespace contract_bench {

namespace contract = tovrin_ui_contract::contract;

struct BenchStyle final : tovrin_ui_contract::style::look::StyleOf<BenchStyle> {};
struct BenchKey {
  friend bool operator==(BenchKey, BenchKey) = default;
};

struct BenchLeaf : contract::Component<BenchLeaf> {
  static constexpr contract::TypeFacts FACTS{.type_name = "contract_bench::BenchLeaf", .role = gui::access::Role::Window};
  using Style = BenchStyle;
  using StyleKey = BenchKey;
  static tovrin_ui_contract::style::cache::Styled<BenchStyle> style(const BenchKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {BenchStyle{}, false};
  }
  gui::Vec2 measure(contract::MeasureCx<BenchLeaf>&) const { return {60.0F, 4.0F}; }
};

// The viewport's root environment, as the begin pass keeps one per pass; without it every lookup
// of the environment makes a fallback.
void set_root(const gui::Context& c) {
  namespace env = tovrin_ui_contract::runtime::env;
  env::Env::set_root(c, gui::ViewportId::ROOT,
                     env::Env::from_root(c, env::root::RootEnv::fallback(c), nullptr, c.pixels_per_point()));
}

void show_leaves(tovrin_ui_testing::Harness& h, int n) {
  h.frame([&](const gui::Context& c) {
    set_root(c);
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(BenchLeaf{}.show(ui));
    });
  });
}

// Leaf runs inside frames of 1,000, after frames that warm the stores; the frame's own cost is
// shared out over its leaves.
void BM_LeafRun(benchmark::State& state) {
  constexpr int PER_FRAME = 1000;
  tovrin_ui_testing::Harness h;
  for (int i = 0; i < 3; ++i) show_leaves(h, PER_FRAME);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  while (state.KeepRunningBatch(PER_FRAME)) show_leaves(h, PER_FRAME);
}
BENCHMARK(BM_LeafRun);

void BM_FrameOf2000Leaves(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  for (int i = 0; i < 3; ++i) show_leaves(h, 2000);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) show_leaves(h, 2000);
}
BENCHMARK(BM_FrameOf2000Leaves)->Unit(benchmark::kMicrosecond);

}  // namespace contract_bench
