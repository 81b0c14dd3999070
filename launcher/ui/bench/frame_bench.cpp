// One whole frame of the window, its per-frame logic and `LauncherUi::ui`, with 30 apps, 20
// announcements, 4 toasts and the launcher's update banner, laid out alone and rendered on the
// software renderer, with the heap allocations of each steady frame, also with the cards' text in
// scripts the window's fonts lack, with a search typed, on the Fonts page, with the settings
// dialog, the versions picker or the details drawer open; and how long an idle window sleeps
// between frames.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <gui/context.hpp>
#include <gui/fonts.hpp>
#include <gui/headless.hpp>
#include <gui/spare_input.hpp>
#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/framework.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "../tests/support/fake_backend.hpp"
#include "../tests/support/fake_host.hpp"
#include "../tests/support/font_store_kit.hpp"
#include "../tests/support/release_kit.hpp"
#include "fonts/tab.hpp"
#include "window/rooms.hpp"

namespace {

namespace core = palevo_launcher_core;
using palevo_launcher_ui::app::LauncherUi;

constexpr float FRAME_W = 1100.0F;
constexpr float FRAME_H = 720.0F;
constexpr std::size_t FRAME_APPS = 30;
constexpr std::size_t FRAME_NOTICES = 20;

std::unique_ptr<LauncherUi> frame_window(const gui::Context& ctx, bool busy, bool fonts_page = false) {
  palevo_launcher_ui::app::Seams seams;
  seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang{}; };
  seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
  // The Fonts page over no font folder: what it draws does not hang on this machine's fonts.
  if (fonts_page) {
    seams.fonts_tab = [] {
      return palevo_launcher_ui::fonts::FontsTab(font_store_kit::no_font_folders(),
                                                 std::make_shared<const tovrin_font_manager::store::NoStore>());
    };
  }
  auto [backend, script] = launcher_ui_support::scripted();
  // The back end answers the first check as the real one does; unanswered, the window would ask
  // again every frame and the fake would keep every ask.
  script->polls.push_back({core::protocol::events::CheckFinished{std::nullopt, script->now, core::protocol::AnswerOrigin::Api}});
  auto ui = std::make_unique<LauncherUi>(ctx, std::move(backend), palevo_launcher_ui::settings::Settings{}, seams);
  ui->attach(ctx);
  if (!busy) return ui;
  const auto builtin = ui->entries;
  ui->entries.clear();
  static std::deque<std::string> ids;  // the records borrow their ids for the whole run
  for (std::size_t i = 0; i < FRAME_APPS; ++i) {
    auto& e = ui->entries.emplace_back(builtin[i % builtin.size()]);
    if (i >= builtin.size()) {
      auto record = std::make_shared<core::catalog::TovrinApp>(*e.app);
      record->id = ids.emplace_back(std::string(record->id) + "-" + std::to_string(i));
      e.app = record;
    }
    e.detected = true;
    e.latest = launcher_ui_support::latest_of(
        launcher_ui_support::release_of("v2.0.1", {{launcher_ui_support::mac_dmg(e.app->id, "2.0.1")}}));
    if (i % 3 == 1) e.installed = core::status::Installed{.version = core::version::parse("1.9.0")};
  }
  for (std::size_t i = 0; i < FRAME_NOTICES; ++i) {
    core::notices::Notice n;
    n.id = "announcement:" + std::to_string(i);
    n.title = "Announcement " + std::to_string(i);
    n.body = "Something worth knowing about the suite.";
    ui->notices.push_back(std::move(n));
  }
  auto release = launcher_ui_support::release_of("v9.0.0", {{"palevo-launcher-9.0.0-macos-aarch64.dmg"}});
  release.html_url = "https://github.com/wendmoor/palevo-launcher/releases/tag/v9.0.0";
  ui->launcher_release = std::move(release);
  return ui;
}

// What the window shows besides its apps, announcements, toasts and banner.
struct Scene {
  std::string_view tagline;  // every app's, once the window's fonts draw all of it
  std::string_view search;   // typed
  palevo_launcher_ui::app::Page page = palevo_launcher_ui::app::Page::Apps;
  std::optional<palevo_launcher_ui::app::Dialog> dialog;
  std::optional<std::string> details_app;  // the drawer's
};

void whole_frame(benchmark::State& state, bool render, bool framework = false, const Scene& scene = {}) {
  const std::string_view tagline = scene.tagline;
  gui::Context ctx;
  if (framework && !palevo_launcher_ui::framework::install(ctx, "ai.brevant.palevo-launcher")) {
    state.SkipWithError("the framework could not be installed");
    return;
  }
  palevo_launcher_ui::theme::apply(ctx, palevo_launcher_ui::theme::ThemeChoice::Light);
  auto window = frame_window(ctx, true, scene.page == palevo_launcher_ui::app::Page::Fonts);
  window->search = scene.search;
  window->page = scene.page;
  window->dialog = scene.dialog;
  window->details_app = scene.details_app;
  launcher_ui_support::FakeHost host;
  std::optional<gui::headless::Surface> surface;
  if (render) {
    auto made = gui::headless::Surface::create(static_cast<std::uint32_t>(FRAME_W), static_cast<std::uint32_t>(FRAME_H));
    if (!made) {
      state.SkipWithError(made.error().c_str());
      return;
    }
    surface = std::move(*made);
  }
  double time = 0.0;
  // What queueing the toasts allocates is the frames' input, not the frames'.
  long queueing = 0;
  const auto run = [&] {
    // Four toasts on screen in every frame: those that run out at this frame's time are replaced
    // in it, as one toast follows another without a frame between them.
    time += 0.016;
    const long before = tovrin_test_support::allocations::count();
    std::size_t staying = window->toast_queue.size();
    for (const auto& toast : window->rooms().toasts.shown) staying += toast.expires > time ? 1 : 0;
    for (std::size_t i = staying; i < 4; ++i) {
      window->queue_toast("Something happened to an app.", palevo_launcher_ui::app::ToastKind::Info);
    }
    queueing += tovrin_test_support::allocations::count() - before;
    // As the platform layer does: the input the last pass handed back, its viewports written over.
    gui::RawInput in = gui::take_spare_input();
    in.time = time;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {FRAME_W, FRAME_H});
    const std::pair<gui::ViewportId, gui::ViewportInfo> root{gui::ViewportId::ROOT, {}};
    gui::write_viewports(in, {&root, 1});
    // The framework's pass around the frame, with its input handed in first as the shell does.
    if (framework) window->raw_input(ctx, in);
    const auto out = ctx.run(std::move(in), [&](const gui::Context& c) {
      window->logic(c, host);
      window->ui(c, host);
    });
    if (surface) benchmark::DoNotOptimize(surface->render(out, palevo_launcher_ui::theme::Palette::LIGHT.canvas));
  };
  for (int i = 0; i < 4; ++i) run();  // fonts, pictures and areas settle
  // Until the frames are steady: the Fonts page's catalogue is scanned and the drawer's pictures
  // decoded off the frame.
  const auto steady = [&] {
    for (int quiet = 0, i = 0; quiet < 32 && i < 3000; ++i) {
      const long before = tovrin_test_support::allocations::count() - queueing;
      run();
      quiet = tovrin_test_support::allocations::count() - queueing == before ? quiet + 1 : 0;
      if (quiet == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  if (!scene.search.empty() || scene.page != palevo_launcher_ui::app::Page::Apps || scene.dialog || scene.details_app)
    steady();
  if (!tagline.empty()) {
    for (auto& entry : window->entries) {
      auto record = std::make_shared<core::catalog::TovrinApp>(*entry.app);
      record->tagline = tagline;
      entry.app = std::move(record);
    }
    // The machine's faces for what the window's fonts lack are searched and checked off the frame,
    // a script at a time: frames until every character has one and no check waits.
    const auto fonts = gui::fonts(ctx);
    const auto drawn = [&] {
      return fonts->has_glyphs(gui::FontFamily::proportional(), tagline) && fonts->checks_waiting() == 0;
    };
    for (int i = 0; i < 3000 && !drawn(); ++i) {
      run();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!drawn()) {
      state.SkipWithError("this machine has no face for some of the tagline's scripts");
      return;
    }
    // Then until the frames are steady: a face's instances and glyphs are checked as they are
    // first drawn, and the text that waited for them is laid out again.
    steady();
  }
  if (tovrin_test_support::allocations::stacks_asked()) {
    const tovrin_test_support::allocations::Stacks stacks;
    // Long enough for the toasts to run out and be replaced twice.
    for (int i = 0; i < 600; ++i) run();
  }
  queueing = 0;
  const long start = tovrin_test_support::allocations::count();
  for (auto _ : state) run();
  const long made = tovrin_test_support::allocations::count() - start - queueing;
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}

void BM_WholeFrameLayout(benchmark::State& state) { whole_frame(state, false); }
void BM_WholeFrameRender(benchmark::State& state) { whole_frame(state, true); }
void BM_WholeFrameLayoutWithFramework(benchmark::State& state) { whole_frame(state, false, true); }
// Georgian, Arabic, Thai, Korean and Japanese, which the window's own fonts lack, in the cards' text.
void BM_WholeFrameWithScriptsTheFontsLack(benchmark::State& state) {
  whole_frame(state, false, true, {.tagline = "Ab Жж ქა مر กข 한 日本テキスト"});
}
// A search typed that some of the apps' names and taglines match, in another case.
void BM_WholeFrameWithASearch(benchmark::State& state) { whole_frame(state, false, true, {.search = "EDITING"}); }
void BM_WholeFrameOfTheFontsPage(benchmark::State& state) {
  whole_frame(state, false, true, {.page = palevo_launcher_ui::app::Page::Fonts});
}
void BM_WholeFrameWithTheSettingsDialog(benchmark::State& state) {
  whole_frame(state, false, true,
              {.dialog = palevo_launcher_ui::app::Dialog{palevo_launcher_ui::app::Dialog::Settings{}}});
}
void BM_WholeFrameWithTheVersionsPicker(benchmark::State& state) {
  whole_frame(state, false, true,
              {.dialog = palevo_launcher_ui::app::Dialog{palevo_launcher_ui::app::Dialog::Version{"lumetto"}}});
}
void BM_WholeFrameWithTheDrawer(benchmark::State& state) {
  whole_frame(state, false, true, {.details_app = "lumetto"});
}
BENCHMARK(BM_WholeFrameLayoutWithFramework)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrameWithScriptsTheFontsLack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrameWithASearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrameOfTheFontsPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrameWithTheSettingsDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrameWithTheVersionsPicker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrameWithTheDrawer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrameLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrameRender)->Unit(benchmark::kMillisecond);

// With nothing running and nothing shown that moves, the window asks for its next frame only when
// its minute-long timer runs out.
void BM_IdleWait(benchmark::State& state) {
  gui::Context ctx;
  palevo_launcher_ui::theme::apply(ctx, palevo_launcher_ui::theme::ThemeChoice::Light);
  auto window = frame_window(ctx, false);
  launcher_ui_support::FakeHost host;
  double time = 0.0;
  gui::Duration delay{};
  for (auto _ : state) {
    gui::RawInput in;
    in.time = time += 1.0;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {FRAME_W, FRAME_H});
    const auto out = ctx.run(std::move(in), [&](const gui::Context& c) {
      window->logic(c, host);
      window->ui(c, host);
    });
    delay = out.viewport_output.at(gui::ViewportId::ROOT).repaint_delay;
  }
  state.counters["seconds_to_next_frame"] =
      std::chrono::duration_cast<std::chrono::duration<double>>(delay).count();
}
BENCHMARK(BM_IdleWait)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
