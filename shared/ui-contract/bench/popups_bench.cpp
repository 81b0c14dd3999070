// Twenty open popups and their openers in a steady pass: each owner begins, builds its opener,
// decides whether it holds the popup open, reads and writes the popup's open flag, and places the
// popup. Reports the heap allocations per pass; after warm-up there are none.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/areas.hpp>
#include <gui/context.hpp>

#include <vector>

#include "tovrin_ui_contract/contract/overlay/opener.hpp"
#include "tovrin_ui_contract/contract/overlay/placement.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace ov = tovrin_ui_contract::contract::overlay;

// The openers sit 40 points apart, so the last one (i = 19) spans x 760 to 796 and still fits the
// 1000-point screen. A larger count than 25 would run off it.
constexpr int POPUPS = 20;

// Everything that outlives a pass is built here once, so `run` has no ids or overlays of its own
// to make. `overlays` keeps its size after the constructor, which keeps the pointers handed to
// `HostInput` valid.
struct Scene {
  gui::Context ctx;
  std::uint64_t pass = 0;
  double clock = 1.0;
  std::vector<gui::Id> owners;
  std::vector<ov::props::Overlay> overlays;

  Scene() {
    for (int i = 0; i < POPUPS; ++i) {
      owners.push_back(gui::Id::make("owner").with(static_cast<std::uint64_t>(i)));
      ov::props::Overlay o;
      o.min_width.kind = ov::place_request::MinWidth::MatchAnchor{};
      overlays.push_back(o);
    }
  }
  // The context's pass opens first, because the running record and the held pass state both belong
  // to it; `end_pass` lets go of both before closing it. The first pass runs as number 1 at clock
  // 1.016.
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
  // One run of every owner; the first pass opens every popup through its handle.
  float run(bool open) {
    float sum = 0.0F;
    for (int i = 0; i < POPUPS; ++i) {
      const gui::Id owner = owners[static_cast<std::size_t>(i)];
      // Derived from the owner, so each pass names the same popup and finds the open flag of the
      // pass before.
      const gui::Id popup = owner.with("popup");
      ov::popups::begin_owner(ctx, owner);
      // The opener, the open check and `write_open` all go through this one stage. `write_back`
      // consumes it, so it has to come last.
      rt::memory::MemoryStage stage(ctx, owner, owner, false);
      ov::opener::ResponseFacts facts;
      facts.layer = {gui::Order::Middle, gui::Id::make("base")};
      facts.id = owner;
      const auto x = static_cast<float>(i * 40);
      facts.rect = gui::Rect::from_min_size({x, 20}, {36, 20});
      const ov::opener::Opener o = ov::opener::Opener::from_response(ctx, facts, ov::opener::Trigger::Handle);
      (void)ov::container_open::opener_open(stage, o);
      ov::popups::register_popup(ctx, owner, popup);
      // Queued on the first warm-up pass only; later passes depend on the open flag that was kept.
      if (open) ov::popups::queue(ctx, popup, ov::popups::PopupRequest::Open);
      if (ov::popups::open_now(stage, popup)) {
        ov::placement::HostInput host;
        host.overlay = &overlays[static_cast<std::size_t>(i)];
        host.layer = popup;
        host.anchor = facts.rect;
        const auto placed = ov::placement::place_in(host, false, gui::Vec2{200, 300},
                                                    gui::Rect::from_min_size({0, 0}, {1000, 1000}), facts.rect,
                                                    std::nullopt);
        // The sum gives the caller a value to hold on to, so the placement work can't be optimized
        // away.
        sum += placed.pos.y;
      }
      ov::popups::write_open(stage, owner);
      std::move(stage).write_back();
    }
    return sum;
  }
};

void BM_PopupsPassOf20(benchmark::State& state) {
  Scene s;
  // Only the first of the three untimed passes opens the popups; the other two already run the
  // steady path.
  for (int i = 0; i < 3; ++i) {
    s.begin_pass();
    benchmark::DoNotOptimize(s.run(i == 0));
    s.end_pass();
  }
  long counted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.begin_pass();
    state.ResumeTiming();
    // The count is read right around `run`, so what beginning and ending a pass allocates stays
    // out of it, as the paused timer keeps out their time.
    const long before = tovrin_test_support::allocations::count();
    benchmark::DoNotOptimize(s.run(false));
    counted += tovrin_test_support::allocations::count() - before;
    state.PauseTiming();
    s.end_pass();
    state.ResumeTiming();
  }
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PopupsPassOf20);

}  // namespace
