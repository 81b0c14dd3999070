// A steady frame of 200 number fields (plain, with a unit, with a stepper and with a slider
// chevron): the frame time and the heap allocations per frame.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>

#include <optional>
#include <vector>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/form/group.hpp>
#include <tovrin_ui_widgets/text/number/field.hpp>

namespace number_field_bench {

namespace nf = tovrin_ui_widgets::text::number;
namespace units = tovrin_ui_contract::runtime::env::units;
using Bind = tovrin_ui_contract::contract::values::Bind<std::optional<double>>;
using tovrin_ui_contract::contract::props::Label;

// Measures frames of 200 number fields in two arrangements. fields() places them by hand in a grid
// and mixes four kinds; grouped() lets a field group place them and also renders the frame to
// pixels. In both benchmarks the values live outside the frame function and the ids derive from
// the index, so successive frames show the same fields. Both run five frames before the timed
// loop, but only the first counts allocations.
constexpr int FIELDS = 200;
const gui::Id FIELD = gui::Id::make("number_field_bench.field");

void fields(tovrin_ui_testing::Harness& h, std::vector<std::optional<double>>& values) {
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      for (int i = 0; i < FIELDS; ++i) {
        // Fields fill columns of 50, top to bottom: field 137 is in row 37 of column 2, at y =
        // 1036 and x = 500. The pitch of 250 by 28 leaves gaps around fields of 240 by 24.
        const float y = static_cast<float>(i % 50) * 28.0F;
        const float x = static_cast<float>(i / 50) * 250.0F;
        nf::NumberField f(Label::text("Size"), Bind::value(values[static_cast<std::size_t>(i)]));
        f.range = std::pair{0.0, 1000.0};
        // The remainder picks the kind, 50 fields of each: 0 stays plain, 1 has a unit, 2 a
        // stepper and 3 a slider.
        if (i % 4 == 1) f.unit = units::MILLIMETRES;
        if (i % 4 == 2) f.shows_stepper = true;
        if (i % 4 == 3) {
          // The slider covers a tenth of the range the field itself is given.
          f.slider = nf::popups::SliderRange{0.0, 100.0, {}};
          f.slider_width = 200.0F;
        }
        benchmark::DoNotOptimize(std::move(f).id(FIELD.with(i)).show_at(ui, {{x, y}, {x + 240, y + 24}}));
      }
    });
  });
}

void BM_SteadyFrameOf200NumberFields(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  std::vector<std::optional<double>> values(FIELDS);
  // Even fields get whole numbers and odd ones a half: 0, 12.5, 25, 37.5.
  for (int i = 0; i < FIELDS; ++i) values[static_cast<std::size_t>(i)] = 12.5 * i;
  for (int i = 0; i < 5; ++i) fields(h, values);
  // One extra frame runs while the stack recorder is alive; the block ends it before the
  // allocation count and the timed loop begin.
  if (tovrin_test_support::allocations::stacks_asked()) {
    const tovrin_test_support::allocations::Stacks stacks;
    fields(h, values);
  }
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) fields(h, values);
}
BENCHMARK(BM_SteadyFrameOf200NumberFields)->Unit(benchmark::kMillisecond);

// The same fields in one column group, their numbers and units lined up, each frame rendered by
// the software renderer.
void grouped(tovrin_ui_testing::Harness& h, std::vector<std::optional<double>>& values, gui::headless::Surface& surface) {
  const gui::FullOutput out = h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      (void)tovrin_ui_widgets::form::group::FieldGroup{}.id(gui::Id::make("number_field_bench.group")).show(
          ui, [&](gui::Ui& g, tovrin_ui_contract::contract::BodyCx&) {
            // No rectangles are given here, unlike in fields(), so places come from the group's
            // layout. Fields with and without a unit alternate.
            for (int i = 0; i < FIELDS; ++i) {
              nf::NumberField f(Label::text("Size"), Bind::value(values[static_cast<std::size_t>(i)]));
              f.range = std::pair{0.0, 1000.0};
              if (i % 2 == 1) f.unit = units::MILLIMETRES;
              benchmark::DoNotOptimize(std::move(f).id(FIELD.with(i)).show(g));
            }
          });
    });
  });
  // Rendering happens inside this function, so the benchmark's time covers both building the frame
  // and drawing it.
  benchmark::DoNotOptimize(surface.render(out, gui::Color32{255, 255, 255, 255}));
}

void BM_FrameOf200NumberFieldsInAColumnGroupRendered(benchmark::State& state) {
  // The height allows 32 points for each field, 200 * 32 = 6400 in all.
  auto surface = gui::headless::Surface::create(320, FIELDS * 32);
  if (!surface) {
    // The return is needed as well as the error, because the warm-up below dereferences the
    // surface before the loop is reached.
    state.SkipWithError(surface.error().c_str());
    return;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  std::vector<std::optional<double>> values(FIELDS);
  for (int i = 0; i < FIELDS; ++i) values[static_cast<std::size_t>(i)] = 12.5 * i;
  for (int i = 0; i < 5; ++i) grouped(h, values, *surface);
  for (auto _ : state) grouped(h, values, *surface);
}
BENCHMARK(BM_FrameOf200NumberFieldsInAColumnGroupRendered)->Unit(benchmark::kMillisecond);

}  // namespace number_field_bench
