// What widgets cost per pass: registering a screenful of widgets over a few layers, and the hit
// test that a pass runs for the pointer against them.

#include <benchmark/benchmark.h>

#include "gui/context.hpp"
#include "gui/response.hpp"

namespace {

// Times passes that register 5 layers of 100 widgets, and the hit test by itself on the same
// layout. Both benchmarks share ui as the pass body: one runs it in each iteration, the other only
// beforehand, to obtain the widgets and areas it tests against.
constexpr int LAYERS = 5;
constexpr int PER_LAYER = 100;

gui::LayerId layer(int i) { return {gui::Order::Middle, gui::Id::make(static_cast<std::uint64_t>(i))}; }

void ui(const gui::Context& c) {
  for (int l = 0; l < LAYERS; ++l) {
    // Pivots run from 0 to 40 while each area is 400 wide, so all the layers overlap.
    c.set_area_state(layer(l),
                     {.pivot_pos = gui::Pos2{static_cast<float>(l) * 10.0F, 0.0F}, .size = gui::Vec2{400, 400}});
    for (int i = 0; i < PER_LAYER; ++i) {
      // A grid of 10 by 10: i = 37 is column 7, row 3, at 280, 120. The layer plays no part, so
      // grids coincide across layers.
      const auto r = gui::Rect::from_min_size({static_cast<float>(i % 10) * 40.0F, static_cast<float>(i / 10) * 40.0F},
                                              {38.0F, 38.0F});
      // Ids stay distinct across layers: layer 2 with i = 37 gives 237.
      auto resp = c.create_widget({gui::Id::make(static_cast<std::uint64_t>(l * PER_LAYER + i)), std::nullopt, layer(l),
                                   r, r, gui::Sense::click(), true, true});
      benchmark::DoNotOptimize(resp);
    }
  }
}

void pass_with_widgets(benchmark::State& state) {
  gui::Context ctx;
  float x = 0.0F;
  for (auto _ : state) {
    gui::RawInput in;
    // Climbs by 7 to 392, then restarts at 0, staying within the grid.
    x = x > 390.0F ? 0.0F : x + 7.0F;
    in.events.emplace_back(gui::event::PointerMoved{{x, x}});
    auto out = ctx.run(std::move(in), ui);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * LAYERS * PER_LAYER);
}
BENCHMARK(pass_with_widgets);

void hit_test_only(benchmark::State& state) {
  gui::Context ctx;
  ctx.run({}, ui);
  ctx.run({}, ui);
  const auto widgets = ctx.widget_rects();
  // Returned by value, so areas does not refer into the state once read has returned.
  const auto areas = ctx.read([](const gui::ContextState& s) { return s.find_viewport(gui::ViewportId::ROOT)->areas; });
  float x = 0.0F;
  for (auto _ : state) {
    x = x > 390.0F ? 0.0F : x + 7.0F;
    auto hits = gui::hit_test(widgets, areas, {x, x});
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(hit_test_only);

}  // namespace
