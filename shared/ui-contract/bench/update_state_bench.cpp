// The update and state steps of a plain leaf (ns and heap allocations per run in a steady frame),
// and an edit gesture of 100 proposals on a bound string applied through the apply step.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <memory>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/steps/apply.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/root.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace update_state_bench {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;

struct StepStyle final : tovrin_ui_contract::style::look::StyleOf<StepStyle> {};
// Has no fields, so all keys compare equal and a component type asks for one and the same style
// throughout.
struct StepKey {
  friend bool operator==(StepKey, StepKey) = default;
};

// A plain leaf: no popups, no animation.
struct Plain : contract::Component<Plain> {
  static constexpr contract::TypeFacts FACTS{.type_name = "update_state_bench::Plain", .role = gui::access::Role::Window};
  using Style = StepStyle;
  using StyleKey = StepKey;
  // Returns an empty style whatever the key and context, which keeps style building out of what is
  // compared.
  static tovrin_ui_contract::style::cache::Styled<StepStyle> style(const StepKey&,
                                                                   const tovrin_ui_contract::style::cx::StyleCx&) {
    return {StepStyle{}, false};
  }
  // A fixed size that does not look at the context, so measuring adds next to nothing to the run.
  gui::Vec2 measure(contract::MeasureCx<Plain>&) const { return {60.0F, 4.0F}; }
};

// A text value bound to the host.
struct Text : contract::Component<Text> {
  static constexpr contract::TypeFacts FACTS{.type_name = "update_state_bench::Text", .role = gui::access::Role::Window};
  using Style = StepStyle;
  using StyleKey = StepKey;
  using Value = std::string;
  static tovrin_ui_contract::style::cache::Styled<StepStyle> style(const StepKey&,
                                                                   const tovrin_ui_contract::style::cx::StyleCx&) {
    return {StepStyle{}, false};
  }
  contract::values::Bind<std::string> bound{};
  // Hands out the writable end of the bound value; the gesture benchmark points it at its local
  // host string.
  contract::values::BindMut<std::string> binding() const { return bound.binding(); }
};

// Sets the fallback environment for the root viewport. Both benchmarks call it at the start of a
// frame, before the panel opens, so that it is in place when the panel's content runs.
void set_root(const gui::Context& c) {
  namespace env = tovrin_ui_contract::runtime::env;
  env::Env::set_root(c, gui::ViewportId::ROOT,
                     env::Env::from_root(c, env::root::RootEnv::fallback(c), nullptr, c.pixels_per_point()));
}

// Shows n fresh leaves in one frame. They keep nothing themselves between frames, being
// temporaries.
void show_plain(tovrin_ui_testing::Harness& h, int n) {
  h.frame([&](const gui::Context& c) {
    set_root(c);
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(Plain{}.show(ui));
    });
  });
}

// Whole runs of a plain leaf, whose update and state steps settle nothing: a steady frame.
void BM_PlainLeafUpdateAndState(benchmark::State& state) {
  // Each frame counts as 1,000 iterations through KeepRunningBatch, so the reported time is per
  // leaf. A frame of 2 ms would read as 2 µs, with the cost of the frame itself spread over the
  // leaves.
  constexpr int PER_FRAME = 1000;
  tovrin_ui_testing::Harness h;
  // Brings the leaves to a steady state before counting; the first frames also do one-time work.
  for (int i = 0; i < 3; ++i) show_plain(h, PER_FRAME);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  while (state.KeepRunningBatch(PER_FRAME)) show_plain(h, PER_FRAME);
}
BENCHMARK(BM_PlainLeafUpdateAndState);

// One gesture of 100 distinct proposals, committed and applied to the bound string.
void BM_EditGesture100Proposals(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  std::vector<std::string> proposals;
  // The strings differ, so no proposal repeats the one before it, and they are built ahead so that
  // making them is not measured.
  for (int i = 0; i < 100; ++i) proposals.push_back("proposal number " + std::to_string(i));
  const gui::Id id = gui::Id::from_hash(0xbe);
  std::string host = "start";
  h.frame([&](const gui::Context& c) {
    set_root(c);
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      contract::run::RunFacts facts{};
      facts.id = id;
      const runtime::env::Env env = runtime::env::Env::of(ui);
      Text t;
      t.bound = contract::values::Bind<std::string>::value(host);
      // Made once before the counter starts and shared by all iterations, so its allocation is not
      // charged to the gesture.
      const auto style = std::make_shared<const StepStyle>();
      const tovrin_test_support::allocations::PerIteration allocs(state);
      for (auto _ : state) {
        // Each iteration opens its own stage for the same id and writes it back at the end, so a
        // gesture starts from what the previous one stored.
        auto stage = runtime::memory::MemoryStage::open_after(ui.ctx(), id, id);
        contract::CxCore core{ui.ctx()};
        // The core keeps bare addresses of the stage, the facts and the environment. All three are
        // declared before it and must stay in place until the apply step is done.
        core.stage = &stage;
        core.facts = &facts;
        core.env = &env;
        // Copies the host string afresh, so each gesture starts from whatever the preceding apply
        // step left there. This copy is inside the measured part.
        const auto shown = std::make_shared<const std::string>(host);
        contract::Cx<Text> cx(core, style, &shown);
        // All 100 proposals go in before the single commit, and only then does the apply step read
        // the edit state. Applying earlier would measure an open gesture instead of a finished
        // one.
        for (const std::string& p : proposals) cx.propose(p);
        cx.commit();
        benchmark::DoNotOptimize(contract::steps::apply::apply_values(t, core, cx.edit_state()));
        // Consumes the stage, so it has to come last: the core still points at it during the apply
        // step.
        std::move(stage).write_back();
      }
    });
  });
}
BENCHMARK(BM_EditGesture100Proposals)->Unit(benchmark::kMicrosecond);

}  // namespace update_state_bench
