// Loading the command registry from every set the launcher registers and building its Linux key
// map: what installing the UI runtime costs once per process.

#include <benchmark/benchmark.h>

#include <palevo_launcher_ui/framework.hpp>
#include <tovrin_ui_contract/runtime/commands/board/keymap.hpp>
#include <tovrin_ui_contract/runtime/commands/library.hpp>
#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace command_sets_bench {
namespace {

namespace commands = tovrin_ui_contract::runtime::commands;

void BM_RegistryAndLinuxKeymap(benchmark::State& state) {
  palevo_launcher_ui::framework::register_command_sets();
  tovrin_ui_contract::register_command_sets();
  std::size_t commands_built = 0;
  for (auto _ : state) {
    auto registry = commands::registry::Registry::load_selected();
    if (!registry) {
      state.SkipWithError(registry.error().to_string().c_str());
      return;
    }
    auto built = commands::board::build_keymap(*registry, nullptr, commands::registry::Os::Linux, nullptr, false);
    commands_built = built.keymap->commands().size();
    benchmark::DoNotOptimize(built);
  }
  state.counters["commands"] = static_cast<double>(commands_built);
}
BENCHMARK(BM_RegistryAndLinuxKeymap)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace command_sets_bench
