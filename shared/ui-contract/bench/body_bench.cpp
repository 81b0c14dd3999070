// Region layout, scroll bar geometry and rule painting for 1,000 bodies per iteration, with the
// heap allocations each makes (none in a steady frame).

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>
#include <gui/painter.hpp>

#include <memory>
#include <vector>

#include <tovrin_theme/tokens.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/style/paint.hpp"

namespace body_bench {

namespace body = tovrin_ui_contract::contract::body;
namespace container = tovrin_ui_contract::contract::container;

constexpr int BODIES = 1000;

// Varies the regions by index so that the benchmarks meet many combinations: body 0 has a header,
// a footer and an end region, body 6 a header and a footer, body 7 none of them.
std::vector<body::BodyHooks> bodies() {
  std::vector<body::BodyHooks> out(BODIES);
  for (int i = 0; i < BODIES; ++i) {
    container::ContainerProps p;
    if (i % 2 == 0) p.with_header(container::HeaderRegion{.rule = 1, .side = i % 4 == 0});
    if (i % 3 == 0) p.with_footer(container::FooterRegion{.rule = 1, .place = container::FooterPlace::Below});
    if (i % 5 == 0) p.with_end(container::EndRegion{.rule = true});
    container::Scroll s;
    // Axes and bars both take the values 0, 1, 2 in turn and so always move together; body 4 gets
    // value 1 for both. The casts rely on both enums having these three values.
    s.axes = static_cast<container::Axes>(i % 3);
    s.bars = static_cast<container::Bars>(i % 3);
    p.with_scroll(s).with_gutter(3);
    // The hooks share ownership of a copy, because `p` is gone at the end of this turn.
    out[i].props = std::make_shared<const container::ContainerProps>(p);
    out[i].width_given = out[i].height_given = i % 2 == 0;
    out[i].content_took = gui::Vec2{120.0F + static_cast<float>(i % 40), 300.0F};
    out[i].scroll.content = {400.0F, 900.0F};
    out[i].rules = {.top_offset = 0, .top_rule = 1, .top_gap = 2, .header_rule = 1, .footer_rule = 1, .end_rule = 1};
  }
  return out;
}

// Passed for every body, including those whose props have no such region.
const body::regions::RegionSizes SIZES{.header = gui::Vec2{100, 20}, .end = gui::Vec2{60, 80},
                                       .reserved_footer = gui::Vec2{80, 24}};

void BM_Regions(benchmark::State& state) {
  const auto all = bodies();
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) {
    for (int i = 0; i < BODIES; ++i) {
      // Widths run from 400 to 406, so neighbouring bodies get different frames while each
      // iteration repeats the same work. The flag after the frame is true for odd bodies, which
      // are the ones without a header.
      const gui::Rect frame{{0, 0}, {400.0F + static_cast<float>(i % 7), 300}};
      benchmark::DoNotOptimize(all[i].regions(frame, i % 2 == 1, SIZES, 8, 8, 400, 300, true));
    }
  }
}
BENCHMARK(BM_Regions);

void BM_ScrollGeometry(benchmark::State& state) {
  const auto all = bodies();
  const tovrin_theme::tokens::Tokens tokens{};
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) {
    for (int i = 0; i < BODIES; ++i) {
      benchmark::DoNotOptimize(all[i].scroll_geometry({{0, 0}, {300, 200}}, i % 2 == 1, tokens));
    }
  }
}
BENCHMARK(BM_ScrollGeometry);

void BM_PaintRules(benchmark::State& state) {
  const auto all = bodies();
  std::vector<body::regions::RegionRecord> records;
  // The regions are laid out ahead of the timed loop, which then only paints their rules.
  for (int i = 0; i < BODIES; ++i) records.push_back(all[i].regions({{0, 0}, {400, 300}}, i % 2 == 1, SIZES, 0, 0, 400, 300, true));
  tovrin_ui_testing::Harness h;
  const tovrin_theme::tokens::Tokens tokens{};
  const auto look = tovrin_ui_contract::style::paint::rule_look(tokens, tovrin_ui_contract::style::paint::RuleKind::Divider);
  const gui::LayerId layer{gui::Order::Middle, gui::Id::make("body_bench")};
  long painted_allocs = 0;
  long frames = 0;
  for (auto _ : state) {
    // The time covers the whole harness frame, while allocations are counted around the painting
    // alone.
    h.frame([&](const gui::Context& ctx) {
      const gui::Painter painter(ctx, layer, gui::Rect::everything());
      const long before = tovrin_test_support::allocations::count();
      for (const auto& r : records) body::regions::paint_rules_with(painter, look, r.rules);
      // The first frames grow the recycled shape list; a steady frame reuses it.
      if (frames >= 2) painted_allocs += tovrin_test_support::allocations::count() - before;
    });
    ++frames;
  }
  // Divides by the counted frames only: 100 frames give 98. With one or two frames nothing was
  // counted, and the floor of 1 avoids a division by zero or a negative number.
  state.counters["paint_allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(painted_allocs) / static_cast<double>(std::max<long>(frames - 2, 1)));
}
BENCHMARK(BM_PaintRules);

}  // namespace body_bench
