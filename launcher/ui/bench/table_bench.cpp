// One frame of the apps table: the 20 built-in apps and 200 synthetic ones, laid out alone and
// rendered on the software renderer (the page's goal is a frame within 4 ms).

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/ui.hpp>
#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "../tests/support/settings_hand.hpp"
#include "artwork/icons.hpp"
#include "window/rooms.hpp"
#include "../tests/support/fake_backend.hpp"
#include "../tests/support/release_kit.hpp"

namespace {

using launcher_ui_support::settings_of;

namespace core = palevo_launcher_core;
using palevo_launcher_ui::app::LauncherUi;

// Times a frame of the apps table at two sizes, laid out alone or also drawn into an image.
// `table_window` builds the entries and their settings, and `table_frame` takes the visible ids
// once and draws the table from them in each frame. The window, the context and, when drawing, the
// surface and its image are kept for the whole run. Two frames pass before timing starts.
constexpr float TABLE_W = 1240.0F;
// Width and height size both the laid-out screen and the drawing surface, so the two must stay the
// same values.
constexpr float TABLE_H = 800.0F;

// `apps` entries over the built-in apps in every state the rows draw: not installed, up to date,
// an update, a failed check, a download and a paused one; some pinned.
std::unique_ptr<LauncherUi> table_window(const gui::Context& ctx, std::size_t apps) {
  palevo_launcher_ui::app::Seams seams;
  seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang{}; };
  seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
  auto ui = std::make_unique<LauncherUi>(ctx, launcher_ui_support::scripted().first,
                                         palevo_launcher_ui::settings::Settings{}, seams);
  // A copy, not a reference: the list is cleared on the next line and refilled from this one.
  const auto builtin = ui->entries;
  ui->entries.clear();
  for (std::size_t i = 0; i < apps; ++i) {
    // Wraps around the built-in apps: with 20 of them, entry 45 starts as a copy of entry 5.
    auto& e = ui->entries.emplace_back(builtin[i % builtin.size()]);
    if (i >= builtin.size()) {
      // A synthetic app of its own id, so that every row is a row of its own.
      auto record = std::make_shared<core::catalog::TovrinApp>(*e.app);
      // A deque keeps its elements in place as it grows at the end. A vector would move the
      // strings and leave the records' borrowed ids dangling.
      static std::deque<std::string> synthetic_ids;  // the records borrow their ids for the whole run
      // The record is a copy, so the built-in app keeps its own id. The new id is the old one with
      // the index added: entry 45 ends in "-45".
      record->id = synthetic_ids.emplace_back(std::string(record->id) + "-" + std::to_string(i));
      e.app = record;
    }
    const std::string id(e.app->id);
    e.detected = true;
    e.latest = launcher_ui_support::latest_of(
        launcher_ui_support::release_of("v2.0.1", {{launcher_ui_support::mac_dmg(id, "2.0.1")}}));
    // Six states in turn. With 20 apps, the first two states get four rows each and the other four
    // get three.
    switch (i % 6) {
      case 0: break;
      // The same version as the latest release set above, so up to date; the next case is one
      // behind it.
      case 1: e.installed = core::status::Installed{.version = core::version::parse("2.0.1")}; break;
      case 2: e.installed = core::status::Installed{.version = core::version::parse("1.9.0")}; break;
      // Replaces the release set above with a failed check.
      case 3: e.latest = core::protocol::LatestRelease{core::protocol::LatestRelease::Failed{"offline"}}; break;
      // A quarter done, as is the paused download below.
      case 4: e.job = core::protocol::JobPhase{core::protocol::JobPhase::Downloading{1'000'000, 4'000'000}}; break;
      default: e.paused = palevo_launcher_ui::model::Paused{1'000'000, 4'000'000}; break;
    }
    // Pins entries 0 and 17 of 20, or 12 entries of 200. It uses the id read after the synthetic
    // one was set, so a pin names its own row.
    if (i % 17 == 0) settings_of(*ui).pinned.push_back(id);
  }
  settings_of(*ui).view = palevo_launcher_ui::settings::ViewMode::Table;
  return ui;
}

// The body shared by the four benchmarks. `render` decides whether a surface exists, and `run`
// draws just when one does, so both kinds lay the table out through the same code.
void table_frame(benchmark::State& state, std::size_t apps, bool render) {
  gui::Context ctx;
  palevo_launcher_ui::theme::install_fonts(ctx, std::nullopt);
  palevo_launcher_ui::theme::apply(ctx, palevo_launcher_ui::theme::ThemeChoice::Light);
  palevo_launcher_ui::icons::install(ctx);
  auto window = table_window(ctx, apps);
  // Worked out once, after the entries and settings are complete, so filtering and sorting stay
  // outside the measured time.
  const std::vector<std::string> ids =
      palevo_launcher_ui::app::visible_ids(window->apps(), settings_of(*window), window->view());
  std::optional<gui::headless::Surface> surface;
  gui::ColorImage image;  // read back into the same pixels each frame
  if (render) {
    auto made = gui::headless::Surface::create(static_cast<std::uint32_t>(TABLE_W), static_cast<std::uint32_t>(TABLE_H));
    if (!made) {
      // Reports the failure and returns before the timed loop, so no time is recorded for a frame
      // that could not be drawn.
      state.SkipWithError(made.error().c_str());
      return;
    }
    surface = std::move(*made);
  }
  const gui::Rect screen = gui::Rect::from_min_size({0, 0}, {TABLE_W, TABLE_H});
  double time = 0.0;
  const auto run = [&] {
    gui::RawInput in;
    in.time = time += 0.016;
    in.screen_rect = screen;
    const auto out = ctx.run(std::move(in), [&](const gui::Context& c) {
      // The clock in milliseconds, about 16 further each frame. The steps need not be one: a
      // changed number is enough for the window to see a new frame.
      window->begin_actions_frame(static_cast<std::uint64_t>(time * 1000));
      gui::UiBuilder b;
      b.max_rect = screen;
      gui::Ui ui(c, gui::LayerId{gui::Order::Middle, gui::Id::make("page")}, gui::Id::make("page"), std::move(b));
      const float slot = 34.0F + ui.spacing().item_spacing.x;
      palevo_launcher_ui::apps_page::TableFrame frame;
      frame.name_line = 20;
      frame.tagline_line = 15;
      frame.left = 0;
      frame.right = TABLE_W;
      frame.clip = screen;
      // A fixed time, so that whatever the table derives from it stays the same from run to run.
      frame.now = 1'750'000'000;
      frame.slot = slot;
      frame.pin_gap = slot;
      window->rooms().apps.table.ui(ui, window->records(), settings_of(*window), *window, ids,
                                    palevo_launcher_ui::theme::Palette::LIGHT, frame);
    });
    if (surface) {
      // Drawn into the image kept outside `run`, so its storage can serve the next frame.
      surface->render_into(image, out, palevo_launcher_ui::theme::Palette::LIGHT.canvas);
      benchmark::DoNotOptimize(image.pixels.data());
    }
  };
  run();  // fonts, galleys and icons warm
  run();
  for (auto _ : state) run();
  state.counters["apps"] = static_cast<double>(apps);
}

void BM_TableLayout20(benchmark::State& state) { table_frame(state, 20, false); }
void BM_TableLayout200(benchmark::State& state) { table_frame(state, 200, false); }
// Sets up and lays out the same rows as `BM_TableLayout20`, so the difference between the two
// times is roughly the cost of drawing.
void BM_TableRender20(benchmark::State& state) { table_frame(state, 20, true); }
void BM_TableRender200(benchmark::State& state) { table_frame(state, 200, true); }
BENCHMARK(BM_TableLayout20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableLayout200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableRender20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableRender200)->Unit(benchmark::kMillisecond);

}  // namespace
