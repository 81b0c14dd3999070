// A steady frame of 200 sliders, 50 of them with five labelled marks: the frame time and the heap
// allocations of a steady frame.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <array>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/value_drag/slider.hpp>

namespace slider_bench {

namespace vs = tovrin_ui_widgets::value_drag::slider;
using tovrin_ui_contract::contract::values::Bind;
using Label = tovrin_ui_contract::runtime::env::label::Label;

// Measures frames of 200 sliders, with or without labelled marks on some of them. Both benchmarks
// go through run(), which prepares the harness and values, warms up and then times frame(). The
// flag it passes on is the one difference between them, so the gap between their results is the
// cost of the marks.
constexpr int SLIDERS = 200;
// Equals the 50 rows of a column in frame(), so the labelled sliders are exactly the first column.
constexpr int LABELLED = 50;

void frame(tovrin_ui_testing::Harness& h, std::array<double, SLIDERS>& values, bool labels) {
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      for (int i = 0; i < SLIDERS; ++i) {
        // Slider 120 is in row 20 of column 2, at y = 4 + 20 * 18 = 364 and x = 504. Rows 18 apart
        // leave 2 between sliders 16 high.
        const float y = 4.0F + static_cast<float>(i % 50) * 18.0F;
        const float x = 4.0F + static_cast<float>(i / 50) * 250.0F;
        auto slider = vs::Slider(Bind<double>::value(values[i]), 0.0, 100.0).step(1.0);
        if (labels && i < LABELLED) {
          // The marks and their labels are built again in each frame, so that work falls inside
          // the time and the allocation count.
          vs::Marks marks;
          marks.values = {0.0, 25.0, 50.0, 75.0, 100.0};
          marks.labels = {{0.0, Label::text("0")},
                          {25.0, Label::text("25")},
                          {50.0, Label::text("50")},
                          {75.0, Label::text("75")},
                          {100.0, Label::text("100")}};
          slider = std::move(slider).marks(std::move(marks));
        }
        // The index makes the ids distinct, and the fixed base keeps them the same from frame to
        // frame.
        benchmark::DoNotOptimize(std::move(slider).id(gui::Id::from_hash(0x5100 + i)).show_at(ui, {{x, y}, {x + 240.0F, y + 16.0F}}));
      }
    });
  });
}

void run(benchmark::State& state, bool labels) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  std::array<double, SLIDERS> values{};
  // The remainder keeps the values within the sliders' range of 0 to 100: slider 150 starts at 50.
  for (int i = 0; i < SLIDERS; ++i) values[i] = i % 100;
  // The warm-up uses the same flag as the timed loop, so labelled sliders have had their first
  // frames before counting starts.
  for (int i = 0; i < 5; ++i) frame(h, values, labels);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame(h, values, labels);
}

void BM_SteadyFrameOf200PlainSliders(benchmark::State& state) { run(state, false); }
void BM_SteadyFrameOf200SlidersWith50Labelled(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_SteadyFrameOf200PlainSliders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteadyFrameOf200SlidersWith50Labelled)->Unit(benchmark::kMillisecond);

}  // namespace slider_bench
