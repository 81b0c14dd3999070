// The apps page's action strips over 200 apps in one frame, laid out without rendering: every
// primary button (single, split, pinned, notes) and every version picker's closed face.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <gui/context.hpp>
#include <gui/ui.hpp>
#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "../tests/support/settings_hand.hpp"
#include "../tests/support/fake_backend.hpp"
#include "../tests/support/release_kit.hpp"
#include "app_actions/primary.hpp"
#include "versions/picker.hpp"

namespace {

using launcher_ui_support::settings_of;

namespace core = palevo_launcher_core;
namespace versions = palevo_launcher_ui::versions;
namespace app_actions = palevo_launcher_ui::app_actions;
using palevo_launcher_ui::app::LauncherUi;

// Times one frame that lays out 200 action strips, in two benchmarks that share one harness. A
// window is filled once with entries that cycle through five install states, then a frame function
// walks those entries and draws either the primary button or the version picker for each. Gui
// context, window and clock live across all frames of a run, so the timed frames work on state
// warmed by an earlier one.
constexpr std::size_t APPS = 200;

// 200 entries over the built-in apps, in the states that give each form of the button.
std::unique_ptr<LauncherUi> actions_window(const gui::Context& ctx) {
  // Fixed answers for language and script fonts keep the layout from depending on the machine that
  // runs the bench.
  palevo_launcher_ui::app::Seams seams;
  seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang{}; };
  seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
  auto ui = std::make_unique<LauncherUi>(ctx, launcher_ui_support::scripted().first,
                                         palevo_launcher_ui::settings::Settings{}, seams);
  // Has to be a copy, since the list is cleared next and then refilled from it.
  const auto table = ui->entries;
  ui->entries.clear();
  for (std::size_t i = 0; i < APPS; ++i) {
    // The table must hold at least 18 entries. As 18 and 5 share no factor, an app meets a
    // different state on each return: app 0 is in state 0 at i = 0 and in state 3 at i = 18.
    auto& e = ui->entries.emplace_back(table[i % 18]);
    const std::string id(e.app->id);
    e.detected = true;
    e.latest = launcher_ui_support::latest_of(
        launcher_ui_support::release_of("v2.0.1", {{launcher_ui_support::mac_dmg(id, "2.0.1")}}));
    // Each state gets 40 of the 200 entries. Installed 1.9.0 is behind the 2.0.1 release set
    // above, installed 2.0.1 equals it, and the default case replaces that release with a failed
    // lookup.
    switch (i % 5) {
      case 0: break;  // install
      case 1: e.installed = core::status::Installed{.version = core::version::parse("1.9.0")}; break;  // split
      case 2:
        e.installed = core::status::Installed{.version = core::version::parse("1.9.0")};
        e.failed = true;
        break;
      case 3: e.installed = core::status::Installed{.version = core::version::parse("2.0.1")}; break;  // open
      default: e.latest = core::protocol::LatestRelease{core::protocol::LatestRelease::Failed{"offline"}}; break;
    }
  }
  settings_of(*ui).versions.insert_or_assign("nodric", core::protocol::Pinned{"v1.2.0"});
  ui->versions.insert_or_assign("lumetto", std::vector<core::release::Release>{launcher_ui_support::release_of(
                                               "v2.0.1", {{launcher_ui_support::mac_dmg("lumetto", "2.0.1")}})});
  return ui;
}

void actions_frame(benchmark::State& state, bool picker) {
  gui::Context ctx;
  palevo_launcher_ui::theme::apply(ctx, palevo_launcher_ui::theme::ThemeChoice::Light);
  auto window = actions_window(ctx);
  const gui::Rect screen = gui::Rect::from_min_size({0, 0}, {1200, 900});
  double time = 0.0;
  const auto run = [&] {
    gui::RawInput in;
    // Advances the shared clock and stamps the frame with it: 0.016, then 0.032, so time never
    // stands still between frames.
    in.time = time += 0.016;
    in.screen_rect = screen;
    ctx.run(std::move(in), [&](const gui::Context& c) {
      gui::UiBuilder b;
      b.max_rect = screen;
      gui::Ui ui(c, gui::LayerId{gui::Order::Middle, gui::Id::make("page")}, gui::Id::make("page"), std::move(b));
      const gui::Id caption = gui::Id::make("caption");
      for (const auto& e : window->entries) {
        // Worked out in both modes, so its cost is part of the picker's figure too, though the
        // picker does not use it.
        const auto status = e.status(window->os, window->arch, window->installs());
        if (picker) {
          versions::version_combo(ui, *window, settings_of(*window), *window, *window, e.app->id, *e.app, caption, 200);
        } else {
          app_actions::primary_button(ui, window->records(), e, e.app->id, status, 260,
                                      palevo_launcher_ui::views::ActionsPlace::TableRow);
        }
      }
    });
  };
  run();  // fonts and galleys warm
  // One iteration is a whole frame, so the reported time covers all 200 strips and not one.
  for (auto _ : state) run();
  state.counters["apps"] = static_cast<double>(APPS);
}

void BM_PrimaryButtons200(benchmark::State& state) { actions_frame(state, false); }
void BM_PickerFaces200(benchmark::State& state) { actions_frame(state, true); }
BENCHMARK(BM_PrimaryButtons200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerFaces200)->Unit(benchmark::kMillisecond);

}  // namespace
