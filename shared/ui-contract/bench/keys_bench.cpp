// The key input hook's walk of one pass: 20 key events (modifier changes, a claimed Ctrl+Z and
// eight letters pressed and released) against a focused field that claims 30 chords, among 300
// stops registered in the previous pass. Reports its heap allocations per pass; once warm the
// batch, the stage's lists and the strip's claim lists keep their storage, so a pass allocates
// nothing.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>

#include <cstdlib>
#include <memory>
#include <vector>

#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/wiring/install.hpp"
#include "runtime/keys/input.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace focus = rt::focus;
using tovrin_keymap::chord::Chord;
using tovrin_keymap::chord::Key;
using tovrin_keymap::chord::Mods;

// Seeds a context by hand with a keymap, a shell and 300 focus stops, then times the key input
// hook over one fixed batch of events. The batch is built once and assigned again to the same
// RawInput before each call, so every pass starts from the same twenty events. Refilling happens
// with the clock paused and before the allocation count is read, so both figures cover the hook
// alone.
gui::Id nth(const char* kind, int i) { return gui::Id::make(kind).with(static_cast<std::uint64_t>(i)); }

std::vector<gui::Event> pass_events() {
  constexpr gui::Modifiers ctrl{.ctrl = true, .command = true};
  std::vector<gui::Event> out;
  out.emplace_back(gui::event::ModifiersChanged{ctrl});
  out.emplace_back(gui::event::Key{gui::Key::Z, gui::Key::Z, true, false, ctrl});
  out.emplace_back(gui::event::Key{gui::Key::Z, gui::Key::Z, false, false, ctrl});
  out.emplace_back(gui::event::ModifiersChanged{});
  // Eight letters from A on give a press and a release each, 16 events; with the four above, the
  // batch holds 20.
  for (int i = 0; i < 8; ++i) {
    const auto k = static_cast<gui::Key>(static_cast<int>(gui::Key::A) + i);
    out.emplace_back(gui::event::Key{k, k, true, false, {}});
    out.emplace_back(gui::event::Key{k, k, false, false, {}});
  }
  return out;
}

void BM_WalkOfTwentyEvents(benchmark::State& state) {
  gui::Context ctx;
  (void)tovrin_ui_contract::wiring::install::install(ctx, {});
  rt::pass_state::with<rt::commands::board::Board>(ctx, [](rt::commands::board::Board& b) noexcept {
    b.rebuild_keymap(tovrin_host::target::Os::Linux, nullptr, false);
  });
  rt::windows::with_shared(ctx, [](rt::windows::Shared& s) noexcept {
    s.shell = tovrin_host::target::ShellInfo{};
    s.shell->os = tovrin_host::target::Os::Linux;
  });
  rt::frame::PerViewport<focus::State>::visit(ctx, gui::ViewportId::ROOT, [](focus::State& s) noexcept {
    auto chords = std::make_shared<focus::registration::Chords>();
    // The key index runs down from 25 to 0 and then starts over: i = 25 gives 0, and i = 26 gives
    // 25 again. The 30 chords therefore hold 26 distinct ones and four repeats.
    for (int i = 0; i < 30; ++i) chords->push_back(Chord{Mods{.cmd = true}, static_cast<Key>(25 - (i % 26))});
    s.stops.resize(300);
    for (int i = 0; i < 300; ++i) s.stops[static_cast<std::size_t>(i)].id = nth("stop", i);
    s.stops[0].key_facts.claimed_chords = chords;
    s.stops[0].key_facts.key_kind = tovrin_ui_contract::runtime::focus::registration::KeyOwner::Text;
    s.stops[0].key_facts.edit_mask.bits = 0x7F;
    s.record.stop = s.stops[0].id;
    s.record.chords = chords;
    // Copied only after the first stop's chords, kind and edit mask are set, because the record
    // gets its own copy of the facts and would miss later changes.
    s.record.editor_facts = s.stops[0].key_facts;
  });

  const std::vector<gui::Event> events = pass_events();
  gui::RawInput input;
  input.time = 1.0;
  for (int warm = 0; warm < 3; ++warm) {
    input.events = events;
    benchmark::DoNotOptimize(rt::keys::input::input_hook(ctx, input));
  }
  long counted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    input.events = events;
    // Read after the events are copied in, so storage taken by that copy stays out of the
    // difference added below.
    const long before = tovrin_test_support::allocations::count();
    state.ResumeTiming();
    benchmark::DoNotOptimize(rt::keys::input::input_hook(ctx, input));
    state.PauseTiming();
    counted += tovrin_test_support::allocations::count() - before;
    state.ResumeTiming();
  }
  // The average flag divides the total by the iterations: 2,000 allocations over 1,000 passes
  // would show as 2.
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WalkOfTwentyEvents);

}  // namespace

BENCHMARK_MAIN();
