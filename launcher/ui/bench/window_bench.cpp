// The window object's per-frame work: the apps page's order over many apps, and keeping the back
// end configured on a frame where nothing changed.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include <gui/context.hpp>
#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_ui/app.hpp>

#include "../tests/support/settings_hand.hpp"
#include "../tests/support/fake_backend.hpp"

namespace {

using launcher_ui_support::settings_of;

namespace core = palevo_launcher_core;
using palevo_launcher_ui::app::LauncherUi;
using palevo_launcher_ui::settings::SortKey;

// Texts of the made-up apps live as long as the process, as catalog texts do.
std::deque<std::string>& texts() {
  // A deque, because growing at the end leaves its elements where they are: the ids and names
  // borrowed from it stay valid while later apps are added.
  static std::deque<std::string> t;
  return t;
}

// A window whose apps page lists `count` apps in every state, half of them installed.
std::unique_ptr<LauncherUi> window_with(const gui::Context& ctx, std::size_t count) {
  palevo_launcher_ui::app::Seams seams;
  seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang{}; };
  seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
  auto ui = std::make_unique<LauncherUi>(ctx, launcher_ui_support::scripted().first,
                                         palevo_launcher_ui::settings::Settings{}, seams);
  ui->entries.clear();
  for (std::size_t i = 0; i < count; ++i) {
    core::catalog::TovrinApp app;
    app.id = texts().emplace_back("app-" + std::to_string(i));
    // Multiplying by a prime shuffles the names without repeats, so that sorting by name has work
    // to do: with 1000 apps, entry 1 is "App 919" and entry 2 "App 838". It holds as long as
    // `count` is not a multiple of 7919.
    app.name = texts().emplace_back("App " + std::to_string((i * 7919) % count));
    app.tagline = "Made up";
    auto& e = ui->entries.emplace_back(std::make_shared<const core::catalog::TovrinApp>(app));
    e.detected = true;
    core::release::Release r;
    r.tag = "v1." + std::to_string(i % 13) + ".0";
    r.version = core::version::parse(r.tag);
    // Spreads the times out of index order within 100,000 seconds: entry 1 is 4,729 s after the
    // base, entry 22 is 4,038 s after it.
    r.published_at = 1'700'000'000 + static_cast<std::int64_t>((i * 104729) % 100000);
    e.latest = core::protocol::LatestRelease{core::protocol::LatestRelease::Found{r}};
    e.downloadable = true;
    if (i % 2 == 0) {
      core::status::Installed installed;
      // The cycles of 13 and 7 drift apart, giving different relations to the latest release:
      // entry 2 has 1.2.0 on both sides, entry 8 has 1.1.0 against v1.8.0, and entry 26 has 1.5.0
      // against v1.0.0.
      installed.version = core::version::parse("1." + std::to_string(i % 7) + ".0");
      e.installed = installed;
    }
    // Counts run from 0 to 16, so with 1000 apps many share one and a sort by launches meets ties.
    settings_of(*ui).launches[std::string(app.id)] = static_cast<std::uint32_t>(i % 17);
  }
  settings_of(*ui).view = palevo_launcher_ui::settings::ViewMode::Table;
  return ui;
}

void BM_VisibleIds1000(benchmark::State& state) {
  gui::Context ctx;
  auto ui = window_with(ctx, 1000);
  // The benchmark's argument is cast to the enum unchecked, so the range registered below must
  // match its values.
  settings_of(*ui).sort = static_cast<SortKey>(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(palevo_launcher_ui::app::visible_ids(ui->apps(), settings_of(*ui), ui->view()));
}
BENCHMARK(BM_VisibleIds1000)->DenseRange(0, 6)->ArgName("sort_key");

// Measures `configure` when its inputs are the same as on the call before, in time and in
// allocations.
void BM_ConfigureUnchanged(benchmark::State& state) {
  gui::Context ctx;
  auto ui = window_with(ctx, 200);
  // A pin and a chosen version for each app, so that the unchanged options hold many entries
  // instead of empty lists.
  for (const auto& e : ui->entries) {
    settings_of(*ui).pin_app(e.app->id);
    settings_of(*ui).versions[std::string(e.app->id)] = core::protocol::Pinned{"v1.0.0"};
  }
  palevo_launcher_ui::app::configure(ui->apps(), settings_of(*ui), ui->view(), ui->reports(),
                                     ui->backend());  // the first frame sends
  // Read after the first call, so what that one allocated is left out.
  const std::size_t before = tovrin_test_support::allocations::count();
  for (auto _ : state)
    palevo_launcher_ui::app::configure(ui->apps(), settings_of(*ui), ui->view(), ui->reports(), ui->backend());
  // The total divided by the iterations, so the figure is allocations per call.
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(tovrin_test_support::allocations::count() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ConfigureUnchanged);

}  // namespace

// Defines `main`, so this file cannot be linked into one program with another that defines it too.
BENCHMARK_MAIN();
