// The runtime's fixed cost of one pass: the same frame run on a bare toolkit context and on one
// with the runtime installed (its input hook, the begin steps and the end of the pass), with an
// empty tree or 1,000 widget shapes, in 1 or 4 viewports. The difference of the two is the
// runtime's share; each reports the heap allocations it makes per frame once the frame is steady.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>
#include <gui/response.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/wiring/install.hpp"

namespace end_pass_bench {
namespace {

namespace rt = tovrin_ui_contract::runtime;
using Allocs = tovrin_test_support::allocations::PerIteration;

const gui::LayerId PAGE{gui::Order::Middle, gui::Id::make("page")};

gui::RawInput input_of(gui::ViewportId id, std::optional<gui::ViewportId> parent,
                       const std::vector<gui::ViewportId>& open) {
  gui::RawInput in;
  in.viewport_id = id;
  in.screen_rect = gui::Rect::from_min_size({0, 0}, {800, 600});
  in.viewports[gui::ViewportId::ROOT] = gui::ViewportInfo{.inner_rect = in.screen_rect};
  for (auto v : open) in.viewports[v] = gui::ViewportInfo{.parent = gui::ViewportId::ROOT, .inner_rect = in.screen_rect};
  in.viewports[id].parent = parent;
  return in;
}

void shapes(const gui::Context& ctx, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) {
    const float x = static_cast<float>(i % 40) * 20.0F;
    const float y = static_cast<float>(i / 40) * 20.0F;
    const gui::Rect r = gui::Rect::from_min_size({x, y}, {18, 18});
    (void)ctx.create_widget({.id = gui::Id::make(static_cast<std::uint64_t>(i)),
                             .layer_id = PAGE,
                             .rect = r,
                             .interact_rect = r,
                             .sense = gui::Sense::click()});
  }
}

// range(0): shapes per viewport, range(1): viewports, range(2): 1 with the runtime installed.
void BM_Pass(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  std::vector<gui::ViewportId> open;
  for (std::int64_t i = 1; i < state.range(1); ++i) open.push_back(gui::ViewportId::from_hash(0x5000 + static_cast<std::uint64_t>(i)));
  gui::Context ctx;
  if (state.range(2) != 0) {
    tovrin_ui_testing::install_pass_steps(ctx);
    if (!tovrin_ui_contract::wiring::install::install(ctx, {})) state.SkipWithError("the runtime did not install");
  }
  ctx.set_embed_viewports(false);
  ctx.set_immediate_viewport_renderer([&](const gui::Context& c, gui::ImmediateViewport& vp) {
    (void)c.run(input_of(vp.id, vp.parent, open), vp.ui);
  });
  const auto ui = [&](const gui::Context& c) {
    shapes(c, n);
    for (auto v : open) {
      c.show_viewport_immediate(v, {}, [&](const gui::Context& inner, gui::ViewportClass) { shapes(inner, n); });
    }
  };
  // Steady state: every record the passes keep exists.
  for (int i = 0; i < 8; ++i) (void)ctx.run(input_of(gui::ViewportId::ROOT, std::nullopt, open), ui);
  Allocs allocs(state);
  for (auto _ : state) {
    auto out = ctx.run(input_of(gui::ViewportId::ROOT, std::nullopt, open), ui);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Pass)->ArgsProduct({{0, 1000}, {1, 4}, {0, 1}})->ArgNames({"shapes", "viewports", "runtime"});

}  // namespace
}  // namespace end_pass_bench
