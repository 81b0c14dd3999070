// Native windows at the pass end: building a window's caption regions from 20 declared parts
// over 200 widgets, a quiet pass (input refresh, no parts, no window change), and an idle pass
// through the window hooks with a placement store, which after warm-up allocate nothing. Each
// reports its heap allocations per iteration; the idle pass also its commands and store writes.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/interact.hpp>
#include <gui/response.hpp>

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/hit.hpp"
#include "tovrin_ui_contract/runtime/windows/hooks.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace win = rt::windows;

// Every strip gets WIDGETS / PARTS widgets, here 10. The division is whole-number, so WIDGETS must
// stay a multiple of PARTS for the totals to hold.
constexpr int PARTS = 20;
constexpr int WIDGETS = 200;

// Answers every question about the desktop with a constant: pointer at (40, 30), no button, no
// monitors. Nothing outside the benchmark can then make one pass differ from the next.
class QuietSystem final : public tovrin_window::system::WindowSystem {
 public:
  std::optional<tovrin_window::system::Pos2> desktop_pointer() const override { return tovrin_window::system::Pos2{40, 30}; }
  std::optional<tovrin_window::system::HeldButtons> buttons_held() const override { return tovrin_window::system::HeldButtons{}; }
  bool discard_marked_text() const override { return false; }
  std::optional<bool> command_held() const override { return false; }
  bool warp_pointer(tovrin_window::system::Pos2) const override { return false; }
  std::vector<tovrin_behavior::monitor::Monitor> monitors() const override { return {}; }
};

// Owns the context and drives its passes by hand. Each begin_pass must be matched by one end_pass,
// with the work to be measured in between.
struct Scene {
  gui::Context ctx;
  std::uint64_t pass = 0;
  const gui::LayerId bar{gui::Order::Middle, gui::Id::make("bar")};
  const gui::LayerId popup{gui::Order::Foreground, gui::Id::make("popup")};

  // The store is optional; only the idle-hooks benchmark passes one. Installation happens here, so
  // it is finished before the first pass begins.
  explicit Scene(std::shared_ptr<win::PlacementStore> store = nullptr) {
    tovrin_host::target::ShellInfo shell;
    // Fixed rather than taken from the machine, so the same window rules apply wherever the
    // benchmark runs.
    shell.os = tovrin_host::target::Os::Linux;
    win::install(ctx, win::Installation{.shell = shell, .system = std::make_shared<QuietSystem>(), .store = std::move(store)});
  }
  void begin_pass() {
    gui::RawInput in;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {1000, 800});
    // Reads the screen rectangle from the input, so it must come before the input is moved into
    // the context.
    in.viewports[gui::ViewportId::ROOT] = gui::ViewportInfo{.native_pixels_per_point = 1.0F, .inner_rect = in.screen_rect};
    ctx.begin_pass(std::move(in));
    pass += 1;
    // Gives the running frame a clock that advances 16 ms per pass: pass 1 is at 1.016 and pass 2
    // at 1.032.
    rt::frame::push_running({ctx, gui::ViewportId::ROOT, pass, pass, 1.0 + static_cast<double>(pass) * 0.016, 0.016});
    rt::pass_state::hold(ctx);
  }
  // The number of viewport commands the pass sent.
  std::size_t end_pass() {
    // Undoes the push and the hold from begin_pass while the context's pass is still open, and
    // only then closes it.
    rt::frame::pop_running(ctx);
    rt::pass_state::release(ctx);
    const auto out = ctx.end_pass();
    std::size_t sent = 0;
    for (const auto& [id, vo] : out.viewport_output) sent += vo.commands.size();
    return sent;
  }
  // 20 title strips, each with ten clickable widgets after it and some popup widgets above.
  void declare() {
    ctx.set_area_state(bar, gui::AreaState{});
    ctx.set_area_state(popup, gui::AreaState{});
    const tovrin_behavior::part::PartKey strip{"strip"};
    for (int p = 0; p < PARTS; ++p) {
      // Strips are 40 high and stacked without gaps, so the last one spans 760 to 800 and ends at
      // the bottom of the 800-high screen.
      const float y = static_cast<float>(p) * 40.0F;
      const gui::Id owner = gui::Id::make("strip").with(static_cast<std::uint64_t>(p));
      const gui::Rect r = gui::Rect::from_min_size({0, y}, {1000, 40});
      (void)ctx.create_widget(gui::WidgetRect{.id = owner, .layer_id = bar, .rect = r, .interact_rect = r, .sense = gui::Sense::drag()});
      for (int w = 0; w < WIDGETS / PARTS; ++w) {
        // Widgets are 60 by 30 and start every 90 units from x = 10, so the last spans 820 to 880.
        // They leave 5 units of the strip free above and below. Numbers 0, 4 and 8 go to the popup
        // layer, which puts 60 of the 200 above the bar and 140 on it.
        const gui::Rect b = gui::Rect::from_min_size({static_cast<float>(w) * 90.0F + 10.0F, y + 5.0F}, {60, 30});
        (void)ctx.create_widget(gui::WidgetRect{.id = owner.with(static_cast<std::uint64_t>(w)), .layer_id = w % 4 == 0 ? popup : bar,
                                                .rect = b, .interact_rect = b, .sense = gui::Sense::click()});
      }
      // Declares the whole strip as a movable part, with its index in the key so that the 20 parts
      // stay distinct.
      win::hit::note_exclusive(ctx, owner, {strip, static_cast<std::uint64_t>(p)}, win::hit::Move{}, r);
    }
  }
};

void BM_PublishRegions20PartsOver200Widgets(benchmark::State& state) {
  Scene s;
  // Three full passes before the loop, so storage that is kept from pass to pass has reached its
  // size.
  for (int i = 0; i < 3; ++i) {
    s.begin_pass();
    s.declare();
    win::hit::publish_regions(s.ctx, gui::ViewportId::ROOT);
    s.end_pass();
  }
  long counted = 0;
  std::size_t holes = 0;
  for (auto _ : state) {
    // Parts are declared anew for each pass, and this setup is kept out of the time.
    state.PauseTiming();
    s.begin_pass();
    s.declare();
    state.ResumeTiming();
    // The count is taken right around the call, because a counter spanning the loop would also
    // include the allocations of begin_pass, declare and end_pass.
    const long before = tovrin_test_support::allocations::count();
    win::hit::publish_regions(s.ctx, gui::ViewportId::ROOT);
    counted += tovrin_test_support::allocations::count() - before;
    state.PauseTiming();
    s.end_pass();
    state.ResumeTiming();
  }
  // One more pass, with nothing declared, in which the regions are read back. If there are none,
  // the holes counter stays 0, which shows that the loop was not building what it should.
  s.begin_pass();
  if (auto r = win::host::WindowHost(s.ctx).caption_regions(gui::ViewportId::ROOT)) {
    for (const auto& h : r->holes) holes += h.size();
  }
  s.end_pass();
  // kAvgIterations divides the total by the iterations, so 500 allocations over 100 iterations
  // show as 5. The holes counter is a plain total.
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
  state.counters["holes"] = static_cast<double>(holes);
}
BENCHMARK(BM_PublishRegions20PartsOver200Widgets);

// The windows' share of a pass that declares no parts and changes no window.
void BM_QuietWindowsPass(benchmark::State& state) {
  Scene s;
  // Refreshes the input before anything reads it, then asks for the shell and the pointer and
  // publishes with no parts declared.
  auto quiet = [&] {
    win::set_input(s.ctx);
    benchmark::DoNotOptimize(win::shell::shell_of(s.ctx, gui::ViewportId::ROOT));
    benchmark::DoNotOptimize(win::host::WindowHost(s.ctx).pointer_in(gui::ViewportId::ROOT));
    win::hit::publish_regions(s.ctx, gui::ViewportId::ROOT);
  };
  for (int i = 0; i < 3; ++i) {
    s.begin_pass();
    quiet();
    s.end_pass();
  }
  long counted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.begin_pass();
    state.ResumeTiming();
    // Only the work in quiet() lies between the two readings; opening and closing the pass is
    // neither timed nor counted.
    const long before = tovrin_test_support::allocations::count();
    quiet();
    counted += tovrin_test_support::allocations::count() - before;
    state.PauseTiming();
    s.end_pass();
    state.ResumeTiming();
  }
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QuietWindowsPass);

// The window hooks of a pass in which nothing changes: the root placement is recorded already and
// the store holds nothing new, so nothing is sent, written or allocated.
void BM_IdleWindowHooksPass(benchmark::State& state) {
  // Shared with the scene, so the benchmark can read the store's revision while the hooks use the
  // same store.
  auto store = std::make_shared<win::PlacementStore>();
  // A store without a file still counts its changes.
  Scene s(store);
  gui::RawInput input;
  // Runs the hooks in pass order: refreshed input, input hook, begin, end. All four happen between
  // the scene's begin_pass and end_pass.
  auto idle = [&] {
    win::set_input(s.ctx);
    (void)win::input_hook(s.ctx, gui::ViewportId::ROOT, input);
    win::begin(s.ctx);
    win::end(s.ctx, false);
  };
  for (int i = 0; i < 3; ++i) {
    s.begin_pass();
    idle();
    s.end_pass();
  }
  long counted = 0;
  std::size_t sent = 0;
  // Read after the warm-up passes, so whatever they recorded is not reported as a write of the
  // idle passes.
  const auto revision = store->store.revision();
  for (auto _ : state) {
    state.PauseTiming();
    // The hook receives this object by name and could leave something in it, so each pass starts
    // from an empty one.
    input = gui::RawInput{};
    s.begin_pass();
    state.ResumeTiming();
    const long before = tovrin_test_support::allocations::count();
    idle();
    counted += tovrin_test_support::allocations::count() - before;
    state.PauseTiming();
    // Commands are known only once the pass has ended, so they are added up here, outside the
    // timed part.
    sent += s.end_pass();
    state.ResumeTiming();
  }
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
  // This and the store writes are totals over the whole run, not averages, so a single stray
  // command or write in any pass still shows.
  state.counters["commands"] = static_cast<double>(sent);
  state.counters["store_writes"] = static_cast<double>(store->store.revision() - revision);
}
BENCHMARK(BM_IdleWindowHooksPass);

}  // namespace
