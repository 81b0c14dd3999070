// The drawing kit's heavy paths: a concave fill of 1,000 vertices, marching ants round a large
// selection, and thumbnails streaming through the texture store with eviction (per-put cost at
// several fill levels, which should stay flat).

#include <benchmark/benchmark.h>

#include <gui/context.hpp>

#include <cmath>
#include <numbers>
#include <vector>

#include <tovrin_theme/builtins.hpp>

#include "tovrin_ui_contract/primitives/kit.hpp"
#include "tovrin_ui_contract/primitives/textures/store.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace {

namespace prim = tovrin_ui_contract::primitives;

const tovrin_ui_contract::runtime::theme::tokens::UiTokens& bench_tokens() {
  static const auto t = tovrin_ui_contract::runtime::theme::tokens::UiTokens::of_theme(tovrin_theme::builtins::BUILTINS[0], {},
                                                                                 std::nullopt, {});
  return t;
}

// A gear-like outline: every other vertex pulled in, so half the vertices are reflex.
std::vector<gui::Pos2> gear(std::size_t n) {
  std::vector<gui::Pos2> out;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const double r = i % 2 == 0 ? 400.0 : 330.0;
    out.push_back({static_cast<float>(500.0 + r * std::cos(a)), static_cast<float>(500.0 + r * std::sin(a))});
  }
  return out;
}

void BM_FillPolygonConcave1000(benchmark::State& state) {
  const auto outline = gear(1000);
  for (auto _ : state) {
    auto mesh = prim::kit::fill_polygon(outline, {0, 0, 200, 255}, 0.5F);
    benchmark::DoNotOptimize(mesh);
  }
}
BENCHMARK(BM_FillPolygonConcave1000);

void BM_MarchingAnts4000At2x(benchmark::State& state) {
  const auto& t = *bench_tokens().tokens;
  const std::vector<gui::Pos2> selection{{10, 10}, {4010, 10}, {4010, 4010}, {10, 4010}};
  const gui::Rect clip{{0, 0}, {4100, 4100}};
  for (auto _ : state) {
    auto shapes = prim::kit::marching_ants(t, selection, true, clip, 0.0, 2.0F);
    benchmark::DoNotOptimize(shapes);
  }
}
BENCHMARK(BM_MarchingAnts4000At2x);

// Puts 64 x 64 thumbnails into an atlas store after `range(0)` are already in it, a new frame every
// 50 puts so that eviction can free what earlier frames used.
void BM_ThumbnailPut(benchmark::State& state) {
  gui::Context ctx;
  prim::textures::store::TextureStore<std::uint64_t> store;
  store.atlas = true;
  store.atlas_max_side = 512;
  store.max_bytes = 32ULL << 20;
  store.max_entries = 512;
  store.id = 1;
  const gui::ColorImage thumb = gui::ColorImage::filled(64, 64, {10, 20, 30, 255});
  std::uint64_t key = 0;
  auto put = [&] {
    if (key % 50 == 0) (void)ctx.run(gui::RawInput{}, [](const gui::Context&) {});
    (void)store.put(ctx, key, 0, thumb);
    ++key;
  };
  for (std::int64_t i = 0; i < state.range(0); ++i) put();
  for (auto _ : state) put();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThumbnailPut)->Arg(0)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
