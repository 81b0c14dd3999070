// Icons: rasterising every icon of a pack at 16, 24 and 32 pixels with nothing cached, and a warm
// frame painting 500 icons from their cached textures, beside an empty frame for the toolkit's own
// cost. Each reports the heap allocations it makes per iteration.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>
#include <gui/painter.hpp>

#include <tovrin_theme/builtins.hpp>

#include "tovrin_ui_contract/primitives/icon.hpp"
#include "tovrin_ui_contract/runtime/theme/icon_set.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace {

namespace prim = tovrin_ui_contract::primitives;
using prim::icon::IconTints;
using prim::icon::SvgIcon;
using tovrin_ui_contract::runtime::theme::svg_set::IconSet;

using Allocs = tovrin_test_support::allocations::PerIteration;

const tovrin_ui_contract::runtime::theme::tokens::UiTokens& bench_tokens() {
  static const auto t = tovrin_ui_contract::runtime::theme::tokens::UiTokens::of_theme(tovrin_theme::builtins::BUILTINS[0], {},
                                                                                 std::nullopt, {});
  return t;
}

// range(0): the pack; range(1): the side in pixels.
void BM_RasteriseAllIconsCold(benchmark::State& state) {
  const IconSet set{static_cast<IconSet::Pack>(state.range(0))};
  const auto side = static_cast<float>(state.range(1));
  const auto names = tovrin_ui_contract::runtime::theme::svg_set::names();
  std::vector<SvgIcon> icons;
  for (const auto name : names) icons.push_back(SvgIcon::of(bench_tokens(), set, false, name, side, false));
  Allocs allocs(state);
  for (auto _ : state) {
    for (const auto& icon : icons) {
      auto image = icon.layer(tovrin_ui_contract::runtime::theme::svg_set::Layer::Base, side, 1.0F);
      benchmark::DoNotOptimize(image);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
  state.SetLabel(std::string(tovrin_ui_contract::runtime::theme::svg_set::to_string(set)));
}
BENCHMARK(BM_RasteriseAllIconsCold)
    ->ArgsProduct({{static_cast<std::int64_t>(IconSet::LUCIDE), static_cast<std::int64_t>(IconSet::PHOSPHOR),
                    static_cast<std::int64_t>(IconSet::CARBON), static_cast<std::int64_t>(IconSet::TABLER)},
                   {16, 24, 32}})
    ->Unit(benchmark::kMillisecond);

// range(0): icons painted per frame (0 for the empty frame).
void BM_WarmFrameOfIcons(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto names = tovrin_ui_contract::runtime::theme::svg_set::names();
  gui::Context ctx_;
  const IconTints tints{.fixed = std::nullopt, .base = gui::BLACK, .accent = gui::BLACK};
  // 100 distinct icons, each painted five times: all of them fit the store, so frames only hit.
  const auto frame = [&] {
    return ctx_.run(gui::RawInput{}, [&](const gui::Context& ctx) {
      const gui::Painter painter(ctx, gui::LayerId::background(), gui::Rect::everything());
      for (std::size_t i = 0; i < count; ++i) {
        const float x = static_cast<float>(i % 25) * 20.0F;
        const float y = static_cast<float>(i / 25) * 20.0F;
        prim::icon::paint_glyph(painter, bench_tokens(), IconSet{IconSet::LUCIDE}, false, names[(i * 7) % 100],
                                {{x, y}, {x + 16.0F, y + 16.0F}}, tints);
      }
    });
  };
  for (int i = 0; i < 3; ++i) benchmark::DoNotOptimize(frame());
  Allocs allocs(state);
  for (auto _ : state) {
    auto out = frame();
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_WarmFrameOfIcons)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
