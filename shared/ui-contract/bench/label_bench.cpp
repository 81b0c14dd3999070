// A form of 200 labelled rows: the label step and the label leaf's run per row, in a steady frame
// (ns and heap allocations per row), after frames that warm the text memo and the style cache.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "contract/label/step.hpp"
#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"

namespace label_bench {

namespace lp = tovrin_ui_contract::contract::label::props;
namespace step = tovrin_ui_contract::contract::label::step;
namespace scope = tovrin_ui_contract::runtime::access::scope;
using tovrin_ui_contract::runtime::env::Env;

// Builds the texts, labels and ids of a form once, then draws the same form in every frame, so
// that a timed frame meets only content seen before. Each row goes through the label step, the
// showing of what it decided and the finish of its access scope, in that order and under one id.
constexpr int ROWS = 200;

struct Form {
  std::vector<std::string> texts;
  std::vector<lp::Label> labels;
  std::vector<gui::Id> ids;
  lp::SideLabel side;

  Form() {
    side.place = {lp::place::Column{}};
    for (int i = 0; i < ROWS; ++i) texts.push_back("Setting number " + std::to_string(i));
    // A second loop, so that all the texts are in place before a label is made from one; growing
    // the vector later would move the strings.
    for (int i = 0; i < ROWS; ++i) {
      labels.push_back(lp::Label::text(texts[static_cast<std::size_t>(i)]));
      ids.push_back(gui::Id::make("label_bench.field").with(static_cast<std::uint64_t>(i)));
    }
  }
};

void show_form(tovrin_ui_testing::Harness& h, const Form& form) {
  h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      const Env env = Env::of(ui);
      for (int i = 0; i < ROWS; ++i) {
        const auto at = static_cast<std::size_t>(i);
        step::LabelRequest r;
        // Rows start 28 apart and are 24 high: row 3 covers y from 84 to 108, and row 4 starts at
        // 112.
        const float y = static_cast<float>(i) * 28.0F;
        r.rect = {{0, y}, {480, y + 24}};
        r.field_id = form.ids[at];
        r.node_id = form.ids[at];
        // The request points into the form, which has to outlive the frame.
        r.own_label = &form.labels[at];
        r.side = &form.side;
        r.room = 480.0F;
        r.least = 160.0F;
        step::Decided d = step::decide_step(ui, env, r);
        benchmark::DoNotOptimize(step::show(ui, env, r, std::move(d), std::nullopt));
        scope::finish(c, form.ids[at], std::nullopt);
      }
    });
  });
}

// One frame counts as 200 iterations, so a frame of 1 ms reads as 5 µs per row. The panel and the
// harness frame are part of that, spread over the rows.
void BM_LabelledRow(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  const Form form;
  for (int i = 0; i < 3; ++i) show_form(h, form);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  while (state.KeepRunningBatch(ROWS)) show_form(h, form);
}
BENCHMARK(BM_LabelledRow);

}  // namespace label_bench
