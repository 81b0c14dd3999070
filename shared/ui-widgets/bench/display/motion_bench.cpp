// What moves and what is rasterised: a frame of 100 spinners and 100 sliding bars, and an SVG
// document rasterised at 64, 512, 2048 and 4096 pixels a side.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <string>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_widgets/display/picture.hpp"
#include "tovrin_ui_widgets/display/progress.hpp"
#include "tovrin_ui_widgets/display/spinner.hpp"

namespace motion_bench {

namespace progress = tovrin_ui_widgets::display::progress;
namespace spinner = tovrin_ui_widgets::display::spinner;

// Measures animated widgets and SVG rasterising, two costs that share no state. The animation
// benchmark moves the harness clock on before each frame, so spinners and bars are drawn at a new
// moment each time, and three such frames run before counting starts. The SVG benchmark needs no
// harness: it calls the rasteriser directly on one constant document.
void BM_SpinnersAndSlidingBars(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  const auto frame = [&] {
    // Comes before the frame, which then sees the new time. The steps are a fixed sixtieth of a
    // second, so the animation doesn't depend on how fast the machine runs: the three warm-up
    // frames cover 0.05 s.
    h.advance(1.0 / 60.0);
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        for (int i = 0; i < 100; ++i) {
          (void)spinner::Spinner().salt(static_cast<std::uint64_t>(i)).show(ui);
          (void)progress::Progress::indeterminate().salt(static_cast<std::uint64_t>(i)).show(ui);
        }
      });
    });
  };
  for (int i = 0; i < 3; ++i) frame();
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame();
}
BENCHMARK(BM_SpinnersAndSlidingBars)->Unit(benchmark::kMillisecond);

// An icon-like document: a few paths and a gradient.
const std::string DOCUMENT =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\" width=\"16\" height=\"16\">"
    "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#36c\"/><stop offset=\"1\" stop-color=\"#9cf\"/>"
    "</linearGradient></defs>"
    "<path fill=\"url(#g)\" d=\"M8 1a7 7 0 1 0 0 14A7 7 0 0 0 8 1zm0 1.5a5.5 5.5 0 1 1 0 11 5.5 5.5 0 0 1 0-11z\"/>"
    "<path fill=\"#123\" d=\"M7.25 4h1.5v5h-1.5zM7.25 10.5h1.5V12h-1.5z\"/></svg>";

void BM_RasteriseSvg(benchmark::State& state) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(tovrin_ui_widgets::display::picture::rasterise_svg(DOCUMENT, side, side));
}
// The pixel count grows with the square of the side: 4096 is 64 times 64, so the largest run fills
// 4,096 times as many pixels as the smallest.
BENCHMARK(BM_RasteriseSvg)->Arg(64)->Arg(512)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace motion_bench
