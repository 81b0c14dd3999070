// The sense steps in steady frames: a leaf with one part, a component with 500 row parts (ns and
// heap allocations per run), and the state of one of 500 parts.

#include <benchmark/benchmark.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <tovrin_test_support/allocations.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/root.hpp"

namespace sense_bench {

namespace contract = tovrin_ui_contract::contract;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::sense::Sense;

constexpr PartKey FACE{"face"};
constexpr PartKey ROW{"row"};

struct BenchStyle final : tovrin_ui_contract::style::look::StyleOf<BenchStyle> {};
struct BenchKey {
  friend bool operator==(BenchKey, BenchKey) = default;
};

// Declares `rows` row parts (or one face part) and reads the state of every one in its update.
struct Rows : contract::Component<Rows> {
  static constexpr contract::TypeFacts FACTS{
      .type_name = "sense_bench::Rows", .role = gui::access::Role::Window, .flags = contract::Flags{}.with(contract::Flag::DeclaresParts)};
  using Style = BenchStyle;
  using StyleKey = BenchKey;
  static tovrin_ui_contract::style::cache::Styled<BenchStyle> style(const BenchKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {BenchStyle{}, false};
  }
  std::uint64_t rows = 0;

  gui::Vec2 measure(contract::MeasureCx<Rows>&) const { return {200.0F, 400.0F}; }
  Sense sense() const { return Sense::HOVER | Sense::CLICK; }
  void parts(contract::cx::PartsCx& p, contract::Cx<Rows>&) const {
    const gui::Rect r = p.rect();
    if (rows == 0) {
      (void)p.part(FACE, r).sense(Sense::CLICK);
      return;
    }
    for (std::uint64_t i = 0; i < rows; ++i) {
      const float top = r.min.y + static_cast<float>(i) * 0.8F;
      (void)p.part(PartRef{ROW, i}, {{r.min.x, top}, {r.max.x, top + 0.8F}}).sense(Sense::CLICK).layer().stop();
    }
  }
  void update(gui::Ui&, contract::Cx<Rows>& cx) const {
    float lit = 0.0F;
    for (std::uint64_t i = 0; i < rows; ++i) lit += cx.part_state(PartRef{ROW, i}).hover;
    benchmark::DoNotOptimize(lit);
  }
};

void set_root(const gui::Context& c) {
  namespace env = tovrin_ui_contract::runtime::env;
  env::Env::set_root(c, gui::ViewportId::ROOT,
                     env::Env::from_root(c, env::root::RootEnv::fallback(c), nullptr, c.pixels_per_point()));
}

void show(tovrin_ui_testing::Harness& h, int count, std::uint64_t rows) {
  h.frame([&](const gui::Context& c) {
    set_root(c);
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      for (int i = 0; i < count; ++i) {
        Rows r;
        r.rows = rows;
        benchmark::DoNotOptimize(std::move(r).show(ui));
      }
    });
  });
}

// A leaf with one part, in frames of 200 runs.
void BM_SenseLeafWithOnePart(benchmark::State& state) {
  constexpr int PER_FRAME = 200;
  tovrin_ui_testing::Harness h;
  for (int i = 0; i < 3; ++i) show(h, PER_FRAME, 0);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  while (state.KeepRunningBatch(PER_FRAME)) show(h, PER_FRAME, 0);
}
BENCHMARK(BM_SenseLeafWithOnePart);

// One component with 500 row parts, each read back once per pass.
void BM_SenseFiveHundredRows(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  for (int i = 0; i < 3; ++i) show(h, 1, 500);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) show(h, 1, 500);
}
BENCHMARK(BM_SenseFiveHundredRows)->Unit(benchmark::kMicrosecond);

// The state of one part among 500: one hash lookup behind the focus cache.
void BM_PartStateOfFiveHundred(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  contract::CxCore core{h.ctx()};
  contract::run::RunFacts facts;
  core.facts = &facts;
  for (std::uint64_t i = 0; i < 500; ++i) core.part_results[PartRef{ROW, i}] = {};
  (void)contract::cx::part_state_lit(core, PartRef{ROW, 0}, false);
  std::uint64_t i = 0;
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(contract::cx::part_state_lit(core, PartRef{ROW, i}, false));
    i = (i + 1) % 500;
  }
}
BENCHMARK(BM_PartStateOfFiveHundred);

}  // namespace sense_bench
