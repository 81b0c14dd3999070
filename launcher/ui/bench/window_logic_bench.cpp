// The window's per-frame logic: a quiet frame over 30 apps and 20 announcements, which should
// allocate nothing, and a frame that folds a burst of 500 progress events.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gui/context.hpp>
#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_ui/app.hpp>

#include "../tests/support/fake_backend.hpp"
#include "../tests/support/fake_host.hpp"

namespace {

namespace core = palevo_launcher_core;
namespace proto = core::protocol;
using palevo_launcher_ui::app::LauncherUi;

// Times `LauncherUi::logic` without drawing, over a window in which nothing is due and over one
// that receives a burst of events. `Quiet` builds the window, runs one frame to settle it and
// clears what the back ends were sent. The benchmarks then call `logic` repeatedly inside a single
// toolkit pass. The script is shared with the fake back end: events go in through `polls`, and
// commands are read from `sent`.
constexpr std::size_t APPS = 30;

std::deque<std::string>& texts() {
  // Holds the strings that the app records borrow. Elements of a deque stay in place as it grows,
  // and being static it outlives each window built here.
  static std::deque<std::string> t;
  return t;
}

// 30 apps, a third with an update that automatic updates already tried, 20 announcements, and
// a nightly channel that checked a minute ago.
struct Quiet {
  std::shared_ptr<launcher_ui_support::Script> script = std::make_shared<launcher_ui_support::Script>();
  gui::Context ctx;
  launcher_ui_support::FakeHost host;
  // Declared last and so destroyed first, while the context, the host and the script still exist.
  std::unique_ptr<LauncherUi> ui;

  Quiet() {
    script->developer = std::make_shared<launcher_ui_support::Script>();
    palevo_launcher_ui::app::Seams seams;
    seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang{}; };
    seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
    palevo_launcher_ui::settings::Settings settings;
    settings.auto_update = true;
    settings.nightly_enabled = true;
    settings.last_check = script->now;
    ui = std::make_unique<LauncherUi>(ctx, std::make_unique<launcher_ui_support::FakeBackend>(script), settings, seams);
    ui->entries.clear();
    for (std::size_t i = 0; i < APPS; ++i) {
      core::catalog::TovrinApp app;
      app.id = texts().emplace_back("app-" + std::to_string(i));
      app.name = texts().emplace_back("App " + std::to_string(i));
      auto& e = ui->entries.emplace_back(std::make_shared<const core::catalog::TovrinApp>(app));
      e.detected = true;
      core::release::Release r;
      // Releases cycle through v1.0.0, v1.1.0 and v1.2.0, while even entries have 1.1.0 installed.
      // Entry 2 therefore has an update, entry 4 is up to date and entry 6 is ahead of its
      // release.
      r.tag = "v1." + std::to_string(i % 3) + ".0";
      r.version = core::version::parse(r.tag);
      e.latest = proto::LatestRelease{proto::LatestRelease::Found{r}};
      e.downloadable = true;
      if (i % 2 == 0) {
        core::status::Installed installed;
        installed.version = core::version::parse("1.1.0");
        e.installed = installed;
      }
    }
    for (std::size_t i = 0; i < 20; ++i)
      ui->notices.push_back({.id = "announcement:" + std::to_string(i), .title = "News", .body = "Text"});
    // A minute before the developer script's clock, for both the last answer and the last request.
    ui->nightly.latest_verified_at = script->developer->now - 60;
    ui->nightly.check_requested_at = script->developer->now - 60;
    // Settle: the first frame checks, configures and tries the updates.
    frame([&] { ui->logic(ctx, host); });
    // Drops the commands of the settling frame from both scripts, so the "sent" counter covers
    // just the calls that follow.
    script->sent.clear();
    script->developer->sent.clear();
  }

  // Runs `f` between the beginning and the end of one toolkit pass. A caller that loops inside `f`
  // leaves the cost of the pass itself out of its timing.
  template <class F>
  void frame(F&& f) {
    gui::RawInput in;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {960, 640});
    ctx.begin_pass(std::move(in));
    f();
    ctx.end_pass();
  }
};

void BM_LogicQuietFrame(benchmark::State& state) {
  Quiet q;
  std::size_t allocations = 0;
  q.frame([&] {
    // Read inside the pass and again right after the loop, so allocations made by beginning or
    // ending the pass are not counted.
    const std::size_t before = tovrin_test_support::allocations::count();
    for (auto _ : state) q.ui->logic(q.ctx, q.host);
    allocations = tovrin_test_support::allocations::count() - before;
  });
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  // A total over the whole run, not an average: one command sent in any iteration makes it more
  // than 0.
  state.counters["sent"] = static_cast<double>(q.script->sent.size() + q.script->developer->sent.size());
}
BENCHMARK(BM_LogicQuietFrame);

void BM_LogicProgressBurst(benchmark::State& state) {
  Quiet q;
  std::vector<proto::Event> burst;
  // Goes round the 30 apps, so an app gets 16 or 17 events: event 31 is for "app-1" at 31,000 of
  // 500,000 bytes. The last one stands at 499,000, so no download reaches its full size.
  for (std::size_t i = 0; i < 500; ++i)
    burst.push_back(proto::events::Progress{{proto::JobPhase::Downloading{i * 1000, 500'000}}, "app-" + std::to_string(i % APPS)});
  q.frame([&] {
    for (auto _ : state) {
      state.PauseTiming();
      // Queues a copy with the timer stopped, so that copying 500 events is not measured and
      // `burst` stays whole for the next iteration.
      q.script->polls.push_back(burst);
      state.ResumeTiming();
      q.ui->logic(q.ctx, q.host);
    }
  });
  // Counts events, so the rate reads as events folded per second.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 500);
}
BENCHMARK(BM_LogicProgressBurst);

}  // namespace

BENCHMARK_MAIN();
