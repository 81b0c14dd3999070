// Text runs through the memo: 2,000 mixed-script labels laid out cold (never seen: the memo and the
// toolkit's cache both miss) and warm (a lock, a hash and a compare each), and 1,000 long paths
// truncated at varying widths (a binary search of cut layouts each). Each reports the heap
// allocations it makes per iteration.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>
#include <gui/fonts.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_theme/builtins.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/primitives/text/run.hpp"

namespace {

namespace text = tovrin_ui_contract::primitives::text;
namespace fonts = tovrin_ui_contract::fonts;

using Allocs = tovrin_test_support::allocations::PerIteration;

// A function-local static, so the pointer that each RunLook stores stays valid through all the
// benchmarks.
const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens() {
  static const auto t = tovrin_ui_contract::runtime::theme::tokens::UiTokens::of_theme(tovrin_theme::builtins::BUILTINS[0], {},
                                                                              std::nullopt, {});
  return t;
}

// Loads the default definitions first and then adds the Arabic and CJK files at the lowest
// priority. A file that cannot be read is skipped without an error, so on such a machine the
// labels are laid out with fewer faces and the times are not comparable.
void install_fonts(const gui::Context& ctx) {
  fonts::load_with(ctx, fonts::defaults::deflated_default_definitions(), {});
  for (const char* key : {"noto_arabic", "noto_cjk"}) {
    auto data = gui::FontData::from_file(tovrin_test_support::test_path(key).string());
    if (data) gui::add_font(ctx, {key, std::move(*data), {{gui::FontFamily::proportional(), gui::FontPriority::Lowest}}});
  }
}

// The array length is repeated as the 7 in labels(), so a word added here is not used until that
// number changes too.
const char* const WORDS[] = {"Settings", "Настройки", "Ρυθμίσεις", "設定を保存", "الإعدادات", "Update all apps", "Downloads"};

// The index makes each label in a batch distinct, and the salt makes one batch differ from
// another. With i = 9 and salt " #3", 9 % 7 picks the third word and the result is "Ρυθμίσεις 9
// #3".
std::vector<std::string> labels(std::size_t n, std::string_view salt) {
  std::vector<std::string> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(std::string(WORDS[i % 7]) + " " + std::to_string(i) + std::string(salt));
  return out;
}

// Makes a run of one span. Callers lay it out in the same expression, while the string behind the
// view is still alive.
text::TextRun label_run(std::string_view text, text::Overflow mode) {
  text::TextRun run;
  run.spans.push_back(text::Span::of_static(text));
  run.overflow = mode;
  run.role = text::role::BODY;
  return run;
}

void BM_LabelsWarm(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  install_fonts(h.ctx());
  const auto texts = labels(2000, "");
  h.frame([&](const gui::Context& ctx) {
    const text::RunLook look{&tokens(), {20, 20, 20, 255}, tovrin_ui_contract::runtime::font_facts::stack_facts(ctx), false};
    // One untimed round with the same texts, look, mode and width as the measured loop. Changing
    // any of these in only one of the two places would turn the warm case into a cold one.
    for (const auto& t : texts) benchmark::DoNotOptimize(label_run(t, text::overflow::TRUNCATE_END).layout(ctx, look, 400.0F));
    Allocs allocs(state);
    for (auto _ : state) {
      for (const auto& t : texts) {
        benchmark::DoNotOptimize(label_run(t, text::overflow::TRUNCATE_END).layout(ctx, look, 400.0F));
      }
    }
  });
  // Must match the batch size given to labels(), as the rate is counted per label.
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_LabelsWarm)->Unit(benchmark::kMillisecond);

void BM_LabelsCold(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  install_fonts(h.ctx());
  h.frame([&](const gui::Context& ctx) {
    const text::RunLook look{&tokens(), {20, 20, 20, 255}, tovrin_ui_contract::runtime::font_facts::stack_facts(ctx), false};
    // Goes into the salt, so the texts of round 0 end in " #0" and those of round 1 in " #1", and
    // no label is laid out twice on this context.
    std::size_t round = 0;
    for (auto _ : state) {
      // Building 2,000 strings would otherwise be charged to the layout, so the clock stops while
      // they are made.
      state.PauseTiming();
      const auto texts = labels(2000, " #" + std::to_string(round++));
      state.ResumeTiming();
      for (const auto& t : texts) benchmark::DoNotOptimize(label_run(t, text::overflow::TRUNCATE_END).layout(ctx, look, 400.0F));
    }
  });
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_LabelsCold)->Unit(benchmark::kMillisecond);

void BM_PathsTruncated(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  install_fonts(h.ctx());
  h.frame([&](const gui::Context& ctx) {
    const text::RunLook look{&tokens(), {20, 20, 20, 255}, tovrin_ui_contract::runtime::font_facts::stack_facts(ctx), false};
    std::size_t round = 0;
    for (auto _ : state) {
      state.PauseTiming();
      std::vector<std::string> paths;
      for (std::size_t i = 0; i < 1000; ++i) {
        // The round and the index keep each path new to the context. Round 0 with i = 3 gives
        // "/home/someone/projects/suite-0/modules/module_3/resources/a rather long file name
        // number 3.txt".
        paths.push_back("/home/someone/projects/suite-" + std::to_string(round) + "/modules/module_" + std::to_string(i) +
                        "/resources/a rather long file name number " + std::to_string(i) + ".txt");
      }
      ++round;
      state.ResumeTiming();
      for (std::size_t i = 0; i < paths.size(); ++i) {
        // Steps through 25 widths, from 80 at i = 0 to 272 at i = 24, and starts again at 80 for i
        // = 25. Each width therefore gets 40 of the 1,000 paths.
        const float width = 80.0F + static_cast<float>(i % 25) * 8.0F;
        benchmark::DoNotOptimize(label_run(paths[i], text::overflow::TRUNCATE_PATH).layout(ctx, look, width));
      }
    }
  });
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PathsTruncated)->Unit(benchmark::kMillisecond);

}  // namespace
