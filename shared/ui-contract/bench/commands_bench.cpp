// The command board's costly steps: building a key map from the runtime's sets, a 2,000-command
// set, an app catalog and user overrides, per system; and the key scopes of a 30-widget chain,
// which must allocate nothing once the kept scopes are warm.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/commands/board/keymap.hpp"
#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"
#include "tovrin_ui_contract/runtime/commands/library.hpp"
#include "tovrin_ui_contract/runtime/commands/registry.hpp"

namespace {

namespace commands = tovrin_ui_contract::runtime::commands;
namespace registry = commands::registry;
namespace board = commands::board;
using registry::Os;

using Allocs = tovrin_test_support::allocations::PerIteration;

// The unknown overrides would warn at every build.
class Quiet : public tovrin_log::Sink {
 public:
  // Turns down every level, and write drops whatever still arrives, so log output does not weigh
  // on the timed builds.
  bool enabled(tovrin_log::Level, std::string_view) const override { return false; }
  void write(const tovrin_log::Record&) override {}
};

constexpr std::string_view SCOPES[] = {"Application", "list", "grid", "canvas", "text", "tree", "panel",
                                       "inspector",   "ruler", "layers", "history", "swatches"};
constexpr std::string_view KEYS[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                     "N", "O", "P", "R", "S", "T", "U", "W", "1", "2", "3", "4", "5",
                                     "F2", "F3", "F4", "F5", "F7", "F8", "F9", "[", "]", ";", "'", "/"};
constexpr std::string_view MODS[] = {"", "Cmd+", "Alt+", "Shift+", "Cmd+Shift+", "Cmd+Alt+", "Ctrl+"};

// The modifier changes fastest and the key moves on after each full round of the 7 modifiers: 0
// gives "A", 8 gives "Cmd+B". With 38 keys there are 266 different chords, so 266 gives "A" again
// and large sets contain many commands that share a chord.
std::string chord_text(std::size_t i) {
  return std::string(MODS[i % std::size(MODS)]) + std::string(KEYS[(i / std::size(MODS)) % std::size(KEYS)]);
}

// 2,000 commands over a dozen scopes, most with a default chord.
struct Synthetic {
  static constexpr std::string_view TYPE_NAME = "bench::Synthetic";
  static registry::Result<std::vector<commands::CommandDef>> defs() {
    std::vector<commands::CommandDef> out;
    out.reserve(2000);
    // Ids are numbered without gaps from bench.command_0 to bench.command_1999; catalog() and
    // overrides() compute ids in this range to hit existing commands.
    for (std::size_t i = 0; i < 2000; ++i) {
      const auto id = "bench.command_" + std::to_string(i);
      const auto chord = chord_text(i);
      const auto spec = registry::DefSpec{id, id, SCOPES[i % std::size(SCOPES)]};
      // Every fifth command (4, 9, 14 and so on) gets no default chord, which leaves 1,600 with
      // one and 400 without.
      auto def = i % 5 == 4 ? registry::build_def(spec)
                            : registry::build_def({spec.id, spec.label, spec.scope, std::nullopt, {chord}});
      // The first definition that fails ends the whole set with its error; big_registry then
      // aborts, since there would be nothing to measure.
      if (!def) return std::unexpected(def.error());
      out.push_back(std::move(*def));
    }
    return out;
  }
};

const registry::Registry& big_registry() {
  // Built once, on first use, and shared by all runs of the large benchmark. The static keeps the
  // returned reference valid until the program exits.
  static const auto r = [] {
    auto loaded = registry::Registry::load(std::vector<const registry::SetEntry*>{
        &registry::ENTRY<commands::library::EditCommands>, &registry::ENTRY<commands::library::QuitCommand>,
        &registry::ENTRY<commands::library::WindowCommand>, &registry::ENTRY<commands::library::ChromeCommand>,
        &registry::ENTRY<commands::library::NavCommand>, &registry::ENTRY<Synthetic>});
    if (!loaded) std::abort();
    return std::move(*loaded);
  }();
  return r;
}

// 300 app commands, a third of them linked ids, and default bindings for 100.
commands::AppCatalog catalog() {
  std::vector<commands::CommandDef> defs;
  commands::AppCatalog::Defaults defaults;
  for (std::size_t i = 0; i < 300; ++i) {
    // Multiples of three reuse ids from the synthetic set: 3 becomes bench.command_15, and the
    // highest, 297, becomes bench.command_1485, still below 2000. The other 200 are ids of the
    // app's own.
    const auto id = i % 3 == 0 ? "bench.command_" + std::to_string(i * 5) : "app.command_" + std::to_string(i);
    auto def = registry::build_def({id, id, "Application", std::nullopt, {chord_text(i + 7)}});
    defs.push_back(std::move(*def));
    // Indices 1, 4, up to 298 get a default binding besides the chord in their definition. The
    // offsets 11 and 7 keep the two apart: for index 1 they are chord_text(12) and chord_text(8),
    // "Cmd+Alt+B" and "Cmd+B".
    if (i % 3 == 1) defaults.push_back({id, {*commands::Binding::parse(chord_text(i + 11))}});
  }
  return commands::AppCatalog::of(std::move(defs), std::move(defaults),
                                  tovrin_keymap::keymap::typing::TypingPolicy::CommandOrFunction);
}

// 150 overrides: most rebind a command, some unbind, some name none.
std::shared_ptr<const tovrin_keymap::keymap::Overrides> overrides() {
  auto o = std::make_shared<tovrin_keymap::keymap::Overrides>();
  for (std::size_t i = 0; i < 150; ++i) {
    // Indices ending in 9 name commands that no set defines, 15 in all. The rest step through the
    // synthetic set by 13, up to bench.command_1924 for index 148, so each of them finds its
    // command.
    const auto id = i % 10 == 9 ? "gone.command_" + std::to_string(i) : "bench.command_" + std::to_string(i * 13);
    // An empty list stands for no chord at all, as opposed to a missing entry. Index 7 therefore
    // unbinds bench.command_91, while index 8 binds bench.command_104 to "Cmd+Shift+B".
    o->map[id] = i % 7 == 0 ? std::vector<std::string>{} : std::vector<std::string>{chord_text(i + 3)};
  }
  return o;
}

void BM_BuildKeymapBuiltIns(benchmark::State& state) {
  // The benchmark argument is cast straight to the enum, so the range 0 to 2 in the registration
  // has to match its enumerators.
  const auto os = static_cast<Os>(state.range(0));
  const auto loaded = registry::Registry::load(std::vector<const registry::SetEntry*>{
      &registry::ENTRY<commands::library::EditCommands>, &registry::ENTRY<commands::library::QuitCommand>,
      &registry::ENTRY<commands::library::WindowCommand>, &registry::ENTRY<commands::library::ChromeCommand>,
      &registry::ENTRY<commands::library::NavCommand>});
  // No catalog and no overrides are passed, which makes this the baseline for the large benchmark.
  // Loading the registry stays outside the timed loop.
  for (auto _ : state) benchmark::DoNotOptimize(board::build_keymap(*loaded, nullptr, os, nullptr, false));
}
BENCHMARK(BM_BuildKeymapBuiltIns)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_BuildKeymapLarge(benchmark::State& state) {
  const auto os = static_cast<Os>(state.range(0));
  const bool with_inputs = state.range(1) != 0;
  // The registry, catalog and overrides are ready before the loop starts, so the time is that of
  // build_keymap alone.
  const auto& r = big_registry();
  const auto app = catalog();
  const auto user = overrides();
  // The sink is global to the process. The one it replaces is kept and put back after the loop, so
  // later benchmarks log as before.
  auto previous = tovrin_log::set_sink(std::make_shared<Quiet>());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        board::build_keymap(r, with_inputs ? &app : nullptr, os, with_inputs ? user : nullptr, false));
  }
  tovrin_log::set_sink(previous);
  state.SetLabel(with_inputs ? "2,000 commands, catalog and overrides" : "2,000 commands");
}
// Runs each of the three systems without and with the catalog and overrides, six runs in all.
BENCHMARK(BM_BuildKeymapLarge)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// 30 widgets, 20 of them opening scopes (some repeated, some with parents), and two held commands.
void BM_KeyScopes30(benchmark::State& state) {
  static constexpr std::string_view NAMES[] = {"Application", "panel", "list", "row", "list", "grid", "cell",
                                               "text", "panel", "tree"};
  gui::Context ctx;
  board::install(ctx, std::make_shared<const registry::Registry>(std::move(*registry::Registry::load(
                          std::vector<const registry::SetEntry*>{&registry::ENTRY<commands::library::EditCommands>}))));
  std::vector<gui::Id> ids;
  for (std::uint64_t i = 0; i < 30; ++i) {
    const auto id = gui::Id::from_hash(0x1000 + i);
    ids.push_back(id);
    // Two of every three widgets open a scope, named by their position modulo 10. Widget 2 is
    // skipped, widget 3 opens "row", and widget 13 opens "row" again, which gives the chain its
    // repeats.
    if (i % 3 != 2) board::register_in(ctx, commands::CommandScope(NAMES[i % std::size(NAMES)]), id, std::nullopt);
  }
  // The timed loop runs inside this callback, so finding the board in the context is not part of
  // the measured time.
  tovrin_ui_contract::runtime::pass_state::with<board::Board>(ctx, [&](board::Board& b) noexcept {
    b.rebuild_keymap(Os::Linux, nullptr, false);
    // Parents can form a chain: "row" leads to "list" and "list" to "panel", while "cell" leads
    // only to "grid".
    b.scope_parents = {{"row", "list"}, {"cell", "grid"}, {"list", "panel"}};
    b.held.push_back({commands::CommandRef{"edit.copy", nullptr}, std::nullopt, tovrin_keymap::chord::Key::C});
    // One result object serves the warm-up and every iteration, so storage grown by the first call
    // can be used again.
    board::KeyScopes scopes;
    b.key_scopes(ids, scopes);  // warm-up
    {
      // The inner block ends the counter's life right after the loop, before the chain length is
      // reported.
      Allocs allocs(state);
      for (auto _ : state) benchmark::DoNotOptimize(b.key_scopes(ids, scopes));
    }
    state.counters["chain"] = static_cast<double>(scopes.chain.size());
  });
}
BENCHMARK(BM_KeyScopes30);

}  // namespace
