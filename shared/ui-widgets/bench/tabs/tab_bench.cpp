// A steady frame of eight closable tabs, one chosen, one with a count and one modified: time and
// heap allocations per frame (the whole frame's, the framework's included).

#include <benchmark/benchmark.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <tovrin_test_support/allocations.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/tabs/tab.hpp"

namespace tab_bench {
namespace {

using namespace tovrin_ui_widgets::tabs::tab;
using Allocs = tovrin_test_support::allocations::PerIteration;

// Lays out a row of eight tabs at fixed places and measures the frame that shows them. The tabs
// are rebuilt from static titles in each frame, so building them is part of the time and of the
// allocation count. The warm-up and the timed loop pass this same function to one harness, which
// keeps the frames alike.
void frame_of_tabs(const gui::Context& ctx) {
  static constexpr std::string_view TITLES[] = {"Fonts", "Documents", "Pictures", "Music",
                                                "Downloads", "Projects", "Notes", "Archive"};
  gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
    float x = 0.0F;
    std::uint64_t n = 0;
    for (const std::string_view title : TITLES) {
      Tab t = Tab(CommonLabel::text(title)).mode(StripMode::Closable).selected(n == 0).modified(n == 2);
      if (n == 1) t.model.count = CommonLabel::text("12");
      // The increment comes after the index has been read above, so tab 0 is selected, tab 1 has
      // the count and tab 2 is modified. The index also gives each tab an id that stays the same
      // from frame to frame.
      std::optional<Tab> slot(std::move(t).id(gui::Id::make("tab_bench").with(n++)));
      (void)tovrin_ui_contract::contract::show_leaf(
          slot, ui, tovrin_ui_contract::contract::Placement::at(gui::Rect{{x, 0}, {x + 120.0F, 30}}));
      x += 120.0F;
    }
  });
}

void BM_SteadyTabsFrame(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(),
                                       {});
  // These frames run before the allocation count starts, which keeps first-frame work out of it.
  for (int i = 0; i < 3; ++i) h.frame(frame_of_tabs);
  Allocs allocs(state);
  for (auto _ : state) benchmark::DoNotOptimize(h.frame(frame_of_tabs));
}
BENCHMARK(BM_SteadyTabsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tab_bench
