// The measure step of a leaf with and without a kept layout to check, a measuring run of a three-level
// tree of 100 leaves, and the value step of a component without a value and of a bound double: ns
// and heap allocations per call in a steady frame.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/steps/measure.hpp"
#include "tovrin_ui_contract/contract/steps/value.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/root.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "runtime/layout_memory/entries.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

#include "../tests/contract/probe_hooks.hpp"

namespace measure_bench {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace lm = runtime::layout_memory;

using MeasureStyle = contract_probe::PlainStyle;
using MeasureKey = contract_probe::PlainKey;

// Times single steps of the component contract by calling them directly on tiny components whose
// own work is close to nothing. A helper opens a harness frame with a root environment, and each
// benchmark runs its warm-up and its timed loop inside that one frame, against one memory stage.
// The leaf has a fixed size, the bound variant adds a double to read, and the tree body nests
// measuring runs through its hooks.
struct Leaf : contract::Component<Leaf> {
  static constexpr contract::TypeFacts FACTS{.type_name = "measure_bench::Leaf", .role = gui::access::Role::Window};
  using Style = MeasureStyle;
  using StyleKey = MeasureKey;
  static tovrin_ui_contract::style::cache::Styled<MeasureStyle> style(const MeasureKey&,
                                                                      const tovrin_ui_contract::style::cx::StyleCx&) {
    return {MeasureStyle{}, false};
  }
  // The kept transcript in measure_steps records this same size, so the two must change together.
  gui::Vec2 measure(contract::MeasureCx<Leaf>&) const { return {60.0F, 14.0F}; }
};

struct Bound : contract::Component<Bound> {
  static constexpr contract::TypeFacts FACTS{.type_name = "measure_bench::Bound", .role = gui::access::Role::Window};
  using Style = MeasureStyle;
  using StyleKey = MeasureKey;
  using Value = double;
  static tovrin_ui_contract::style::cache::Styled<MeasureStyle> style(const MeasureKey& k,
                                                                      const tovrin_ui_contract::style::cx::StyleCx& c) {
    return Leaf::style(k, c);
  }
  // Not owned; the double has to outlive each use of the binding.
  double* host = nullptr;
  // Builds a new binding on each call, with only its source filled in, so the value step pays for
  // that too.
  contract::values::BindMut<double> binding() const {
    contract::values::BindMut<double> b;
    b.source = contract::values::bind::Value<double>{host};
    return b;
  }
};

// Used both to begin the leaf and as its key in the kept transcript; with two different ids the
// transcript would hold no call for the leaf.
constexpr gui::Id LEAF = gui::Id::from_hash(0x1eaf);

// A frame with the viewport's root environment set, as the begin pass keeps one per pass.
void in_frame(tovrin_ui_testing::Harness& h, const std::function<void(gui::Ui&)>& body) {
  h.frame([&](const gui::Context& c) {
    namespace env = runtime::env;
    // Set before the panel opens, so that the body already runs under a root environment.
    env::Env::set_root(c, gui::ViewportId::ROOT,
                       env::Env::from_root(c, env::root::RootEnv::fallback(c), nullptr, c.pixels_per_point()));
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { body(ui); });
  });
}

// The measure step run again and again on one begun leaf, optionally against a kept transcript
// whose one call matches.
void measure_steps(benchmark::State& state, bool kept) {
  // The leaf is begun once and only the measure step is repeated. The slot and the hooks are
  // declared before the holder that is built on them, so they outlive it.
  tovrin_ui_testing::Harness h;
  in_frame(h, [&](gui::Ui& ui) {
    std::optional<Leaf> slot(Leaf{}.id(LEAF));
    contract::LeafHooks hooks;
    contract::Typed<Leaf> holder(slot, hooks);
    const contract::run::Begun begun = contract::run::begin(holder, ui);
    runtime::memory::MemoryStage stage(ui.ctx(), begun.id, begun.id, false);
    contract::run::MeasureRoom room;
    room.width = 300.0F;
    const contract::run::Look look{};
    std::shared_ptr<lm::Transcript> transcript;
    if (kept) {
      transcript = std::make_shared<lm::Transcript>();
      // The recorded call has to agree with the live one: 300 offered is the room's width, and 60
      // by 14 is what the leaf measures.
      lm::Call c;
      c.offered = 300.0F;
      c.least = {60.0F, 14.0F};
      transcript->leaves[LEAF].calls.push_back(std::move(c));
      runtime::frame::PerViewport<lm::Entries>::visit(ui.ctx(), gui::ViewportId::ROOT, [&](lm::Entries& e) noexcept {
        lm::Scope s;
        s.transcript = transcript;
        e.scopes.push_back(std::move(s));
      });
    }
    // Works on the last scope, the one pushed above, and so may run only when a layout is kept;
    // back() on an empty list is undefined. It also runs inside the timed loop, so its cost is
    // part of the kept figure.
    const auto forget = [&] {
      // The check runs once per scope and id: forget it was made.
      runtime::frame::PerViewport<lm::Entries>::visit(ui.ctx(), gui::ViewportId::ROOT,
                                                       [](lm::Entries& e) noexcept { e.scopes.back().calls_seen.clear(); });
    };
    // Warm-up: the first calls may still fill storage that later ones find ready.
    for (int i = 0; i < 100; ++i) {
      if (kept) forget();
      benchmark::DoNotOptimize(contract::steps::measure::measure_step(holder, ui, contract::Placement::in_flow(), begun,
                                                                      look, room, {}, stage));
    }
    {
      // The inner block ends the counter's life before the scope is popped and the stage written
      // back, which keeps that work out of its reach.
      const tovrin_test_support::allocations::PerIteration allocs(state);
      for (auto _ : state) {
        if (kept) forget();
        benchmark::DoNotOptimize(contract::steps::measure::measure_step(holder, ui, contract::Placement::in_flow(),
                                                                        begun, look, room, {}, stage));
      }
    }
    // Takes off the scope pushed for the transcript, so the frame ends with the list as it was
    // found.
    if (kept) {
      runtime::frame::PerViewport<lm::Entries>::visit(ui.ctx(), gui::ViewportId::ROOT,
                                                       [](lm::Entries& e) noexcept { e.scopes.pop_back(); });
    }
    std::move(stage).write_back();
  });
}

void BM_LeafMeasureStep(benchmark::State& state) { measure_steps(state, false); }
BENCHMARK(BM_LeafMeasureStep);
void BM_LeafMeasureStepKeptLayout(benchmark::State& state) { measure_steps(state, true); }
BENCHMARK(BM_LeafMeasureStepKeptLayout);

// A body whose measuring run measures its children: ten groups of ten leaves under one root.
class TreeBody final : public contract_probe::ProbeHooks {
 public:
  explicit TreeBody(int level) : level_(level) {}
  // Stacks ten children: the width is the largest and the height is the sum. With leaves of 60 by
  // 14, level 0 comes to 60 by 140 and level 1 to 60 by 1,400. The level must not start below
  // zero, as the recursion stops only at exactly 0.
  gui::Vec2 measured_extent(const contract::run::MeasuringInputs& in, contract::CxCore&) const override {
    gui::Vec2 total{};
    for (std::uint64_t i = 0; i < 10; ++i) {
      gui::Vec2 s;
      if (level_ == 0) {
        std::optional<Leaf> slot(Leaf{});
        contract::LeafHooks hooks;
        contract::Typed<Leaf> holder(slot, hooks, contract::Typed<Leaf>::Kind::Measuring);
        s = contract::run::measure_shape(holder, *in.ui, in.id.with(i), {}, std::nullopt, false);
      } else {
        // The child is still typed as a leaf, but its hooks are a body one level down, whose own
        // override measures ten more. Both locals need to live only for this call.
        TreeBody below(level_ - 1);
        std::optional<Leaf> slot(Leaf{});
        contract::Typed<Leaf> holder(slot, below, contract::Typed<Leaf>::Kind::Measuring);
        s = contract::run::measure_shape(holder, *in.ui, in.id.with(i), {}, std::nullopt, false);
      }
      total = {std::max(total.x, s.x), total.y + s.y};
    }
    return total;
  }

 private:
  int level_;
};

// Starting at level 1 gives ten bodies of ten leaves, 100 in all. The extent is asked of the root
// body directly, so the root itself has no holder.
void BM_MeasuringRunOf100Leaves(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  in_frame(h, [&](gui::Ui& ui) {
    TreeBody root(1);
    // This stage is opened with true where the other benchmarks pass false, and it is not written
    // back at the end.
    runtime::memory::MemoryStage stage(ui.ctx(), LEAF, LEAF, true);
    contract::run::MeasuringInputs in;
    in.id = LEAF;
    // Valid only inside this callback, so the inputs must not leave it.
    in.ui = &ui;
    for (int i = 0; i < 10; ++i) benchmark::DoNotOptimize(contract::run::typed::measured_extent(root, in, stage));
    const tovrin_test_support::allocations::PerIteration allocs(state);
    for (auto _ : state) benchmark::DoNotOptimize(contract::run::typed::measured_extent(root, in, stage));
  });
}
BENCHMARK(BM_MeasuringRunOf100Leaves)->Unit(benchmark::kMicrosecond);

// The value step of one component in a stage kept across calls, as a run's stage holds its slots.
template <class W>
void value_steps(benchmark::State& state, const W& w) {
  // The same stage and id serve every call, so after the ten warm-up calls the loop times a
  // repeated resolve and not a first one.
  tovrin_ui_testing::Harness h;
  in_frame(h, [&](gui::Ui& ui) {
    runtime::memory::MemoryStage stage(ui.ctx(), LEAF, LEAF, false);
    for (int i = 0; i < 10; ++i) benchmark::DoNotOptimize(contract::steps::value::resolve_value(w, stage, LEAF));
    const tovrin_test_support::allocations::PerIteration allocs(state);
    for (auto _ : state) benchmark::DoNotOptimize(contract::steps::value::resolve_value(w, stage, LEAF));
    std::move(stage).write_back();
  });
}

// Leaf declares neither a value type nor a binding, which makes this the baseline for the bound
// double below.
void BM_ValueStepNoValue(benchmark::State& state) { value_steps(state, Leaf{}); }
BENCHMARK(BM_ValueStepNoValue);

void BM_ValueStepBoundDouble(benchmark::State& state) {
  // Declared ahead of the component and alive until value_steps returns, so the pointer stays
  // valid for the whole run.
  double host = 2.5;
  Bound b;
  b.host = &host;
  value_steps(state, b);
}
BENCHMARK(BM_ValueStepBoundDouble);

}  // namespace measure_bench
