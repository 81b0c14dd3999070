// The number rule per call: parsing a plain number, one with a unit and an expression, and
// formatting a value with a unit suffix.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <memory>

#include <tovrin_i18n/words.hpp>
#include <tovrin_ui_contract/runtime/env/units.hpp>
#include <tovrin_ui_widgets/text/number/props.hpp>

namespace rule_bench {

namespace n = tovrin_ui_widgets::text::number;
namespace units = tovrin_ui_contract::runtime::env::units;

// Sets up one number rule, in millimetres from 0 to 1000 with a step of 0.5, and times its two
// directions, text to number and number to text. The rule is built once per benchmark run, before
// the allocation count and the loop, so the figures cover the parse or format calls alone.
n::Ruled millimetres() {
  const auto words = std::make_shared<const tovrin_i18n::words::Words>();
  const units::Units u = units::Units::new_(nullptr, units::english_words(), words, false);
  n::NumberProps p;
  p.unit = units::MILLIMETRES;
  p.range = std::pair{0.0, 1000.0};
  p.step = 0.5;
  p.snap_to_step = true;
  p.units_in_text = true;
  return p.ruled(u, *words, false);
}

// The shared body of the three captures below; the text is the one thing that differs between
// them.
void parse(benchmark::State& state, const char* text) {
  const n::Ruled r = millimetres();
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) benchmark::DoNotOptimize(r.parse(text, 12.0));
}
BENCHMARK_CAPTURE(parse, plain, "12.5");
BENCHMARK_CAPTURE(parse, with_unit, "1.2 cm");
// Puts a unit inside the arithmetic, along with brackets, so one call goes through operators and a
// unit together.
BENCHMARK_CAPTURE(parse, expression, "(3 * 2pt + 1) / 2");

void BM_FormatWithUnit(benchmark::State& state) {
  const n::Ruled r = millimetres();
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) benchmark::DoNotOptimize(r.format(12.25));
}
BENCHMARK(BM_FormatWithUnit);

}  // namespace rule_bench
