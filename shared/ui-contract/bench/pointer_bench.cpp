// The pointer's hot paths over 8 layers × 50 roots × 100 mixed shapes, one layer a transformed
// sublayer: the hit test of the layer under the pointer (5,000 shapes), a press-winner question
// that the pass's hit test already answered or that misses it, and the begin-of-pass step
// (roll-over and hit test). Argument 1 crowds the pointer: every root has a shape under it, more
// roots than the answer keeps inline. Each reports the heap allocations it makes per iteration;
// after warm-up the begin step and the press winners make none.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/areas.hpp>
#include <gui/context.hpp>

#include <cstdlib>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace ptr = rt::pointer;
namespace hit = tovrin_behavior::hit;
using tovrin_behavior::sense::Sense;

constexpr int LAYERS = 8;
constexpr int ROOTS = 50;
constexpr int SHAPES = 100;
const ptr::Point AT{503, 497};

gui::LayerId layer_of(int i) { return {gui::Order::Middle, gui::Id::make("layer").with(static_cast<std::uint64_t>(i))}; }

// Rectangles, circles, segments and polygons spread over 1000 × 1000 points.
std::vector<ptr::Shape> shapes_of(int layer, int root, bool crowded) {
  std::vector<ptr::Shape> out;
  out.reserve(SHAPES + 1);
  for (int k = 0; k < SHAPES; ++k) {
    const float x = static_cast<float>((root * 37 + k * 53 + layer * 11) % 1000);
    const float y = static_cast<float>((root * 71 + k * 29 + layer * 17) % 1000);
    ptr::Shape s;
    switch (k % 4) {
      case 0: s.shape = hit::HitShape{hit::HitShape::Rect{{{x, y}, {x + 40, y + 24}}}}; break;
      case 1: s.shape = hit::HitShape{hit::HitShape::Circle{{x, y}, 14}}; break;
      case 2: s.shape = hit::HitShape{hit::HitShape::Segment{{x, y}, {x + 60, y + 8}}}; break;
      default: s.shape = hit::HitShape{hit::HitShape::Polygon{{{x, y}, {x + 30, y}, {x + 15, y + 30}}}}; break;
    }
    s.sense = k % 3 == 0 ? Sense::CLICK : k % 3 == 1 ? Sense::DRAG | Sense::CLICK : Sense::HOVER;
    s.owner = static_cast<std::uint64_t>(root * 1000 + k + 1);
    s.position = static_cast<std::uint32_t>(k % 5);
    s.min_across = 6;
    out.push_back(std::move(s));
  }
  if (crowded) {
    ptr::Shape s;
    s.shape = hit::HitShape{hit::HitShape::Rect{{{0, 0}, {1000, 1000}}}};
    s.sense = Sense::HOVER;
    s.owner = static_cast<std::uint64_t>(root * 1000 + SHAPES + 1);
    out.push_back(std::move(s));
  }
  return out;
}

struct Scene {
  gui::Context ctx;
  std::vector<std::vector<std::vector<ptr::Shape>>> shapes;
  std::uint64_t pass = 0;

  explicit Scene(bool crowded = false) {
    for (int l = 0; l < LAYERS; ++l) {
      shapes.emplace_back();
      for (int r = 0; r < ROOTS; ++r) shapes.back().push_back(shapes_of(l, r, crowded));
    }
  }

  void begin_pass(bool with_pointer) {
    gui::RawInput in;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {1000, 1000});
    if (with_pointer) in.events.push_back(gui::event::PointerMoved{{AT.x, AT.y}});
    ctx.begin_pass(std::move(in));
    pass += 1;
    rt::frame::push_running({ctx, gui::ViewportId::ROOT, pass, pass, 0.0, 0.0});
    rt::pass_state::hold(ctx);
  }
  void end_pass() {
    rt::frame::pop_running(ctx);
    rt::pass_state::release(ctx);
    (void)ctx.end_pass();
  }
  void show_and_record() {
    for (int l = 0; l < LAYERS; ++l) {
      ctx.set_area_state(layer_of(l), gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{1000, 1000}});
    }
    // The top layer is a body's transformed sublayer of the one below.
    ctx.set_sublayer(layer_of(LAYERS - 2), layer_of(LAYERS - 1));
    ctx.set_transform_layer(layer_of(LAYERS - 1), gui::TSTransform{0.5F, {250, 250}});
    ptr::record_body_layer(ctx, layer_of(LAYERS - 1), layer_of(LAYERS - 2), gui::Id::from_hash(1));
    for (int l = 0; l < LAYERS; ++l) {
      for (int r = 0; r < ROOTS; ++r) {
        ptr::add_shapes_in(ctx, gui::ViewportId::ROOT, layer_of(l), gui::Id::from_hash(static_cast<std::uint64_t>(r + 1)),
                           {{0, 0}, {1000, 1000}}, shapes[l][r]);
      }
    }
  }
  // A pass that records, then a pass whose begin step rolls the records over and hit-tests them.
  void warm() {
    begin_pass(false);
    show_and_record();
    end_pass();
    begin_pass(true);
    ptr::begin(ctx);
  }
};

void BM_FindUnder(benchmark::State& state) {
  Scene s;
  s.warm();
  benchmark::DoNotOptimize(ptr::find_under(s.ctx, gui::ViewportId::ROOT, std::nullopt, std::nullopt, false, AT));
  const long start = tovrin_test_support::allocations::count();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ptr::find_under(s.ctx, gui::ViewportId::ROOT, std::nullopt, std::nullopt, false, AT));
  }
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(tovrin_test_support::allocations::count() - start), benchmark::Counter::kAvgIterations);
  s.end_pass();
}
BENCHMARK(BM_FindUnder);

void BM_PressWinnersCached(benchmark::State& state) {
  Scene s;
  s.warm();
  const long start = tovrin_test_support::allocations::count();
  for (auto _ : state) benchmark::DoNotOptimize(ptr::press_winners(s.ctx, std::nullopt, std::nullopt, false, AT));
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(tovrin_test_support::allocations::count() - start), benchmark::Counter::kAvgIterations);
  s.end_pass();
}
BENCHMARK(BM_PressWinnersCached);

// Two click widgets in turn: each question misses the cache and runs one hit test into it.
void BM_PressWinnersMiss(benchmark::State& state) {
  Scene s(state.range(0) != 0);
  s.warm();
  const gui::Id widgets[2] = {gui::Id::from_hash(7001), gui::Id::from_hash(7002)};
  std::size_t turn = 0;
  benchmark::DoNotOptimize(ptr::press_winners(s.ctx, widgets[1], std::nullopt, false, AT));
  const long start = tovrin_test_support::allocations::count();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ptr::press_winners(s.ctx, widgets[turn], std::nullopt, false, AT));
    turn ^= 1U;
  }
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(tovrin_test_support::allocations::count() - start), benchmark::Counter::kAvgIterations);
  s.end_pass();
}
BENCHMARK(BM_PressWinnersMiss)->Arg(0)->Arg(1);

// Each iteration records the scene (not timed, not counted), then runs the begin step.
void BM_BeginStep(benchmark::State& state) {
  Scene s(state.range(0) != 0);
  s.warm();
  long counted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.show_and_record();
    state.ResumeTiming();
    const long before = tovrin_test_support::allocations::count();
    ptr::begin(s.ctx);
    counted += tovrin_test_support::allocations::count() - before;
  }
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
  s.end_pass();
}
BENCHMARK(BM_BeginStep)->Arg(0)->Arg(1);

}  // namespace
