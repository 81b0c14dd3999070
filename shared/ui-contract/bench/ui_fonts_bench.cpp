// The UI font set installed for a Japanese interface over Debian's five regional Noto Sans CJK
// faces (start-up), and the document faces' begin-of-pass step with many registered faces of which
// a few are drawn each frame (its cost must not grow with faces that did not change).

#include <benchmark/benchmark.h>

#include <gui/context.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/document.hpp"
#include "tovrin_ui_contract/fonts/language.hpp"
#include "tovrin_ui_contract/fonts/stack/ui_fonts.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace ui_fonts_bench {

namespace fonts = tovrin_ui_contract::fonts;

constexpr std::string_view JPAN[] = {"Jpan"};
constexpr std::string_view KORE[] = {"Kore"};
constexpr std::string_view HANS[] = {"Hans"};
constexpr std::string_view HANT[] = {"Hant"};
constexpr std::string_view HANT_HK[] = {"Hant-HK"};

void BM_UiFontsInstallJapanese(benchmark::State& state) {
  auto mapped = gui::FontBytes::map_file(tovrin_test_support::test_path("noto_cjk").string());
  if (!mapped) {
    state.SkipWithError("no Noto Sans CJK collection");
    return;
  }
  const auto cjk = (*mapped)->span();
  fonts::stack::UiFonts set(std::make_shared<fonts::language::I18nScripts>());
  set.embedded = {{"Noto Sans CJK JP", "Regular", JPAN, cjk, {}, 0}, {"Noto Sans CJK KR", "Regular", KORE, cjk, {}, 1},
                  {"Noto Sans CJK SC", "Regular", HANS, cjk, {}, 2}, {"Noto Sans CJK TC", "Regular", HANT, cjk, {}, 3},
                  {"Noto Sans CJK HK", "Regular", HANT_HK, cjk, {}, 4}};
  set.language = "ja";
  set.split_fallbacks = std::nullopt;
  for (auto _ : state) {
    gui::Context ctx;
    auto stack = set.install(ctx);
    benchmark::DoNotOptimize(stack);
  }
}
BENCHMARK(BM_UiFontsInstallJapanese)->Unit(benchmark::kMillisecond);

// Registered faces, 20 of them asked for (and so drawn) each frame, nothing arriving.
void BM_DocumentFacesBeginPass(benchmark::State& state) {
  gui::Context ctx;
  const auto faces = static_cast<std::size_t>(state.range(0));
  tovrin_ui_contract::runtime::toolkit::memory::Service<fonts::document::Registry>::run(ctx, [&](fonts::document::Registry& r) noexcept {
    for (std::size_t i = 0; i < faces; ++i) {
      auto bytes = std::make_shared<const gui::FontBytes>(std::vector<std::uint8_t>(64, 0));
      r.put("face:" + std::to_string(i), fonts::document::FaceBytes{{}, {std::to_string(i + 1)}, std::move(bytes), 0}, 0);
    }
  });
  std::vector<std::string> asked;
  for (std::size_t i = 0; i < 20; ++i) asked.push_back("face:" + std::to_string(i));
  for (auto _ : state) {
    fonts::document::begin_pass(ctx);
    for (const auto& key : asked) benchmark::DoNotOptimize(fonts::document::DocumentFaces::known(ctx, key));
  }
}
BENCHMARK(BM_DocumentFacesBeginPass)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace ui_fonts_bench
