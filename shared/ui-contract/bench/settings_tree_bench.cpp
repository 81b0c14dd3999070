// The settings-like tree of the tests (201 containers six deep: ruled headers, side labels in label
// columns, end columns, a docked footer, gutter scroll bars), one frame per iteration: the first
// frame of a fresh context (cold) and steady frames (warm), headless, and drawn by the GL renderer
// on Mesa's software driver. Counts the container bodies run in measuring sweeps and the heap
// allocations the tree's runs make per frame, and gives the time per container run.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/output.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <memory>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"

#include "../tests/contract/settings_tree.hpp"

namespace settings_tree_bench {

namespace tree = settings_tree;

// Room for the page and its margins.
constexpr std::uint32_t SURFACE_W = 400;
constexpr std::uint32_t SURFACE_H = 320;

struct Frames {
  std::int64_t frames = 0;
  std::int64_t allocs = 0;  // inside the tree's ui: the framework's share of a frame
  std::int64_t swept = 0;   // container bodies run in measuring sweeps
};

// A context with the runtime installed and the default fonts, as the launcher has.
struct Fixture {
  tovrin_ui_testing::Harness h;
  Fixture() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  }
};

gui::FullOutput frame(Fixture& f, Frames& seen) {
  tree::Shape shape;
  shape.swept = &seen.swept;
  gui::FullOutput out = f.h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
      const long before = tovrin_test_support::allocations::count();
      tree::show(ui, shape);
      seen.allocs += tovrin_test_support::allocations::count() - before;
    });
  });
  f.h.advance(1.0 / 60.0);
  seen.frames += 1;
  return out;
}

void report(benchmark::State& state, const Frames& seen) {
  const double frames = static_cast<double>(seen.frames > 0 ? seen.frames : 1);
  const auto runs = static_cast<double>(tree::Shape{}.containers());
  state.counters["containers"] = runs;
  state.counters["swept_bodies"] = static_cast<double>(seen.swept) / frames;
  state.counters["tree_allocs"] = static_cast<double>(seen.allocs) / frames;
  // Seconds per container run: the frame's time shared among the containers it ran.
  state.counters["per_run"] =
      benchmark::Counter(runs * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The first frame of a fresh context: every container measures.
void BM_SettingsTreeCold(benchmark::State& state) {
  Frames seen;
  for (auto _ : state) {
    state.PauseTiming();
    auto f = std::make_unique<Fixture>();
    state.ResumeTiming();
    frame(*f, seen);
    state.PauseTiming();
    f.reset();
    state.ResumeTiming();
  }
  report(state, seen);
}
BENCHMARK(BM_SettingsTreeCold)->Unit(benchmark::kMicrosecond);

// Steady frames: every container serves its kept measure.
void BM_SettingsTreeWarm(benchmark::State& state) {
  Fixture f;
  Frames seen;
  for (int i = 0; i < 4; ++i) frame(f, seen);
  seen = {};
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame(f, seen);
  report(state, seen);
}
BENCHMARK(BM_SettingsTreeWarm)->Unit(benchmark::kMicrosecond);

// Steady frames drawn by the GL renderer into an off-screen image (Mesa's software driver here).
void BM_SettingsTreeWarmDrawn(benchmark::State& state) {
  auto surface = gui::headless::Surface::create(SURFACE_W, SURFACE_H);
  if (!surface) {
    state.SkipWithError(surface.error().c_str());
    return;
  }
  Fixture f;
  Frames seen;
  for (int i = 0; i < 4; ++i) (void)surface->render(frame(f, seen), gui::Color32{255, 255, 255, 255});
  seen = {};
  for (auto _ : state) benchmark::DoNotOptimize(surface->render(frame(f, seen), gui::Color32{255, 255, 255, 255}));
  report(state, seen);
}
BENCHMARK(BM_SettingsTreeWarmDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace settings_tree_bench
