// The environment's hot paths: finding the environment of a region 30 levels deep, deriving layers
// and rooms, theme tokens found in the cache versus resolved, the first build of every unit reader,
// and the common words of a words handle.

#include <benchmark/benchmark.h>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <memory>
#include <vector>

#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/theme/token_cache.hpp"
#include "tovrin_ui_contract/runtime/env/units.hpp"
#include "tovrin_ui_contract/runtime/word_sets/common.hpp"

namespace {

using namespace tovrin_ui_contract::runtime::env;

// The page keeps using the context it is given, so each caller declares the context before the
// page.
gui::Ui bench_page(const gui::Context& ctx) {
  return gui::Ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("bench")}, gui::Id::make("bench"), {});
}

void BM_EnvOfDeepRegion(benchmark::State& state) {
  gui::Context ctx;
  auto page = bench_page(ctx);
  const Env root = Env::from_root(ctx, root::RootEnv{}, nullptr, 1.0F);
  Env::set_root(ctx, gui::ViewportId::ROOT, root);
  // The environment is installed on the page alone. None of the children gets its own, so the
  // lookup from the last one has to find what was installed 30 levels up.
  Env::install_for(page, root.capture());
  std::vector<gui::Ui> chain;
  // Room for all 30 levels up front keeps the regions in place while the chain grows from its own
  // last element.
  chain.reserve(30);
  chain.push_back(page.new_child({}));
  for (int i = 1; i < 30; ++i) chain.push_back(chain.back().new_child({}));
  for (auto _ : state) benchmark::DoNotOptimize(Env::of(chain.back()));
}
BENCHMARK(BM_EnvOfDeepRegion);

void BM_CaptureAndNewRoom(benchmark::State& state) {
  gui::Context ctx;
  const Env root = Env::from_root(ctx, root::RootEnv{}, nullptr, 1.0F);
  // Both operations run in each iteration, so the reported time is their sum.
  for (auto _ : state) {
    benchmark::DoNotOptimize(root.capture());
    benchmark::DoNotOptimize(root.new_room());
  }
}
BENCHMARK(BM_CaptureAndNewRoom);

void BM_TokensFor(benchmark::State& state) {
  gui::Context ctx;
  const bool miss = state.range(0) != 0;
  tovrin_ui_contract::runtime::theme::tokens::TokenInputs in;
  in.theme_id = root::default_theme_id();
  in.app_sizes = root::default_app_sizes();
  // Fills the cache before the loop, so with argument 0 every timed call asks for inputs already
  // resolved.
  tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, in);
  for (auto _ : state) {
    // A fresh sizes object never matches: every call resolves the whole theme.
    if (miss) in.app_sizes = root::default_app_sizes();
    benchmark::DoNotOptimize(tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, in));
  }
}
BENCHMARK(BM_TokensFor)->Arg(0)->Arg(1)->ArgNames({"miss"});

void BM_AllUnitReadersFirstBuild(benchmark::State& state) {
  const auto words = std::make_shared<const tovrin_i18n::words::Words>();
  for (auto _ : state) {
    // A new object in each iteration means that no reader exists yet. Its construction is timed
    // too, while the words are shared from outside the loop.
    const auto u = units::Units::new_(nullptr, units::english_words(), words, false);
    // The counter is 8 bits wide, so UNIT_COUNT must not exceed 255; beyond that it would wrap to
    // 0 and the loop would never end.
    for (std::uint8_t i = 0; i < units::UNIT_COUNT; ++i) benchmark::DoNotOptimize(u.reader(i));
    benchmark::DoNotOptimize(u.reader(units::NO_UNIT));
  }
}
BENCHMARK(BM_AllUnitReadersFirstBuild);

void BM_CommonWordsSet(benchmark::State& state) {
  const bool first = state.range(0) != 0;
  tovrin_i18n::words::Words words;
  for (auto _ : state) {
    // With argument 1 the handle is replaced before each call, outside the timed part, so the set
    // is always asked of a new one. With 0 a single handle serves the whole run.
    if (first) {
      state.PauseTiming();
      words = tovrin_i18n::words::Words();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(words.set<tovrin_ui_contract::runtime::words::common::CommonWords>());
  }
}
BENCHMARK(BM_CommonWordsSet)->Arg(0)->Arg(1)->ArgNames({"first"});

}  // namespace

// Defines main, so this file must be linked into a program that has no other.
BENCHMARK_MAIN();
