// A frame of 1,000 check boxes painted as faces (one shared style),
// and a frame with a radio group of 12 radios run afresh: the frame time and the heap allocations
// of a steady frame.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <string_view>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/widget_source.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/choice/check.hpp>
#include <tovrin_ui_widgets/choice/radio.hpp>

namespace choice_bench {
// Measures two kinds of choice control in a headless harness. rows() paints check boxes at fixed
// rectangles, while group() runs a radio group whose twelve radios share one bound Pick. Both
// benchmarks follow the same path: load the fonts, run five frames uncounted, then count
// allocations over the timed frames.
enum class Pick : std::uint8_t { P0, P1, P2, P3, P4, P5, P6, P7, P8, P9, P10, P11 };
}  // namespace choice_bench

// An explicit specialisation has to be declared before a use that would instantiate the primary
// template, so this stands ahead of the lines that name Radio and RadioGroup for Pick.
template <>
struct tovrin_ui_widgets::choice::radio::ValueName<choice_bench::Pick> {
  static constexpr std::string_view NAME = "choice_bench::Pick";
};
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::radio::Radio<choice_bench::Pick>);
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::radio::RadioGroup<choice_bench::Pick>);

namespace choice_bench {

namespace radio = tovrin_ui_widgets::choice::radio;
namespace values = tovrin_ui_contract::contract::values;
using tovrin_ui_contract::contract::props::Label;
using tovrin_ui_widgets::choice::check::Checkbox;

constexpr int ROWS = 1000;

void rows(tovrin_ui_testing::Harness& h) {
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      for (int i = 0; i < ROWS; ++i) {
        const float y = static_cast<float>(i) * 20.0F;
        // Cycles through the three states: box 5 gives 5 % 3 = 2 and shows Mixed. Over 1,000 boxes
        // that makes 334 checked, 333 unchecked and 333 mixed.
        const auto shown = i % 3 == 0 ? Checkbox::Shown::Checked : i % 3 == 1 ? Checkbox::Shown::Unchecked
                                                                              : Checkbox::Shown::Mixed;
        benchmark::DoNotOptimize(Checkbox::showing(shown).id(gui::Id::make("choice_bench.box").with(i)).show_at(
            ui, {{0, y}, {20, y + 20}}));
      }
    });
  });
}

void BM_FrameOf1000CheckBoxRows(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  for (int i = 0; i < 5; ++i) rows(h);
  // Created after the warm-up frames, so what they allocate is left out of the count.
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) rows(h);
}
BENCHMARK(BM_FrameOf1000CheckBoxRows)->Unit(benchmark::kMillisecond);

void group(tovrin_ui_testing::Harness& h, Pick& bound) {
  // The index serves as both the name's position and the Pick value, so the names, the enumerators
  // and the loop bound of 12 must change together.
  static constexpr std::string_view NAMES[] = {"One", "Two",   "Three", "Four",   "Five",   "Six",
                                               "Seven", "Eight", "Nine",  "Ten", "Eleven", "Twelve"};
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      benchmark::DoNotOptimize(radio::RadioGroup<Pick>(values::Bind<Pick>::value(bound)).show(ui, [&](gui::Ui& in, auto&) {
        for (int i = 0; i < 12; ++i) {
          (void)radio::Radio<Pick>(static_cast<Pick>(i), Label::text(NAMES[i])).show(in);
        }
      }));
    });
  });
}

void BM_FrameOfAGroupOf12Radios(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  // Lives outside the frames, as group() binds it by reference. P3 has the value 3, which belongs
  // to the radio named "Four".
  Pick bound = Pick::P3;
  for (int i = 0; i < 5; ++i) group(h, bound);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) group(h, bound);
}
BENCHMARK(BM_FrameOfAGroupOf12Radios)->Unit(benchmark::kMillisecond);

}  // namespace choice_bench
