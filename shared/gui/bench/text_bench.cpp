// A page of 2,000 labels in mixed scripts laid out and drawn (tessellated and rendered headless):
// cold, in a fresh context whose glyphs are all new, and cached, in passes that repeat the page.
// And the cost of the first CJK glyph: parsing the face and rasterising one glyph, no more.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/headless.hpp"
#include "gui/painter.hpp"
#include "gui/text.hpp"
#include "tovrin_test_support/test_support.hpp"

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

constexpr const char* NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Runs a program to its end; its standard output, or none when it failed.
std::optional<std::string> run_program(std::vector<std::string> args) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// The first CJK glyph in a fresh process per run: the wall time of the whole process, and
// "request_to_pixels_ms", from opening the font file to the drawn pixels with the GL context up.
void BM_FirstCjkGlyphFreshProcess(benchmark::State& state) {
  const auto program = tovrin_test_support::test_path("gui_first_glyph").string();
  double total = 0.0;
  for (auto _ : state) {
    const auto out = run_program({program, NOTO_CJK});
    if (!out) {
      state.SkipWithError("the glyph was not drawn");
      return;
    }
    total += std::stod(*out);
  }
  state.counters["request_to_pixels_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstCjkGlyphFreshProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The peer: HarfBuzz's own viewer shapes and draws the glyph from the same collection to a PNG.
void BM_HbViewFirstCjkGlyph(benchmark::State& state) {
  char folder[] = "/tmp/first-glyph-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string png = std::string(folder) + "/glyph.png";
  for (auto _ : state) {
    if (!run_program({"/usr/bin/hb-view", "--font-size=32", "-o", png, NOTO_CJK, "漢"}))
      state.SkipWithError("hb-view failed");
  }
  std::remove(png.c_str());
  ::rmdir(folder);
}
BENCHMARK(BM_HbViewFirstCjkGlyph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
