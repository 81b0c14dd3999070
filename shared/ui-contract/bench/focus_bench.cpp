// The focus pass's hot paths: one pass start with a Tab press over 200 stops, the Tab order over
// 1,000 stops in groups and scopes, and 50 calls of take_app_widgets in a pass with 200 application
// widgets. Each reports its heap allocations per iteration; a steady pass without Tab or requests
// (pass start and end with 200 stops registered) reports none.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>

#include <vector>

#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace focus = rt::focus;

// The same kind and index always give the same id, so stops registered again in a later pass are
// recognised as the same ones.
gui::Id nth(const char* kind, int i) { return gui::Id::make(kind).with(static_cast<std::uint64_t>(i)); }

// Keeps a context and its pass number together for all focus benchmarks. Stops are registered
// between begin_pass and end_pass, as register_stops works on the state held for the running pass.
struct Scene {
  gui::Context ctx;
  std::uint64_t pass = 0;

  void begin_pass(std::vector<gui::Event> events = {}) {
    gui::RawInput in;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {1000, 1000});
    in.events = std::move(events);
    ctx.begin_pass(std::move(in));
    // The number goes up before the record is pushed; callers read it after begin_pass to fill the
    // frame of the focus input.
    pass += 1;
    rt::frame::push_running({ctx, gui::ViewportId::ROOT, pass, pass, 0.0, 0.0});
    rt::pass_state::hold(ctx);
  }
  void end_pass() {
    // Takes down the record and the hold before the toolkit pass ends, as begin_pass set them up
    // after it started.
    rt::frame::pop_running(ctx);
    rt::pass_state::release(ctx);
    (void)ctx.end_pass();
  }
  // Stops as a form registers them: plain stops, one list group, one dialog scope.
  void register_stops(int n) {
    focus::with_state(ctx, [&](focus::State& s) noexcept {
      // Registering again overwrites the group's entry, so repeated passes do not add a second
      // one.
      s.groups.insert_or_assign(nth("list", 0), focus::registration::Group{.axes = focus::registration::GroupAxes::Vertical, .id = nth("list", 0)});
      for (int i = 0; i < n; ++i) {
        focus::registration::Stop stop;
        stop.id = stop.widget = nth("stop", i);
        // The first three of every ten stops join the group: 0, 1, 2, then 10, 11, 12. That is 60
        // of 200, spread between plain stops.
        if (i % 10 < 3) stop.group = nth("list", 0);
        // The scope opens halfway and stays open until the loop is over. With 200 stops, 0 to 99
        // lie outside it and 100 to 199 inside, because it is pushed before stop 100 is.
        if (i == n / 2) {
          focus::policy::FocusPolicy p;
          p.trap = i < 0;  // a pane, no trap
          p.role = focus::policy::ScopeRole::Pane;
          s.push_scope(nth("pane", 0), p, std::nullopt, false, focus::policy::Autofocus::Never, {});
        }
        (void)s.push_stop(stop);
      }
      while (!s.scope_stack.empty()) (void)s.pop_scope(pass);
    });
  }
};

void BM_BeginWithTab(benchmark::State& state) {
  Scene scene;
  // Gives the state passes with stops before the first Tab press; without them the first timed
  // call would have no stops to move over.
  for (int warm = 0; warm < 3; ++warm) {
    scene.begin_pass();
    scene.register_stops(200);
    scene.end_pass();
  }
  focus::FocusBeginInput in;
  in.tab_moves = {1};
  long counted = 0;
  for (auto _ : state) {
    // Opening the pass, registering stops and closing the pass are all kept out of the time, so
    // only focus::begin is measured.
    state.PauseTiming();
    scene.begin_pass();
    in.frame = scene.pass;
    const long before = tovrin_test_support::allocations::count();
    state.ResumeTiming();
    benchmark::DoNotOptimize(focus::begin(scene.ctx, in));
    state.PauseTiming();
    counted += tovrin_test_support::allocations::count() - before;
    // These stops are for the next iteration: begin runs before the current pass has registered
    // any.
    scene.register_stops(200);
    scene.end_pass();
    state.ResumeTiming();
  }
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BeginWithTab);

void BM_SteadyPass(benchmark::State& state) {
  Scene scene;
  focus::FocusBeginInput in;
  for (int warm = 0; warm < 3; ++warm) {
    scene.begin_pass();
    in.frame = scene.pass;
    (void)focus::begin(scene.ctx, in);
    scene.register_stops(200);
    // Runs after the stops are registered and while the pass is still open, which completes one
    // focus pass.
    focus::end(scene.ctx);
    scene.end_pass();
  }
  long counted = 0;
  for (auto _ : state) {
    scene.begin_pass();
    in.frame = scene.pass;
    // The count leaves out the toolkit's own begin and end of the pass, but the time includes
    // them, since this loop never pauses the clock.
    const long before = tovrin_test_support::allocations::count();
    benchmark::DoNotOptimize(focus::begin(scene.ctx, in));
    scene.register_stops(200);
    focus::end(scene.ctx);
    counted += tovrin_test_support::allocations::count() - before;
    scene.end_pass();
  }
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SteadyPass);

void BM_Entries1000(benchmark::State& state) {
  Scene scene;
  scene.begin_pass();
  scene.register_stops(1000);
  // Called once between registering and reading; the timed loop then reads the same state each
  // time and registers nothing.
  focus::with_state(scene.ctx, [](focus::State& s) noexcept { s.rotate(); });
  // Reused by every iteration, so the list does not have to grow from nothing each time.
  std::vector<focus::Entry> out;
  for (auto _ : state) {
    focus::with_state(scene.ctx, [&](focus::State& s) noexcept { s.entries({}, true, out); });
    benchmark::DoNotOptimize(out.data());
  }
  scene.end_pass();
}
BENCHMARK(BM_Entries1000);

void BM_TakeAppWidgets(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    state.PauseTiming();
    scene.begin_pass();
    (void)focus::begin(scene.ctx, focus::FocusBeginInput{.frame = scene.pass});
    state.ResumeTiming();
    for (int call = 0; call < 50; ++call) {
      // Each call is preceded by four new widgets, call 2 adding 8 to 11, so the 50 calls reach
      // 200 and later ones run with more widgets announced. Announcing them is part of the
      // measured time.
      for (int i = call * 4; i < call * 4 + 4; ++i) scene.ctx.interested_in_focus(nth("app", i), gui::LayerId::background());
      focus::take_app_widgets(scene.ctx, std::nullopt);
    }
    state.PauseTiming();
    scene.end_pass();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TakeAppWidgets);

}  // namespace

BENCHMARK_MAIN();
