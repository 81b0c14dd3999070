// A spread row of 12 chips and a 4-track grid of 200 cells, one frame per iteration: cold measures
// every frame, warm serves the kept measure. Counts the children runs per frame and heap allocations.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace body = tovrin_ui_contract::layout::body;
using rt::env::Env;

using body::TrackKind;
// `GRID` holds a span over this array, not a copy, so the array must live at least as long.
constexpr std::array<body::Track, 4> TRACKS{{{TrackKind::Content, 0.0F},
                                             {TrackKind::Exact, 80.0F},
                                             {TrackKind::Fraction, 2.0F},
                                             {TrackKind::Fraction, 1.0F}}};

struct Shape {
  body::BodyLayout layout;
  std::size_t children = 0;
  float width = 0.0F;
};

// One frame's work: a measuring run on a child surface, then the placing run on `ui`. Both use the
// same id, layout and callback, so `runs` counts the bodies of both.
void shape_pass(const gui::Context& ctx, const Shape& shape, std::int64_t& runs, bool warm) {
  gui::UiBuilder b;
  b.kind(gui::UiKind::CentralPanel);
  b.rect(gui::Rect::from_min_size({0, 0}, {shape.width, 4000}));
  b.layout = gui::Layout::top_down();
  gui::Ui ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("bench")}, gui::Id::make("bench"), b);
  const gui::Id id = gui::Id::make("bench body");
  const auto children = [&](gui::Ui& c) {
    // Counts one run of the whole body, however many children it places.
    runs += 1;
    for (std::size_t i = 0; i < shape.children; ++i) {
      // Widths cycle from 20 to 56 and heights through 16, 20 and 24; child 8 is 26 by 24. The
      // widths of twelve children add up to 426, which fits in 600 points but not in 300.
      const float w = 20.0F + static_cast<float>(i % 7) * 6.0F;
      body::place_in_cell(c, {}, w, 16.0F + static_cast<float>(i % 3) * 4.0F);
    }
  };
  body::RunCallback cb(children);
  rt::measure::measuring(ctx, [&] {
    // Leaves only the measuring step; the placing run below still happens. The key has to equal
    // the one given to `end_measure`, under which the measure was kept.
    if (warm && rt::layout_memory::kept_serves(ctx, id, std::string("bench"))) return;
    rt::layout_memory::begin_measure(ctx, id);
    // Measuring on a child leaves `ui` itself for the placing run.
    const auto surface = body::laid_out_child(ui, ui.layout());
    body::run_body_measured(*surface, Env::of(ui), id, shape.layout, std::nullopt, 0, cb, 6, 6);
    rt::layout_memory::end_measure(ctx, id, std::string("bench"));
  });
  body::run_body_measured(ui, Env::of(ui), id, shape.layout, std::nullopt, 0, cb, 6, 6);
}

// Two untimed frames come first, so a warm run starts with a measure already kept. `runs` is then
// cleared to leave those frames out of the average.
void run_frames(benchmark::State& state, const Shape& shape, bool warm) {
  tovrin_ui_testing::Harness h;
  std::int64_t runs = 0;
  h.frame([&](const gui::Context& ctx) { shape_pass(ctx, shape, runs, warm); });
  h.frame([&](const gui::Context& ctx) { shape_pass(ctx, shape, runs, warm); });
  runs = 0;
  std::int64_t frames = 0;
  // Made after the warm-up frames. It spans the whole harness frame, not just the layout calls.
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) {
    h.frame([&](const gui::Context& ctx) { shape_pass(ctx, shape, runs, warm); });
    h.advance(1.0 / 60.0);
    frames += 1;
  }
  state.counters["children_runs_per_frame"] = static_cast<double>(runs) / static_cast<double>(frames);
}

const Shape SPREAD{body::BodyLayout{body::BodyLayout::Row{false, body::RowPlacement::Spread}}, 12, 600};
// Twelve chips overflow 300 points: the cold frame probes their least widths.
const Shape SPREAD_OVER{body::BodyLayout{body::BodyLayout::Row{false, body::RowPlacement::Spread}}, 12, 300};
// 200 cells over four tracks make 50 rows.
const Shape GRID{body::BodyLayout{body::BodyLayout::Grid{std::span<const body::Track>(TRACKS), false, false}}, 200, 600};

// Cold skips the `kept_serves` question, so each frame measures again even though the frame before
// kept its result.
void BM_SpreadRowCold(benchmark::State& state) { run_frames(state, SPREAD, false); }
BENCHMARK(BM_SpreadRowCold)->Unit(benchmark::kMicrosecond);
void BM_SpreadRowWarm(benchmark::State& state) { run_frames(state, SPREAD, true); }
BENCHMARK(BM_SpreadRowWarm)->Unit(benchmark::kMicrosecond);
void BM_SpreadRowOverflowingCold(benchmark::State& state) { run_frames(state, SPREAD_OVER, false); }
BENCHMARK(BM_SpreadRowOverflowingCold)->Unit(benchmark::kMicrosecond);
void BM_GridOf200Cold(benchmark::State& state) { run_frames(state, GRID, false); }
BENCHMARK(BM_GridOf200Cold)->Unit(benchmark::kMicrosecond);
// While the kept measure serves, a frame makes one `run_body_measured` call where the cold one
// makes two.
void BM_GridOf200Warm(benchmark::State& state) { run_frames(state, GRID, true); }
BENCHMARK(BM_GridOf200Warm)->Unit(benchmark::kMicrosecond);

}  // namespace
