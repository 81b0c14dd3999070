// Overlays and motion in a steady frame: a pass that draws and records 30 overlays in 10 families
// (a dialog among them) and ends with the overlay end of pass, and a pass that advances 1,000
// moving tweens of one component. Each reports the heap allocations it makes per iteration; after
// warm-up both make none.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/areas.hpp>
#include <gui/context.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace ov = rt::overlay;
namespace mo = rt::motion;

constexpr int FAMILIES = 10;
constexpr int PER_FAMILY = 3;
constexpr int TWEENS = 1000;

// Drives one gui context by hand, without a real frame loop. Work must sit between begin_pass and
// end_pass, because the runtime calls need the running-frame record that this pair pushes and
// pops. The tween benchmark uses only that bracket and leaves entries unused.
struct Scene {
  gui::Context ctx;
  std::uint64_t pass = 0;
  double clock = 1.0;
  std::vector<ov::OpenEntry> entries;

  Scene() {
    for (int f = 0; f < FAMILIES; ++f) {
      for (int k = 0; k < PER_FAMILY; ++k) {
        ov::OpenEntry e;
        // The number is unique over all 30 overlays: family 2, member 1 gets 2 * 3 + 1 = 7.
        e.id = gui::Id::make("overlay").with(static_cast<std::uint64_t>(f * PER_FAMILY + k));
        // e is pushed at the end of the loop body, so entries.back() is still member k - 1 of the
        // same family. Member 0 gets no parent and roots its chain.
        if (k > 0) e.parent = entries.back().id;
        e.rank = f == 0 && k == 0 ? ov::Rank::modal() : ov::Rank::popup();
        // Member 1 of family 2 has x = 140: its rect spans (140, 140) to (340, 290), and its
        // anchor ends at y = 140, just where the rect starts. The largest x is 580, so every rect
        // fits the 1000 by 1000 screen.
        const auto x = static_cast<float>(f * 60 + k * 20);
        e.rect = gui::Rect::from_min_size({x, x}, {200, 150});
        e.anchor = gui::Rect::from_min_size({x, x - 20}, {80, 20});
        e.layer = {gui::Order::Foreground, e.id};
        e.scoped = true;
        e.absorbs = k == PER_FAMILY - 1;
        e.closes_on_commands = true;
        entries.push_back(e);
      }
    }
  }

  // The context's pass opens first, then the running record is pushed and the pass state held;
  // end_pass undoes both before it closes the context's pass. The raw input carries no time, so
  // the clock reaches the runtime only through the record, starting at 1.016.
  void begin_pass() {
    gui::RawInput in;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {1000, 1000});
    ctx.begin_pass(std::move(in));
    pass += 1;
    clock += 0.016;
    rt::frame::push_running({ctx, gui::ViewportId::ROOT, pass, pass, clock, 0.016});
    rt::pass_state::hold(ctx);
  }
  void end_pass() {
    rt::frame::pop_running(ctx);
    rt::pass_state::release(ctx);
    (void)ctx.end_pass();
  }
  // Writes each layer's position and size straight into the context, since no real gui area is
  // shown here. It runs while the timer is paused and before the allocation count is read.
  void show_layers() {
    for (const auto& e : entries) ctx.set_area_state(e.layer, gui::AreaState{.pivot_pos = e.rect.min, .size = e.rect.size()});
  }
  // Draws each family nested, as overlay hosts do, and ends the pass.
  void draw_and_end() {
    for (int f = 0; f < FAMILIES; ++f) draw(f * PER_FAMILY, (f + 1) * PER_FAMILY);
    ov::end_pass(ctx);
  }
  // Recurses over entries [at, end), so each child opens and closes inside its parent's layer. An
  // overlay is recorded only after its own layer has ended, which puts the innermost first: family
  // 0 records 2, 1, 0.
  void draw(int at, int end) {
    if (at == end) return;
    const auto& e = entries[static_cast<std::size_t>(at)];
    ov::begin_layer(ctx, e.id, ov::layer_tier(ctx, e.rank), false, std::nullopt);
    draw(at + 1, end);
    ov::end_layer(ctx);
    ov::record(ctx, e);
  }
};

void BM_OverlayPassOf30(benchmark::State& state) {
  Scene s;
  // Untimed passes of the same shape, so that storage which is kept between passes has grown
  // before counting starts.
  for (int i = 0; i < 3; ++i) {
    s.begin_pass();
    s.show_layers();
    s.draw_and_end();
    s.end_pass();
  }
  long counted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.begin_pass();
    s.show_layers();
    state.ResumeTiming();
    // The count brackets draw_and_end alone; what begin_pass, show_layers and end_pass allocate
    // stays out of the figure.
    const long before = tovrin_test_support::allocations::count();
    s.draw_and_end();
    counted += tovrin_test_support::allocations::count() - before;
    state.PauseTiming();
    s.end_pass();
    state.ResumeTiming();
  }
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OverlayPassOf30);

void BM_TweensPass1000(benchmark::State& state) {
  Scene s;
  const gui::Id widget = gui::Id::make("animated");
  mo::MotionTokens tokens;
  tokens.open = {1'000'000, tovrin_theme::scale::Easing::Standard};  // long legs: every tween keeps moving
  std::vector<std::string> keys;
  // The key strings are built once up front, so making them is neither timed nor counted as an
  // allocation of the pass.
  for (int i = 0; i < TWEENS; ++i) keys.push_back("tween" + std::to_string(i));
  const mo::AnimSpec spec{false, mo::MotionCategory::Plain, mo::MotionSlot::Open};
  // One component's whole pass: open a memory stage, advance each tween through a driver on that
  // stage, write the stage back, then end the motion pass. The write-back consumes the stage, so
  // no anim call may follow it. The returned sum keeps the tween values in use.
  auto run = [&](float target) {
    rt::memory::MemoryStage stage(s.ctx, widget, widget, false);
    mo::Driver d{stage, widget, tokens, mo::MotionLevel::Full};
    float sum = 0;
    for (const auto& key : keys) sum += d.anim(key, spec, target);
    std::move(stage).write_back();
    mo::end_pass(s.ctx);
    return sum;
  };
  // The first pass asks for 0, the second moves the target to 1 so the tweens set off, and the
  // third repeats 1 as the timed passes do. No timed pass changes a target.
  for (const float target : {0.0F, 1.0F, 1.0F}) {
    s.begin_pass();
    benchmark::DoNotOptimize(run(target));
    s.end_pass();
  }
  long counted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.begin_pass();
    state.ResumeTiming();
    const long before = tovrin_test_support::allocations::count();
    benchmark::DoNotOptimize(run(1.0F));
    counted += tovrin_test_support::allocations::count() - before;
    state.PauseTiming();
    s.end_pass();
    state.ResumeTiming();
  }
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TweensPass1000);

}  // namespace
