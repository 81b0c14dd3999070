// The command board's per-pass work: a cached read among 500 shown commands, the wake of 1,000
// cached entries after one publication and with nothing changed, and a key step with 10 key
// events. A cache hit and a wake with nothing changed must allocate nothing.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_log/log.hpp>

#include "runtime/commands/board/begin.hpp"
#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"
#include "runtime/commands/board/shown.hpp"
#include "tovrin_ui_contract/runtime/commands/library.hpp"
#include "tovrin_ui_contract/runtime/commands/registry.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/keys/stage.hpp"
#include "tovrin_ui_contract/runtime/reads.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace commands = rt::commands;
namespace registry = commands::registry;
namespace board = commands::board;

using Allocs = tovrin_test_support::allocations::PerIteration;

constexpr std::size_t COMMANDS = 1000;

// A thousand commands of a list scope; the first ten bound to letters.
struct ListCommands {
  static constexpr std::string_view TYPE_NAME = "bench::ListCommands";
  // Any failed build ends the call with its error, so the caller gets all the definitions or none
  // of them.
  static registry::Result<std::vector<commands::CommandDef>> defs() {
    // The names are built on the first call and kept for the rest of the program, so any view of
    // them held by a spec or a definition outlives the call.
    static const std::vector<std::string> ids = [] {
      std::vector<std::string> out;
      for (std::size_t i = 0; i < COMMANDS; ++i) out.push_back("bench.c" + std::to_string(i));
      return out;
    }();
    std::vector<commands::CommandDef> out;
    static constexpr std::string_view LETTERS[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    for (std::size_t i = 0; i < COMMANDS; ++i) {
      registry::DefSpec spec{ids[i], ids[i], "list"};
      auto def = registry::build_def(spec);
      if (!def) return std::unexpected(def.error());
      // The first ten are built a second time with a key, and that definition replaces the plain
      // one: index 0 gets A, index 9 gets J, and from index 10 on there is no key.
      if (i < std::size(LETTERS)) {
        auto bound = registry::build_def({ids[i], ids[i], "list", std::nullopt, {LETTERS[i]}});
        if (!bound) return std::unexpected(bound.error());
        def = std::move(bound);
      }
      out.push_back(*std::move(def));
    }
    return out;
  }
};

const gui::Id LIST = gui::Id::make("bench.list");

// Reads, publications and the focus note all use this one-scope chain. Its scope name and id must
// match those that Scene::frame registers.
commands::CommandChain list_chain() {
  return commands::CommandChain{}.pushed(commands::CommandScope("list"), LIST);
}

// Gives the id that ListCommands::defs makes for the same index: ref(7) names "bench.c7". An index
// of COMMANDS or more would name a command the registry does not hold.
commands::CommandRef ref(std::size_t i) { return commands::CommandRef{"bench.c" + std::to_string(i), nullptr}; }

// A context whose board knows the list commands, with LIST registered and the key map built. The
// steps run between passes, as the board lets them.
struct Scene {
  Scene() {
    std::vector<const registry::SetEntry*> sets = {&registry::ENTRY<commands::library::EditCommands>,
                                                  &registry::ENTRY<commands::library::QuitCommand>,
                                                  &registry::ENTRY<ListCommands>};
    // Nothing can be measured without a registry, so a failed load ends the process.
    auto loaded = registry::Registry::load(sets);
    if (!loaded) std::abort();
    board::install(ctx, std::make_shared<const registry::Registry>(*std::move(loaded)));
    board::CommandInput input;
    // A fixed system keeps the key map input the same whichever machine runs the bench.
    input.os = tovrin_host::target::Os::Linux;
    (void)board::set_input(ctx, input);
    frame();
  }
  // The scope is registered and focused before `more` runs, so its reads meet LIST already in
  // place.
  void frame(const std::function<void(const gui::Context&)>& more = {}) {
    board::register_in(ctx, commands::CommandScope("list"), LIST, std::nullopt);
    board::note_focus(ctx, LIST, list_chain());
    if (more) more(ctx);
  }
  gui::Context ctx;
};

// Clearing the vector keeps its capacity, so later entries reuse the storage instead of
// allocating.
void clear_reads(const gui::Context& ctx) {
  rt::reads::with(ctx, [](std::vector<rt::reads::Read>& list) { list.clear(); });
}

void BM_CachedRead(benchmark::State& state) {
  Scene s;
  const auto reader = commands::Reader::chain(list_chain());
  std::vector<commands::CommandRef> refs;
  for (std::size_t i = 0; i < 500; ++i) refs.push_back(ref(i));
  s.frame([&](const gui::Context& c) {
    for (const auto& r : refs) (void)board::read(c, reader, r);
  });
  const auto& ctx = s.ctx;
  // A second round of the same 500 reads, after the frame that first made them, so the counted
  // loop starts with each entry already read twice.
  for (const auto& r : refs) (void)board::read(ctx, reader, r);
  clear_reads(ctx);
  std::size_t i = 0;
  {
    Allocs allocs(state);
    for (auto _ : state) {
      benchmark::DoNotOptimize(board::read(ctx, reader, refs[i]));
      // After refs[499] the index goes back to 0 and the noted reads are emptied with the clock
      // stopped, so the list cannot grow with the number of iterations.
      if (++i == refs.size()) {
        i = 0;
        state.PauseTiming();
        clear_reads(ctx);
        state.ResumeTiming();
      }
    }
  }
}
BENCHMARK(BM_CachedRead);

// Reads all the commands in one frame, then wakes them in a second, so the benchmarks start from
// entries that have been through a wake.
void fill_shown(Scene& s) {
  const auto reader = commands::Reader::chain(list_chain());
  s.frame([&](const gui::Context& c) {
    for (std::size_t i = 0; i < COMMANDS; ++i) (void)board::read(c, reader, ref(i));
  });
  s.frame([](const gui::Context& c) { board::wake_shown(c, gui::ViewportId::ROOT); });
}

void BM_WakeAfterOnePublication(benchmark::State& state) {
  Scene s;
  fill_shown(s);
  const auto& ctx = s.ctx;
  const auto chain = list_chain();
  const auto first = ref(0);
  bool enabled = false;
  for (auto _ : state) {
    // Only the wake is timed. The published flag flips each time (false, true, false), so each
    // state differs from the one before and there is a change to wake for.
    state.PauseTiming();
    commands::CommandState st;
    st.flags.enabled = enabled;
    enabled = !enabled;
    board::publish(ctx, chain, first, std::move(st));
    // The end of a pass keeps the revision list short.
    board::end(ctx);
    state.ResumeTiming();
    board::wake_shown(ctx, gui::ViewportId::ROOT);
  }
}
BENCHMARK(BM_WakeAfterOnePublication);

void BM_WakeUnchanged(benchmark::State& state) {
  Scene s;
  fill_shown(s);
  const auto& ctx = s.ctx;
  // This uncounted wake takes up whatever the setup left pending; the counted ones then find
  // nothing changed.
  board::wake_shown(ctx, gui::ViewportId::ROOT);
  {
    Allocs allocs(state);
    for (auto _ : state) board::wake_shown(ctx, gui::ViewportId::ROOT);
  }
}
BENCHMARK(BM_WakeUnchanged);

void BM_BeginWithTenKeys(benchmark::State& state) {
  Scene s;
  const auto& ctx = s.ctx;
  std::vector<rt::keys::Shortcut> keys;
  static constexpr tovrin_keymap::chord::Key LETTERS[] = {
      tovrin_keymap::chord::Key::A, tovrin_keymap::chord::Key::B, tovrin_keymap::chord::Key::C,
      tovrin_keymap::chord::Key::D, tovrin_keymap::chord::Key::E};
  // Makes five press and release pairs: i = 0 and 1 are A down and A up, i = 8 and 9 are E down
  // and E up. These letters belong to the first five list commands.
  for (std::size_t i = 0; i < 10; ++i) {
    rt::keys::Shortcut k;
    k.press = tovrin_keymap::layout::KeyPress{std::nullopt, {}, false, LETTERS[i / 2], LETTERS[i / 2]};
    k.phase = i % 2 == 0 ? rt::keys::ShortcutPhase::Press : rt::keys::ShortcutPhase::Release;
    k.time = 1.0;
    keys.push_back(k);
  }
  for (auto _ : state) {
    state.PauseTiming();
    // The events are set again before each step, so every step starts from the same ten, whatever
    // the last one left on the stage.
    rt::frame::PerViewport<rt::keys::Stage>::with(ctx, gui::ViewportId::ROOT, [&](rt::keys::Stage& st) noexcept {
      st.shortcuts.presses = keys;
    });
    state.ResumeTiming();
    board::begin(ctx);
    state.PauseTiming();
    (void)board::take_output(ctx);
    // Emptying the queue, like taking the output, keeps one step's results from piling up into the
    // next; both are done off the clock.
    rt::pass_state::with<board::Board>(ctx, [](board::Board& b) noexcept { b.queued.clear(); });
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BeginWithTenKeys);

}  // namespace

// Defines main, which runs the benchmarks registered in all the files linked into the same
// program.
BENCHMARK_MAIN();
