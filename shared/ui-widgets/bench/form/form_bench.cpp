// Steady frames of a form group of 32 labelled rows, each with a line of help; of 100 slider fields
// with their number fields; and of a group of 32 stacked slider fields: the frame time and the heap
// allocations of a steady frame, and the group's measuring sweeps in a frame.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <array>
#include <string>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/display/text.hpp>
#include <tovrin_ui_widgets/form/group.hpp>
#include <tovrin_ui_widgets/form/slider_field.hpp>

namespace form_bench {

using tovrin_ui_contract::contract::BodyCx;
using tovrin_ui_contract::contract::props::Label;
using tovrin_ui_widgets::display::text::Text;
using tovrin_ui_widgets::form::field::Field;
using tovrin_ui_widgets::form::field::Help;
using tovrin_ui_widgets::form::group::FieldGroup;

constexpr int ROWS = 32;

const std::array<std::string, ROWS>& names() {
  static const std::array<std::string, ROWS> n = [] {
    std::array<std::string, ROWS> out;
    for (int i = 0; i < ROWS; ++i) out[i] = "Axis " + std::to_string(i) + (i % 2 == 0 ? "" : " with a longer name");
    return out;
  }();
  return n;
}

void form(tovrin_ui_testing::Harness& h) {
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      benchmark::DoNotOptimize(FieldGroup{}.id(gui::Id::make("form_bench.group")).show(ui, [&](gui::Ui& g, BodyCx&) {
        for (int i = 0; i < ROWS; ++i) {
          (void)Field(Label::text(names()[i]))
              .with_help(Help::plain(Label::text("Help")))
              .id(gui::Id::make("form_bench.row").with(i))
              .show(g, [&](gui::Ui& b, BodyCx&) { (void)Text::of("Value").show(b); });
        }
      }));
    });
  });
}

void BM_SteadyFrameOfAGroupOf32Rows(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  for (int i = 0; i < 5; ++i) form(h);
  if (tovrin_test_support::allocations::stacks_asked()) {
    const tovrin_test_support::allocations::Stacks stacks;
    form(h);
  }
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) form(h);
}
BENCHMARK(BM_SteadyFrameOfAGroupOf32Rows)->Unit(benchmark::kMillisecond);

using tovrin_ui_widgets::form::slider_field::SliderField;

std::array<double, 100>& field_values() {
  static std::array<double, 100> v = [] {
    std::array<double, 100> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = 12.0 + static_cast<double>(i);
    return out;
  }();
  return v;
}

// The group bodies run in measuring sweeps, counted over the measured frames.
int sweeps = 0;

void slider_fields(tovrin_ui_testing::Harness& h, int count, bool in_group) {
  const auto rows = [&](gui::Ui& ui) {
    for (int i = 0; i < count; ++i) {
      SliderField f(Label::text(names()[i % ROWS]), tovrin_ui_contract::contract::values::Bind<double>::value(field_values()[i]),
                    12.0, 120.0);
      f.inline_ = !in_group;
      if (in_group) f.reset = 40.0;
      benchmark::DoNotOptimize(std::move(f).id(gui::Id::make("form_bench.field").with(i)).show(ui));
    }
  };
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      if (!in_group) {
        rows(ui);
        return;
      }
      benchmark::DoNotOptimize(FieldGroup{}.id(gui::Id::make("form_bench.fields")).show(ui, [&](gui::Ui& g, BodyCx&) {
        if (g.is_sizing_pass()) ++sweeps;
        rows(g);
      }));
    });
  });
}

// Arguments: the count of slider fields, and whether they stand stacked in a group with a reset value.
void BM_SteadyFrameOfSliderFields(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool in_group = state.range(1) != 0;
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  for (int i = 0; i < 5; ++i) slider_fields(h, count, in_group);
  if (tovrin_test_support::allocations::stacks_asked()) {
    const tovrin_test_support::allocations::Stacks stacks;
    slider_fields(h, count, in_group);
  }
  sweeps = 0;
  {
    // Ended before the sweeps counter is added, whose entry would count as the frames' allocations.
    const tovrin_test_support::allocations::PerIteration allocs(state);
    for (auto _ : state) slider_fields(h, count, in_group);
  }
  state.counters["sweeps_per_frame"] =
      benchmark::Counter(static_cast<double>(sweeps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SteadyFrameOfSliderFields)->Args({100, 0})->Args({32, 1})->Unit(benchmark::kMillisecond);

}  // namespace form_bench
