// The first script-font lookup on Debian's Noto CJK collection, the first frame drawn in Chinese
// with it, and a frame of 500 caps and HUD labels laid out cold and from the toolkit's text cache.

#include <benchmark/benchmark.h>

#include <gui/context.hpp>
#include <gui/fonts.hpp>
#include <gui/ui.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include <string>

#include "faces/cjk_font.hpp"
#include "widgets/caps.hpp"

namespace {

namespace theme = palevo_launcher_ui::theme;
namespace widgets = palevo_launcher_ui::widgets;
using palevo_launcher_ui::i18n::lang::Lang;

// A fresh cache each time: the whole search, candidates, fontconfig and the face scan.
void BM_FirstCjkFontLookup(benchmark::State& state, const char* code) {
  const Lang lang = *Lang::from_code(code);
  for (auto _ : state) {
    palevo_launcher_ui::cjk_font::ScriptFonts fonts;
    auto font = fonts.find(lang);
    if (!font) state.SkipWithError("no script font installed");
    benchmark::DoNotOptimize(font);
  }
}
BENCHMARK_CAPTURE(BM_FirstCjkFontLookup, zh_CN, "zh-CN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstCjkFontLookup, zh_TW, "zh-TW")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstCjkFontLookup, ja, "ja")->Unit(benchmark::kMillisecond);

// A start in Chinese up to its first glyphs: the font search, the fonts handed to a new context
// and one frame of catalog texts, each glyph met for the first time.
void BM_FirstChineseFrame(benchmark::State& state) {
  const Lang lang = *Lang::from_code("zh-CN");
  const std::string heading(palevo_launcher_ui::i18n::translate::tr_ctx(lang, "", "Settings"));
  const std::string line(palevo_launcher_ui::i18n::translate::tr_ctx(
      lang, "", "Nightly builds use a separate install and settings. Stable updates stay unchanged."));
  for (auto _ : state) {
    palevo_launcher_ui::cjk_font::ScriptFonts fonts;
    auto font = fonts.find(lang);
    if (!font) {
      state.SkipWithError("no script font installed");
      break;
    }
    gui::FontDefinitions defs = theme::font_definitions(std::nullopt);
    defs.font_data[std::string(theme::CJK)] = std::move(font);
    for (auto& [family, names] : defs.families) names.emplace_back(theme::CJK);
    gui::Context ctx;
    gui::set_fonts(ctx, std::move(defs));
    theme::apply(ctx, theme::ThemeChoice::Light);
    gui::RawInput in;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {1120, 760});
    benchmark::DoNotOptimize(ctx.run(std::move(in), [&](const gui::Context& c) {
      gui::UiBuilder b;
      b.max_rect = gui::Rect::from_min_size({0, 0}, {1120, 760});
      gui::Ui ui(c, {gui::Order::Middle, gui::Id::make("page")}, gui::Id::make("page"), std::move(b));
      ui.add(gui::Label(gui::RichText(heading).with_size(26.0F)));
      ui.add(gui::Label(gui::RichText(line)));
    }));
  }
}
BENCHMARK(BM_FirstChineseFrame)->Unit(benchmark::kMillisecond);

void hud_page(const gui::Context& ctx, int salt) {
  gui::UiBuilder b;
  b.max_rect = gui::Rect::from_min_size({0, 0}, {1200, 4000});
  gui::Ui ui(ctx, {gui::Order::Middle, gui::Id::make("page")}, gui::Id::make("page"), std::move(b));
  const theme::Palette p = theme::palette(ctx);
  for (int i = 0; i < 500; ++i) {
    const std::string text = "Update " + std::to_string(i + salt) + " available";
    if (i % 2 == 0) {
      widgets::hud(ui, text, p.ink_muted);
    } else {
      widgets::hud_elided_spans(ui, {{"Status ", p.ink_faint}, {text, p.good}}, 120);
    }
  }
}

gui::RawInput input() {
  gui::RawInput in;
  in.screen_rect = gui::Rect::from_min_size({0, 0}, {1200, 4000});
  return in;
}

// New texts every frame: each label shaped and laid out, its glyphs already in the atlas.
void BM_CapsHudFrameCold(benchmark::State& state) {
  gui::Context ctx;
  theme::install_fonts(ctx, std::nullopt);
  theme::apply(ctx, theme::ThemeChoice::Light);
  ctx.run(input(), [](const gui::Context& c) { hud_page(c, 0); });
  int salt = 0;
  for (auto _ : state) {
    salt += 1000;
    benchmark::DoNotOptimize(ctx.run(input(), [&](const gui::Context& c) { hud_page(c, salt); }));
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_CapsHudFrameCold)->Unit(benchmark::kMillisecond);

// The same texts every frame: layouts come from the toolkit's cache.
void BM_CapsHudFrameCached(benchmark::State& state) {
  gui::Context ctx;
  theme::install_fonts(ctx, std::nullopt);
  theme::apply(ctx, theme::ThemeChoice::Light);
  ctx.run(input(), [](const gui::Context& c) { hud_page(c, 0); });
  for (auto _ : state) {
    benchmark::DoNotOptimize(ctx.run(input(), [](const gui::Context& c) { hud_page(c, 0); }));
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_CapsHudFrameCached)->Unit(benchmark::kMillisecond);

}  // namespace


