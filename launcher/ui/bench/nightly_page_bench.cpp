// One frame of the developer-builds page with a card for each of 18 apps, in every card state.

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
#include "window/rooms.hpp"

namespace {

using launcher_ui_support::settings_of;

namespace core = palevo_launcher_core;
namespace proto = core::protocol;

// Times one frame of the developer-builds page. `bench_window` builds a window over scripted back
// ends and fills its nightly entries by index, so that the states overlap in different ways from
// card to card. `BM_DeveloperPageFrame` then draws the page's room directly into a fixed screen,
// with a clock that moves on by 1/60 s per frame. Three frames run before the timed loop, which
// reuses the same window and context.
core::release::Release bench_release(const std::string& tag) {
  core::release::Release r;
  r.tag = tag;
  r.version = core::version::parse(tag);
  return r;
}

std::unique_ptr<palevo_launcher_ui::app::LauncherUi> bench_window(const gui::Context& ctx) {
  auto developer = std::make_shared<launcher_ui_support::Script>();
  auto main = std::make_shared<launcher_ui_support::Script>();
  // Attached before the back end is made from `main`; `developer->now` also serves below as the
  // clock the statuses count back from.
  main->developer = developer;
  palevo_launcher_ui::app::Seams seams;
  // Fixed answers in place of this machine's language and fonts, so that the run does not depend
  // on where it is made.
  seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang{}; };
  seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
  palevo_launcher_ui::settings::Settings settings;
  settings.nightly_enabled = true;
  auto window = std::make_unique<palevo_launcher_ui::app::LauncherUi>(ctx, launcher_ui_support::scripted(main).first,
                                                                      settings, seams);
  auto& n = window->nightly;
  n.channel = true;
  std::size_t i = 0;
  // The conditions below test different divisors, so states combine: entry 6 is installed and
  // downloading, entry 11 is downloading with neither a copy nor a downloadable build, entry 16 is
  // installed, downloadable and downloading.
  for (auto& e : n.entries) {
    const std::string id(e.app->id);
    e.latest = proto::LatestRelease{proto::LatestRelease::Found{bench_release("v1.4.0-nightly.20250320.1.1.gfedcba987654")}};
    // False for entries 2, 5, 8 and so on, one in three.
    e.downloadable = i % 3 != 2;
    proto::NightlyStatus status;
    // Ten minutes before the script's clock.
    status.last_verified = developer->now - 600;
    status.last_attempt = developer->now - 600;
    n.statuses[id] = status;
    if (i % 2 == 0) {
      core::status::Installed copy;
      copy.location = "/Applications/" + id + ".app";
      copy.version = core::version::parse("1.4.0-nightly.20250314.2.1.g0123456789ab");
      e.installed = copy;
    }
    // About 3 % done: 1,500,000 of 52,428,800 bytes.
    if (i % 5 == 1) e.job = proto::JobPhase{proto::JobPhase::Downloading{1'500'000, 52'428'800}};
    ++i;
  }
  return window;
}

void BM_DeveloperPageFrame(benchmark::State& state) {
  gui::Context ctx;
  palevo_launcher_ui::theme::install_fonts(ctx, std::nullopt);
  palevo_launcher_ui::theme::apply(ctx, palevo_launcher_ui::theme::ThemeChoice::Dark);
  auto window = bench_window(ctx);
  const gui::Rect screen = gui::Rect::from_min_size({0, 0}, {1280, 4000});
  double time = 0.0;
  auto frame = [&] {
    gui::RawInput in;
    in.time = (time += 1.0 / 60.0);
    in.screen_rect = screen;
    window->begin_actions_frame(static_cast<std::uint64_t>(time * 60.0));
    return ctx.run(std::move(in), [&](const gui::Context& c) {
      gui::UiBuilder b;
      b.max_rect = screen;
      gui::Ui ui(c, gui::LayerId{gui::Order::Middle, gui::Id::make("page")}, gui::Id::make("page"), std::move(b));
      // The page is drawn without the window's header and footer, and this benchmark never calls
      // `flush_actions`.
      window->rooms().nightly_page.ui(ui, *window, settings_of(*window), *window, window->nightly);
    });
  };
  // Glyphs reach the atlas in the first frames.
  for (int i = 0; i < 3; ++i) frame();
  for (auto _ : state) benchmark::DoNotOptimize(frame());
  // Taken from the window, so a change in the number of entries shows beside the time.
  state.counters["cards"] = static_cast<double>(window->nightly.entries.size());
}
BENCHMARK(BM_DeveloperPageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
