// A page of 2,000 labels in mixed scripts laid out and drawn (tessellated and rendered headless):
// cold, in a fresh context whose glyphs are all new, and cached, in passes that repeat the page.
// And the cost of the first CJK glyph: parsing the face and rasterising one glyph, no more.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/headless.hpp"
#include "gui/painter.hpp"
#include "gui/text.hpp"

namespace {

constexpr std::uint32_t W = 1280;
constexpr std::uint32_t H = 800;

gui::FontDefinitions page_fonts() {
  gui::FontDefinitions d;
  auto add = [&](const char* name, const char* path) {
    auto data = gui::FontData::from_file(path);
    if (!data) return;
    d.font_data[name] = std::make_shared<const gui::FontData>(std::move(*data));
    d.families[gui::FontFamily::proportional()].push_back(name);
  };
  add("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  add("NotoSansGeorgian", "/usr/share/fonts/truetype/noto/NotoSansGeorgian-Regular.ttf");
  add("NotoSansArabic", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf");
  add("NotoSansCJK", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  return d;
}

const char* const WORDS[] = {"Settings", "Обновить", "Ελληνικά", "ქართული", "العربية", "漢字", "設定", "한국어", "Install"};

void page(const gui::Context& ctx) {
  gui::Painter p(ctx, {gui::Order::Middle, gui::Id::make("page")}, gui::Rect::everything());
  for (int i = 0; i < 2000; ++i) {
    const std::string label = fmt::format("{} {} {}", WORDS[i % 9], i, WORDS[(i * 7) % 9]);
    auto g = gui::layout(ctx, gui::LayoutJob::simple(label, gui::FontId::proportional(12), gui::BLACK, 200));
    p.galley({static_cast<float>((i % 8) * 160), static_cast<float>((i / 8) % 50) * 16.0F}, g, gui::BLACK);
  }
}

gui::RawInput input() {
  gui::RawInput in;
  in.screen_rect = gui::Rect{{0, 0}, {W, H}};
  return in;
}

void BM_PageOfLabelsCold(benchmark::State& state) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) {
    state.SkipWithError(surface.error().c_str());
    return;
  }
  const auto defs = page_fonts();
  for (auto _ : state) {
    gui::Context ctx;
    gui::set_fonts(ctx, defs);
    auto out = ctx.run(input(), page);
    benchmark::DoNotOptimize(surface->render(out, gui::WHITE));
  }
}
BENCHMARK(BM_PageOfLabelsCold)->Unit(benchmark::kMillisecond);

void BM_PageOfLabelsCached(benchmark::State& state) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) {
    state.SkipWithError(surface.error().c_str());
    return;
  }
  gui::Context ctx;
  gui::set_fonts(ctx, page_fonts());
  (void)surface->render(ctx.run(input(), page), gui::WHITE);
  for (auto _ : state) {
    auto out = ctx.run(input(), page);
    benchmark::DoNotOptimize(surface->render(out, gui::WHITE));
  }
}
BENCHMARK(BM_PageOfLabelsCached)->Unit(benchmark::kMillisecond);

void BM_PageOfLabelsLayoutOnlyCached(benchmark::State& state) {
  gui::Context ctx;
  gui::set_fonts(ctx, page_fonts());
  (void)ctx.run(input(), page);
  for (auto _ : state) benchmark::DoNotOptimize(ctx.run(input(), page));
}
BENCHMARK(BM_PageOfLabelsLayoutOnlyCached)->Unit(benchmark::kMillisecond);

void BM_FirstCjkGlyph(benchmark::State& state) {
  const auto defs = page_fonts();  // the file is read once; parsing and rasterising are measured
  for (auto _ : state) {
    gui::Fonts fonts(std::make_shared<gui::SharedTextures>());
    fonts.set_definitions(defs);
    benchmark::DoNotOptimize(fonts.layout(gui::LayoutJob::simple("漢", gui::FontId::proportional(14), gui::BLACK, 100), 2.0F));
  }
}
BENCHMARK(BM_FirstCjkGlyph)->Unit(benchmark::kMillisecond);

}  // namespace
