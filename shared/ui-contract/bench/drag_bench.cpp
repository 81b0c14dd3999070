// The pointer runtime's per-pass work under load: a drag's end of pass over 500 drop targets, the
// toggle sweep's visibility-aware crossing test of 200 toggles against a 30-segment path under 10
// covering layers, and one wheel routing step among nested takers. Each reports its heap
// allocations per iteration; warm passes should make none.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/areas.hpp>
#include <gui/context.hpp>

#include <memory>
#include <vector>

#include "tovrin_ui_contract/runtime/drag.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "runtime/toggle_sweep.hpp"
#include "tovrin_ui_contract/runtime/wheel.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;

// The base lies in the Middle order and the ten covers in Foreground, so the covers are above it
// wherever they overlap.
const gui::LayerId BASE{gui::Order::Middle, gui::Id::make("drag_bench.base")};

// A bare context whose passes run the runtime's pointer step, with ten areas over the base.
struct Passes {
  // Unlike a hold for the whole benchmark, the pass state is held and released here within each
  // pass. Every begin must be matched by end before the next one.
  gui::Context ctx;
  std::uint64_t pass = 0;

  Passes() { (void)rt::frame::take_input(ctx, rt::frame::FrameInput{}, 0); }

  void begin(std::vector<gui::Event> events = {}) {
    gui::RawInput in;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {2000, 2000});
    in.events = std::move(events);
    ctx.begin_pass(std::move(in));
    // Raised before the record is pushed, so the first pass is number 1 and the number never
    // repeats within one Passes.
    pass += 1;
    rt::frame::push_running({ctx, gui::ViewportId::ROOT, pass, pass, 0.0, 0.0});
    rt::pass_state::hold(ctx);
    // The pointer step needs the input of the toolkit pass, the running record and the held pass
    // state, so it comes after all three.
    rt::pointer::begin(ctx);
    ctx.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{2000, 2000}});
    for (int i = 0; i < 10; ++i) {
      const gui::LayerId cover{gui::Order::Foreground, gui::Id::make(static_cast<std::uint64_t>(900 + i))};
      // Covers are 60 wide and start every 150 points: the first spans x 40 to 100, the last 1390
      // to 1450. They run the full height of the base and leave gaps of 90 between them.
      const float x = 40.0F + 150.0F * static_cast<float>(i);
      ctx.set_area_state(cover, gui::AreaState{.pivot_pos = gui::Pos2{x, 0}, .size = gui::Vec2{60, 2000}});
    }
  }
  void end() {
    // Undoes begin: the record goes and the hold is released before the toolkit pass is closed.
    rt::frame::pop_running(ctx);
    rt::pass_state::release(ctx);
    (void)ctx.end_pass();
  }
};

void BM_DragEndPass500Targets(benchmark::State& state) {
  Passes p;
  // The drag starts in a pass of its own, with the primary button pressed at (100, 100). Later
  // passes only move the pointer and never release it, so the drag goes on through all iterations.
  p.begin({gui::event::PointerMoved{{100, 100}}, gui::event::PointerButton{{100, 100}, gui::PointerButton::Primary, true, {}}});
  rt::drag::start(p.ctx, 1, rt::env::Env{}, rt::drag::Payload::of(std::make_shared<const int>(1)), {}, {});
  p.end();
  bool won = true;
  const auto pass = [&] {
    p.begin({gui::event::PointerMoved{{101, 101}}});
    // Asked before this pass registers its targets, so it tells what the previous pass decided.
    // Hash 509 is the last target registered; the check is sticky, and one miss fails the
    // benchmark.
    won = won && rt::drag::winning(p.ctx, gui::Id::from_hash(10 + 499), 0);
    // Only registration and the drag's end of pass are counted. The measured time is wider and
    // also includes begin and end of the whole pass.
    const long before = tovrin_test_support::allocations::count();
    for (int i = 0; i < 500; ++i) {
      const gui::Id owner = gui::Id::from_hash(static_cast<std::uint64_t>(10 + i));
      // The lines lie 4 apart, from y 0 to 1996. Nearest to the pointer at (101, 101) is target 25
      // at y 100, yet the check expects the last one registered.
      const float y = static_cast<float>(i) * 4.0F;
      rt::drag::register_target(p.ctx, owner, BASE, {rt::drag::DropMark::Line{{0, y}, {400, y}}},
                                rt::drag::DropOperation::Move, nullptr, false, false);
    }
    rt::drag::end_pass(p.ctx);
    const long made = tovrin_test_support::allocations::count() - before;
    p.end();
    return made;
  };
  (void)pass();
  won = true;  // the first pass had no winner from a pass before
  for (int i = 0; i < 3; ++i) (void)pass();
  long counted = 0;
  for (auto _ : state) counted += pass();
  if (!won) state.SkipWithError("the last target did not win");
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DragEndPass500Targets)->Unit(benchmark::kMicrosecond);

void BM_CrossesVisible200Toggles(benchmark::State& state) {
  Passes p;
  p.begin();
  std::vector<rt::toggle_sweep::Segment> path;
  for (int i = 0; i < 30; ++i) {
    // Each segment starts at the x where the one before ended, so the path covers x 0 to 1500
    // while y stays between 10 and 12.
    const float x0 = static_cast<float>(i) * 50.0F;
    path.push_back({{x0, 10.0F + static_cast<float>(i % 3)}, {x0 + 50.0F, 12.0F}});
  }
  std::vector<tovrin_behavior::geom::Rect> toggles;
  for (int i = 0; i < 200; ++i) {
    // Toggles are 6 wide and 7.5 apart, from x 0 to 1498.5, and reach from y 4 to 18, so the path
    // runs through all 200. Only the covers can lower the count: the first one, x 40 to 100,
    // completely hides toggles 6 to 12.
    const float x = static_cast<float>(i) * 7.5F;
    toggles.push_back({{x, 4}, {x + 6, 18}});
  }
  int crossed = 0;
  const auto run = [&] {
    const long before = tovrin_test_support::allocations::count();
    // Reset on every run, so the reported figure is that of one run and not a sum.
    crossed = 0;
    for (const auto& r : toggles) crossed += rt::toggle_sweep::crosses_visible(p.ctx, BASE, r, path) ? 1 : 0;
    return tovrin_test_support::allocations::count() - before;
  };
  (void)run();
  long counted = 0;
  for (auto _ : state) counted += run();
  p.end();
  // 200 would mean that no cover hid anything, and 0 that nothing was seen as crossed; in both
  // cases the timing would not show the visibility test at work.
  if (crossed == 0 || crossed == 200) state.SkipWithError("the covering layers made no difference");
  state.counters["crossed"] = crossed;
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CrossesVisible200Toggles)->Unit(benchmark::kMicrosecond);

void BM_WheelRoutingStep(benchmark::State& state) {
  Passes p;
  // All steps share this single pass, which ends only after the loop.
  p.begin();
  std::vector<rt::wheel::Taker> takers;
  for (int i = 0; i < 16; ++i) {
    rt::wheel::Taker t;
    t.owner = gui::Id::from_hash(static_cast<std::uint64_t>(50 + i));
    // Each taker lies 10 inside the one before: the first spans 0 to 1000, the last 150 to 850.
    // The pointer at (500, 500) is therefore within all 16.
    const float inset = static_cast<float>(i) * 10.0F;
    t.rect = {{inset, inset}, {1000 - inset, 1000 - inset}};
    t.vertical = true;
    t.scrolls = true;
    t.notch = rt::wheel::WheelNotch::points(40.0F);
    takers.push_back(t);
  }
  rt::wheel::Facts f;
  f.pointer = rt::wheel::Point{500, 500};
  f.has_frame = true;
  f.raw = rt::wheel::Raw{.delta = {0, 1}, .unit = rt::wheel::Unit::Lines};
  const auto step = [&] {
    // The takers are registered anew for each step. This is timed but not counted, as the
    // allocation count starts just before route.
    for (const auto& t : takers) rt::wheel::register_taker(p.ctx, t);
    // Time moves on with each step, so no two wheel events carry the same moment.
    f.now += 0.01;
    const long before = tovrin_test_support::allocations::count();
    benchmark::DoNotOptimize(rt::wheel::route(p.ctx, f));
    const long made = tovrin_test_support::allocations::count() - before;
    // Collects the result of the innermost taker after the count is closed, so that allocations
    // here are left out.
    benchmark::DoNotOptimize(rt::wheel::take(p.ctx, takers.back().owner));
    return made;
  };
  for (int i = 0; i < 3; ++i) (void)step();
  long counted = 0;
  for (auto _ : state) counted += step();
  p.end();
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WheelRoutingStep)->Unit(benchmark::kMicrosecond);

}  // namespace
