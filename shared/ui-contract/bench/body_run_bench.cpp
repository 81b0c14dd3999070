// Body runs of a settings-page-like tree (a 30-tool bar over 6 sections of 8 labelled fields), one
// frame per iteration: cold measures the tree every frame, warm serves the kept measure. Counts the
// children runs, measuring sweeps and heap allocations per frame.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace body = tovrin_ui_contract::layout::body;
namespace facts = tovrin_ui_contract::layout::facts;
using rt::env::Env;
using rt::env::Restore;

// Totals over both the measuring and the real runs; run_frames clears them after its warm-up and
// divides them by the number of frames.
struct Counts {
  std::int64_t children_runs = 0;
  std::int64_t sweeps = 0;
};

struct Ids {
  gui::Id page = gui::Id::make("settings page");
  gui::Id bar = gui::Id::make("settings toolbar");
  std::vector<gui::Id> tools;
  std::vector<gui::Id> sections;
  std::vector<gui::Id> fields;  // 8 per section, then each field's filler at +48
  Ids() {
    for (std::uint64_t i = 0; i < 30; ++i) tools.push_back(bar.with(i));
    for (std::uint64_t s = 0; s < 6; ++s) sections.push_back(page.with(std::string_view("section")).with(s));
    for (std::uint64_t f = 0; f < 96; ++f) fields.push_back(page.with(std::string_view("field")).with(f));
  }
};

// Places one tool of the bar, and behaves by what the row asks of it. In Report mode it states how
// far it can shrink and is still placed at full width; in Apply mode it takes the width decided
// for it; with no report it is simply placed.
void tool(gui::Ui& ui, const Ids& ids, std::size_t i) {
  const gui::Context& ctx = ui.ctx();
  float w = 40.0F + static_cast<float>(i % 5) * 10.0F;
  std::optional<facts::RowReport> report;
  {
    // The environment is held for this block only; the report is copied out, so it can be used
    // after the environment is gone.
    const Env env = Env::of(ui);
    report = facts::row_report(*env);
  }
  if (report && report->kind == facts::ShrinkMode::Report) {
    // Every third tool has a priority, from i % 4: tool 3 gets 3, tool 6 gets 2, tool 12 gets 0,
    // and tool 4 none. With a full width of 80, tool 4 reports 48 as its smaller width.
    const auto priority = i % 3 == 0 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(i % 4)) : std::nullopt;
    body::report_shrink(ctx, ids.bar, ids.tools[i], std::pair{w * 0.6F, 24.0F}, false, priority, w, w);
  } else if (report && report->kind == facts::ShrinkMode::Apply) {
    if (const auto d = body::kept_decision(ctx, ids.bar, ids.tools[i])) {
      // A dropped tool places nothing, so it takes no cell in the row.
      if (d->decision.dropped) return;
      w = d->decision.width;
    }
  }
  body::place_in_cell(ui, {}, w, 24.0F);
}

// Builds the page from nested callbacks, each counting its own run. If every body ran its children
// once, a call would count 56: the page, the bar, 6 sections and 48 fields. Runs beyond that come
// from bodies that run their children more than once.
void settings_page(gui::Ui& ui, const Ids& ids, Counts& counts) {
  const auto tools = [&](gui::Ui& c) {
    counts.children_runs += 1;
    for (std::size_t i = 0; i < ids.tools.size(); ++i) tool(c, ids, i);
  };
  const auto sections = [&](gui::Ui& c) {
    counts.children_runs += 1;
    {
      body::RunCallback bar(tools);
      body::run_body_measured(c, Env::of(c), ids.bar, body::BodyLayout{body::BodyLayout::Row{}}, std::nullopt, 0, bar,
                              4, 4);
    }
    for (std::size_t s = 0; s < ids.sections.size(); ++s) {
      // Captures `s` and the other locals by reference, so the section's body has to run before
      // this turn of the loop ends.
      const auto fields = [&](gui::Ui& sc) {
        counts.children_runs += 1;
        body::place_in_cell(sc, {}, 200, 28);  // the title
        for (std::size_t f = 0; f < 8; ++f) {
          // Eight ids per section: section 2, field 3 uses index 19, and the last field uses 47.
          const gui::Id field = ids.fields[s * 8 + f];
          const auto labelled = [&](gui::Ui& fc) {
            counts.children_runs += 1;
            body::place_in_cell(fc, {}, 120, 20);
            // Asked after the label is placed, because the room passed in is read from the flow as
            // it stands at this point.
            const float w = body::fill_size(fc, field, tovrin_behavior::flow::Axis::Horizontal, true, 80,
                                            body::flow_fill_room(fc).width);
            body::place_in_cell(fc, {}, w, 20);
          };
          body::RunCallback row(labelled);
          sc.scope_builder(gui::UiBuilder{}, [&](gui::Ui& fr) {
            body::run_body_measured(fr, Env::of(fr), field, body::BodyLayout{body::BodyLayout::Row{}}, 20.0F, 0, row,
                                    4, 4);
          });
        }
      };
      body::RunCallback section(fields);
      c.scope_builder(gui::UiBuilder{}, [&](gui::Ui& sr) {
        body::run_body_measured(sr, Env::of(sr), ids.sections[s], body::BodyLayout{}, std::nullopt, 0, section, 4, 4);
      });
    }
  };
  body::RunCallback page(sections);
  body::run_body_measured(ui, Env::of(ui), ids.page, body::BodyLayout{}, std::nullopt, 0, page, 4, 4);
}

// Runs the page twice when it measures: first on a child surface inside the measuring scope, then
// for real on `ui`. When a kept measure serves, only the real run is left.
void page_pass(const gui::Context& ctx, const Ids& ids, Counts& counts, bool warm) {
  gui::UiBuilder b;
  b.kind(gui::UiKind::CentralPanel);
  b.rect(gui::Rect::from_min_size({0, 0}, {900, 2000}));
  b.layout = gui::Layout::top_down();
  gui::Ui ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("bench")}, gui::Id::make("bench"), b);
  rt::measure::measuring(ctx, [&] {
    // The key must equal the one given to end_measure below, or the kept measure would not be
    // recognised. The cold run never asks, so it measures on every pass.
    if (warm && rt::layout_memory::kept_serves(ctx, ids.page, std::string("page"))) return;
    // begin_measure and end_measure enclose the sweep; the early return above comes before both,
    // so they stay paired.
    rt::layout_memory::begin_measure(ctx, ids.page);
    const auto surface = body::laid_out_child(ui, ui.layout());
    counts.sweeps += 1;
    settings_page(*surface, ids, counts);
    rt::layout_memory::end_measure(ctx, ids.page, std::string("page"));
  });
  settings_page(ui, ids, counts);
}

void run_frames(benchmark::State& state, bool warm) {
  tovrin_ui_testing::Harness h;
  const Ids ids;
  Counts counts;
  // The first of these two frames has no kept measure to serve, even when warm. Both come before
  // the counts are reset, so that first sweep stays out of the averages.
  h.frame([&](const gui::Context& ctx) { page_pass(ctx, ids, counts, warm); });
  h.frame([&](const gui::Context& ctx) { page_pass(ctx, ids, counts, warm); });
  counts = {};
  std::int64_t frames = 0;
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) {
    h.frame([&](const gui::Context& ctx) { page_pass(ctx, ids, counts, warm); });
    h.advance(1.0 / 60.0);
    frames += 1;
  }
  // The real run is part of this figure too, so the cost of measuring shows as the difference
  // between cold and warm.
  state.counters["children_runs_per_frame"] = static_cast<double>(counts.children_runs) / static_cast<double>(frames);
  state.counters["sweeps_per_frame"] = static_cast<double>(counts.sweeps) / static_cast<double>(frames);
}

void BM_SettingsPageCold(benchmark::State& state) { run_frames(state, false); }
BENCHMARK(BM_SettingsPageCold)->Unit(benchmark::kMicrosecond);

void BM_SettingsPageWarm(benchmark::State& state) { run_frames(state, true); }
BENCHMARK(BM_SettingsPageWarm)->Unit(benchmark::kMicrosecond);

}  // namespace
