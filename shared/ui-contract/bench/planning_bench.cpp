// Planning a settings page of 200 bodies in one warm frame: each opens its measuring room, asks the
// measure plan whether its kept measure serves, and plans its content. Counts the heap allocations
// of those calls alone and how many bodies reuse.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <memory>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/contract/body/measure.hpp"
#include "contract/body/plan.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"

namespace planning_bench {

namespace body = tovrin_ui_contract::contract::body;
namespace container = tovrin_ui_contract::contract::container;
namespace lm = tovrin_ui_contract::runtime::layout_memory;
using tovrin_ui_contract::runtime::env::Env;

constexpr int BODIES = 200;

// Varies the props by index so that the bodies do not all plan alike. Body 6 gets pad 2, fill Both
// and a header but no end region. The header follows from the pad's parity, so the page holds 4 *
// 2 * 2 = 16 different combinations.
std::vector<body::BodyHooks> page_bodies() {
  std::vector<body::BodyHooks> out(BODIES);
  for (int i = 0; i < BODIES; ++i) {
    container::ContainerProps p;
    p.with_pad(static_cast<std::uint8_t>(i % 4)).with_fill(i % 3 == 0 ? tovrin_ui_contract::contract::props::Fill::Both : tovrin_ui_contract::contract::props::Fill::None);
    if (i % 2 == 0) p.with_header(container::HeaderRegion{.rule = 1, .gap = 2});
    if (i % 5 == 0) p.with_end(container::EndRegion{.rule = true});
    out[i].props = std::make_shared<const container::ContainerProps>(p);
    out[i].measuring = true;
  }
  return out;
}

// Depends on the index alone, so a body has the same id in every frame and can find the measure
// kept for it earlier.
gui::Id body_id(int i) { return gui::Id::make("planning bench").with(static_cast<std::uint64_t>(i)); }

// Makes a new page Ui marked as a sizing pass, with the same ids and the same 640 by 4000 bounds
// each time, so the room does not vary between frames.
gui::Ui sizing_page(const gui::Context& ctx) {
  gui::UiBuilder b;
  b.kind(gui::UiKind::CentralPanel);
  b.max_rect = gui::Rect{{0, 0}, {640, 4000}};
  b.make_sizing_pass();
  return gui::Ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("planning bench page")},
                 gui::Id::make("planning bench page"), b);
}

// One pass over the page; keeps a measure for every body that measured.
void page_pass(const gui::Context& ctx, std::vector<body::BodyHooks>& bodies, long& allocs, int& reused) {
  gui::Ui ui = sizing_page(ctx);
  const Env env = Env::of(ui);
  tovrin_ui_contract::contract::run::MeasuringInputs in;
  // The inputs hold plain pointers to the local ui and env, which outlive the measuring call
  // below.
  in.ui = &ui;
  in.env = &env;
  in.width = 600.0F;
  tovrin_ui_contract::runtime::measure::measuring(ctx, [&] {
    for (int i = 0; i < BODIES; ++i) {
      body::BodyHooks& b = bodies[i];
      const gui::Id id = body_id(i);
      // The count brackets three calls: opening the room, asking for the plan and planning the
      // content. Taking a reused measure and storing a new one happen after it is read again, so
      // their allocations are left out.
      const long before = tovrin_test_support::allocations::count();
      b.measure_open_room(in, id, true, true);
      const body::measure::MeasurePlan plan = b.measure_plan(in, id, false);
      // Any decision other than Measure counts as reuse.
      const bool reuses = plan.decision != body::measure::Decision::Measure;
      auto content = b.plan_content(ui, env, id, true, nullptr, std::nullopt);
      benchmark::DoNotOptimize(content->regions);
      allocs += tovrin_test_support::allocations::count() - before;
      if (reuses) {
        ++reused;
        benchmark::DoNotOptimize(b.take_reused(plan));
        continue;
      }
      // Stands in for real measuring: a fixed 300 by 40 size is stored for the given room under
      // the plan's own key, so that a later frame's plan can match it. Without this step there
      // would be no kept measure to reuse.
      lm::begin_measure(ctx, id);
      lm::emit(ctx, id, lm::Measured{b.given_room, {300, 40}});
      lm::end_measure(ctx, id, plan.key);
    }
  });
}

void BM_PlanSettingsPage(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  auto bodies = page_bodies();
  long allocs = 0;
  int reused = 0;
  for (int warm = 0; warm < 3; ++warm) h.frame([&](const gui::Context& ctx) { page_pass(ctx, bodies, allocs, reused); });
  // page_pass also adds to both totals during the warm-up frames, so they are cleared here;
  // otherwise the first measuring would leak into the averages.
  allocs = 0;
  reused = 0;
  long frames = 0;
  for (auto _ : state) {
    h.frame([&](const gui::Context& ctx) { page_pass(ctx, bodies, allocs, reused); });
    ++frames;
  }
  state.counters["plan_allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  // Reads 200 when every body reuses its kept measure; a lower figure means that some bodies
  // measured again in steady frames.
  state.counters["reused_per_frame"] = static_cast<double>(reused) / static_cast<double>(frames);
}
BENCHMARK(BM_PlanSettingsPage)->Unit(benchmark::kMicrosecond);

}  // namespace planning_bench
