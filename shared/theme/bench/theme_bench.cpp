// Costs of the per-frame and per-resolution colour work, and of reading a size set.

#include <benchmark/benchmark.h>

#include "tovrin_theme/builtins.hpp"
#include "tovrin_theme/color.hpp"
#include "tovrin_theme/contrast.hpp"
#include "tovrin_theme/derive.hpp"
#include "format_parse.hpp"
#include "format_sizes.hpp"
#include "tovrin_theme/ramp.hpp"
#include "tovrin_theme/resolve.hpp"
#include "tovrin_theme/scale.hpp"
#include "sizes.hpp"

namespace {

using tovrin_theme::color::Oklch;
using tovrin_theme::color::Rgba;

void BM_GamutMapOutside(benchmark::State& state) {
  // So much chroma at this lightness lies outside sRGB, so the conversion has to deal with a
  // colour it can't show as it is. DoNotOptimize keeps the compiler from dropping the unused
  // result.
  Oklch vivid{0.7, 0.4, 145};
  for (auto _ : state) benchmark::DoNotOptimize(vivid.to_rgba());
}
BENCHMARK(BM_GamutMapOutside);

void BM_EnsureContrast(benchmark::State& state) {
  // By the WCAG formula this pair has a contrast of about 2.2 to 1, below the 4.5 asked for, so
  // the ink can't simply be handed back as good enough.
  Rgba ink = Rgba::rgb(150, 170, 230);
  Rgba bg = Rgba::rgb(250, 250, 250);
  for (auto _ : state) benchmark::DoNotOptimize(tovrin_theme::contrast::ensure_contrast(ink, bg, 4.5));
}
BENCHMARK(BM_EnsureContrast);

void BM_EasingAt(benchmark::State& state) {
  // A point strictly between 0 and 1, so the cost isn't that of an end of the curve.
  float t = 0.37f;
  for (auto _ : state) benchmark::DoNotOptimize(tovrin_theme::scale::at(tovrin_theme::scale::Easing::Standard, t));
}
BENCHMARK(BM_EasingAt);

void BM_ChromaticRamp(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tovrin_theme::ramp::Ramp::from_seed(Rgba::rgb(40, 100, 220), false, true));
}
BENCHMARK(BM_ChromaticRamp);

void BM_ParseSizes(benchmark::State& state) {
  // Built before the loop, so that the time covers parsing and not making the text.
  auto text = tovrin_theme::sizes::COMFORTABLE.text();
  for (auto _ : state) benchmark::DoNotOptimize(tovrin_theme::format::sizes::parse_sizes(text));
}
BENCHMARK(BM_ParseSizes);

void BM_MeasureAllRules(benchmark::State& state) {
  // Only the panel is given a colour of its own; the run measures the cost of checking the rules,
  // not whether these tokens meet them.
  tovrin_theme::derive::ColorTokens tokens{};
  tokens.surface.panel = Rgba::rgb(245, 245, 247);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tovrin_theme::derive::measure(tokens, tovrin_theme::derive::CONTRAST_RULES, tovrin_theme::theme::Contrast::High));
  }
}
BENCHMARK(BM_MeasureAllRules);

// Runs at start and on every theme switch: every built-in theme in each mode it offers.
void BM_ResolveAllBuiltins(benchmark::State& state) {
  using namespace tovrin_theme;
  auto contrast = state.range(0) ? theme::Contrast::High : theme::Contrast::Standard;
  // Fetched ahead of the loop, which keeps the cost of getting the list out of the time.
  const auto& themes = *builtins::BUILTINS;
  resolve::AppSizes sizes;
  for (auto _ : state) {
    for (const auto& t : themes) {
      // One iteration resolves each theme twice, light and dark, at one contrast: 5 themes would
      // make 10 calls. The time is for the whole list, so it grows with each theme added.
      for (bool dark : {false, true}) {
        benchmark::DoNotOptimize(resolve::resolve_core(t, {dark, contrast}, std::nullopt, sizes));
      }
    }
  }
}
// Runs twice: 0 selects standard contrast and 1 high.
BENCHMARK(BM_ResolveAllBuiltins)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ParseDefaultTheme(benchmark::State& state) {
  auto text = tovrin_theme::builtins::TEXTS[0].text;
  for (auto _ : state) benchmark::DoNotOptimize(tovrin_theme::format::parse::parse(text));
}
BENCHMARK(BM_ParseDefaultTheme)->Unit(benchmark::kMicrosecond);

}  // namespace
