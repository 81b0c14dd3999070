// The style cache on a hit (no allocation, one SipHash over a few words) and a miss, and the
// shapes of a bevelled surface. Each reports the heap allocations it makes per iteration.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>

#include <tovrin_theme/builtins.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/style/cache.hpp"
#include "tovrin_ui_contract/style/surface.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace {

namespace style = tovrin_ui_contract::style;
namespace cache = style::cache;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
using tovrin_theme::variant::Variant;

using Allocs = tovrin_test_support::allocations::PerIteration;

// Only equality is defined here, and kind is the one thing that tells entries apart: 0 is the
// entry the benchmarks ask for, 1 to 31 are its neighbours in the hit case.
struct BenchKey {
  int kind = 0;
  friend bool operator==(const BenchKey&, const BenchKey&) = default;
};
struct BenchStyle final : style::look::StyleOf<BenchStyle> {
  gui::Color32 ink{};
  explicit BenchStyle(gui::Color32 c) : ink(c) {}
};
// The key is ignored, so all kinds build the same style and a difference in time comes from the
// lookup rather than from the build.
cache::Styled<BenchStyle> bench_style(const BenchKey&, const style::cx::StyleCx& cx) {
  return {BenchStyle(cx.ink_on({40, 40, 40, 255})), false};
}

// Built on the first call and kept for the life of the process, because each request stores the
// address of this object.
const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens() {
  static const auto t = tovrin_ui_contract::runtime::theme::tokens::UiTokens::of_theme(tovrin_theme::builtins::BUILTINS[0], {}, std::nullopt, {});
  return t;
}

// Of the inputs a caller can vary, env is the one used to force a new entry; variant, size and
// pass are fixed. The request holds plain pointers to the context and the tokens, so both must
// outlive it.
cache::Request request(const gui::Context& ctx, std::uint64_t env) {
  cache::Request r;
  r.ctx = &ctx;
  r.tokens = &tokens();
  r.env_key = {env};
  r.variant = Variant{Variant::Look{Emphasis::Solid, Tone::Neutral}};
  r.size = style::cx::ControlSize::Medium;
  r.pass = 1;
  return r;
}

void BM_StyleCacheHit(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  const auto r = request(h.ctx(), 1);
  // A handful of other entries beside it, as a real frame has.
  for (int k = 1; k < 32; ++k) cache::resolve_style<BenchKey, BenchStyle>(r, BenchKey{k}, &bench_style);
  h.frame([&](const gui::Context& ctx) {
    tovrin_ui_contract::runtime::pass_state::with_component_tree(ctx, [&]() noexcept {
      // Resolves key 0 once before the allocation counter exists, so the first build is neither
      // timed nor counted and the loop only repeats a known request.
      cache::resolve_style<BenchKey, BenchStyle>(r, BenchKey{0}, &bench_style);
      Allocs allocs(state);
      for (auto _ : state) {
        auto s = cache::resolve_style<BenchKey, BenchStyle>(r, BenchKey{0}, &bench_style);
        benchmark::DoNotOptimize(s.get());
      }
    });
  });
}
BENCHMARK(BM_StyleCacheHit);

void BM_StyleCacheMiss(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  // Incremented before use, so the iterations ask for 2, 3, 4 and so on. No value comes back
  // within a run, which keeps an earlier iteration's entry from answering a later one.
  std::uint64_t env = 1;
  Allocs allocs(state);
  for (auto _ : state) {
    // A new environment each time: what a pinch zoom step asks.
    auto s = cache::resolve_style<BenchKey, BenchStyle>(request(h.ctx(), ++env), BenchKey{0}, &bench_style);
    benchmark::DoNotOptimize(s.get());
  }
}
BENCHMARK(BM_StyleCacheMiss);

void BM_BevelSurfaceShapes(benchmark::State& state) {
  const tovrin_theme::theme::ThemeDef* classic = &tovrin_theme::builtins::BUILTINS[0];
  // The first built-in theme stays selected if no id matches, so the benchmark still runs on a
  // list without the classic theme.
  for (const auto& d : tovrin_theme::builtins::BUILTINS) {
    if (d.id.text() == "tovrin.classic") classic = &d;
  }
  const auto t = tovrin_ui_contract::runtime::theme::tokens::UiTokens::of_theme(*classic, {}, std::nullopt, {});
  auto s = style::surface::surface_style(*t.tokens, style::surface::SurfaceKind::Raised);
  s.radius = gui::CornerRadius::same(8);
  // Theme lookup, token building and the surface style are done by now, so the counter sees just
  // the shapes calls.
  Allocs allocs(state);
  for (auto _ : state) {
    auto shapes = s.shapes(std::nullopt, {{10, 10}, {130, 42}}, tovrin_ui_contract::style::surface_shapes::Corners::All,
                           false, 2.0F);
    benchmark::DoNotOptimize(shapes.data());
  }
}
BENCHMARK(BM_BevelSurfaceShapes);

}  // namespace

BENCHMARK_MAIN();
