// The Fonts settings page's frame with the fonts panel built: the store's switches and preview
// address are read at most every three seconds, so a steady frame asks the store nothing.

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include <gui/context.hpp>
#include <gui/ui.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/framework.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "../tests/support/settings_hand.hpp"
#include "artwork/icons.hpp"
#include "settings_dialog/dialog.hpp"
#include "window/rooms.hpp"
#include "../tests/support/fake_backend.hpp"
#include "../tests/support/font_store_kit.hpp"

namespace {

using launcher_ui_support::settings_of;

void BM_FontsSettingsPageFrame(benchmark::State& state) {
  gui::Context ctx;
  palevo_launcher_ui::theme::install_fonts(ctx, std::nullopt);
  palevo_launcher_ui::icons::install(ctx);
  palevo_launcher_ui::theme::apply(ctx, palevo_launcher_ui::theme::ThemeChoice::Light);
  (void)palevo_launcher_ui::framework::install(ctx, "palevo-launcher");
  auto store_state = std::make_shared<font_store_kit::StoreState>();
  palevo_launcher_ui::app::Seams seams;
  seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang{}; };
  seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
  seams.fonts_tab = [&] {
    return palevo_launcher_ui::fonts::FontsTab(font_store_kit::no_font_folders(),
                                               std::make_shared<const font_store_kit::ScriptedStore>(store_state));
  };
  auto script = std::make_shared<launcher_ui_support::Script>();
  palevo_launcher_ui::app::LauncherUi window(ctx, launcher_ui_support::scripted(script).first, {}, seams);

  const gui::Rect screen = gui::Rect::from_min_size({0, 0}, {480, 900});
  double time = 0.0;
  auto frame = [&](double step) {
    gui::RawInput in;
    in.time = (time += step);
    in.screen_rect = screen;
    // The framework reads the root viewport's state from the input.
    in.viewports[gui::ViewportId::ROOT] = gui::ViewportInfo{};
    return ctx.run(std::move(in), [&](const gui::Context& c) {
      gui::UiBuilder b;
      b.max_rect = screen;
      gui::Ui ui(c, gui::LayerId{gui::Order::Middle, gui::Id::make("fonts-page")}, gui::Id::make("fonts-page"),
                 std::move(b));
      palevo_launcher_ui::settings_dialog::settings_fonts(ui, settings_of(window), window, window,
                                                          window.rooms().fonts.tab);
    });
  };
  // The panel is built and the glyphs reach the atlas in the first frames.
  for (int i = 0; i < 3; ++i) frame(1.0 / 60.0);
  const int reads_before = store_state->downloads_reads + store_state->source_reads;
  std::int64_t frames = 0;
  for (auto _ : state) {
    // The input clock stands still: every measured frame is a steady one.
    benchmark::DoNotOptimize(frame(0.0));
    ++frames;
  }
  state.counters["store_reads_per_frame"] =
      static_cast<double>(store_state->downloads_reads + store_state->source_reads - reads_before) /
      static_cast<double>(frames);
}
BENCHMARK(BM_FontsSettingsPageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
