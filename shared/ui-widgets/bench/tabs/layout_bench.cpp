// The strip layout's fit of 500 tabs, 3 end controls and 10 ghosts: time per refit, and a steady
// pass of unchanged setters, which fits nothing and allocates nothing.

#include <benchmark/benchmark.h>

#include <tovrin_test_support/allocations.hpp>

#include "tovrin_ui_widgets/tabs/strip/layout.hpp"

namespace layout_bench {
namespace {

using namespace tovrin_ui_widgets::tabs::strip;
using Allocs = tovrin_test_support::allocations::PerIteration;

// Times the strip layout alone, with no window or frame around it. Both benchmarks start from the
// layout wide() builds and differ in what they feed it: BM_Refit alternates the view width, while
// BM_SteadySetters hands back the same view and tab widths. Reading a start position after the
// setters makes the layout deliver a result in each iteration.
constexpr std::size_t TABS = 500;

StripLayout wide(FitMode fit_mode) {
  Fitting f;
  f.fit_mode = fit_mode;
  f.chosen_index = 250;
  f.end_gap = 4;
  constexpr auto KEPT = tovrin_behavior::fit::FitKeep::Kept;
  f.end_fits = {{true, 20, 90, 0, KEPT}, {true, 20, 70, 0, KEPT}, {true, 20, 110, 0, KEPT}};
  // The second number spreads the ghosts over the strip: 0, 50, 100 and so on up to 450.
  for (std::size_t g = 0; g < 10; ++g) f.fading.push_back({g, g * 50, 60});
  f.ghost_count = 10;
  StripLayout layout(TABS, std::move(f), SharedReport{}, {}, 4000, 28);
  // Widths cycle through seven values from 80 to 158; tab 8, for example, gets 80 + 1 * 13 = 93.
  for (std::size_t i = 0; i < TABS; ++i) layout.set_tab_widths(i, 80.0F + static_cast<float>(i % 7) * 13.0F, 40.0F);
  layout.set_height(0, 28);
  return layout;
}

void BM_Refit(benchmark::State& state) {
  StripLayout layout = wide(static_cast<FitMode>(state.range(0)));
  float view = 4000.0F;
  for (auto _ : state) {
    view = view == 4000.0F ? 4001.0F : 4000.0F;  // a real change each time
    layout.set_view({view, 0});
    benchmark::DoNotOptimize(layout.start(250));
  }
}
BENCHMARK(BM_Refit)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_SteadySetters(benchmark::State& state) {
  StripLayout layout = wide(FitMode::Squeeze);
  // Read after wide() returns, so fits made during setup stay out of the counter.
  const auto before = layout.refits();
  Allocs allocs(state);
  for (auto _ : state) {
    layout.set_view({4000, 0});
    // This must stay the same expression as in wide(); a different width would be a real change
    // and no longer a steady pass.
    for (std::size_t i = 0; i < TABS; ++i) layout.set_tab_widths(i, 80.0F + static_cast<float>(i % 7) * 13.0F, 40.0F);
    layout.set_height(0, 20);
    benchmark::DoNotOptimize(layout.start(0));
  }
  state.counters["refits"] = static_cast<double>(layout.refits() - before);
}
BENCHMARK(BM_SteadySetters)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace layout_bench
