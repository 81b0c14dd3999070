// A strip of 500 tabs in mode Overflow in a 1,200-point window: the first frame (every shown tab
// measured), and a steady frame with its tab measurements, refits and heap allocations counted.

#include <benchmark/benchmark.h>

#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>

#include <string>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/tabs/strip/run.hpp"

namespace strip_bench {

// Runs a whole tab strip inside a headless frame and counts the work it causes. Bench owns the
// harness, the documents and two observations that outlive a frame: how often the tab builder ran
// and the layout the strip handed back. BM_StripFirstFrame makes a new Bench for each iteration,
// so no state carries over. BM_StripSteadyFrame warms one Bench up, notes both observations, runs
// the timed frames and reports the differences.
enum class Doc : std::uint16_t {};
inline std::uint64_t tab_item(Doc d) { return static_cast<std::uint64_t>(d); }

}  // namespace strip_bench

template <>
struct tovrin_ui_widgets::tabs::strip::TabKeyName<strip_bench::Doc> {
  // The specialisation has to precede the first use that would instantiate the template for Doc,
  // and it can't sit inside strip_bench, so that namespace is closed and reopened around it.
  static constexpr std::string_view value = "strip_bench::Doc";
};

namespace strip_bench {
namespace {

using namespace tovrin_ui_widgets::tabs::strip;
using Strip = TabStrip<Doc>;
using tovrin_ui_widgets::tabs::tab::Tab;

constexpr std::size_t TABS = 500;

struct Docs final : tovrin_behavior::item_source::ItemSource<Doc> {
  std::vector<std::string> titles;
  std::size_t len() const override { return titles.size(); }
  Doc key(std::size_t i) const override { return static_cast<Doc>(i); }
  // A key is its own index, so the lookup is one bounds check: with 500 titles, key 499 gives 499
  // and key 500 gives nothing.
  std::optional<std::size_t> index_of(const Doc& k) const override {
    const auto i = static_cast<std::size_t>(k);
    if (i >= titles.size()) return std::nullopt;
    return i;
  }
  // The index is not checked here, so it must be below len().
  std::optional<tovrin_behavior::item_source::ItemText> text(std::size_t i) const override {
    return tovrin_behavior::item_source::ItemText::lent(titles[i]);
  }
};

struct Bench {
  tovrin_ui_testing::Harness h;
  Docs docs;
  // Counts runs of the tab builder for whatever reason the strip calls it, drawing or measuring;
  // it is never reset, so readers take differences.
  std::uint64_t builds = 0;
  // Null until the first frame has run; BM_StripSteadyFrame dereferences it and so needs its
  // warm-up frames first.
  std::shared_ptr<const StripLayout> layout{};

  Bench() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(),
                                         {});
    for (std::size_t i = 0; i < TABS; ++i) docs.titles.push_back("Doc " + std::to_string(i));
  }
  void frame() {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        Strip s;
        s = std::move(s).id(gui::Id::make("strip_bench"));
        s.mode = StripMode::Overflow;
        s.chosen = static_cast<Doc>(250);
        auto out = std::move(s).show_items(ui, docs, [&](const Doc& d, tovrin_ui_contract::contract::cx::item::ItemCx&) {
          ++builds;
          return Tab(tovrin_ui_widgets::tabs::tab::CommonLabel::text(docs.titles[static_cast<std::size_t>(d)]));
        });
        layout = std::move(out.layout);
        benchmark::DoNotOptimize(out.tabs.data());
      });
    });
  }
};

void BM_StripFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    // Building the harness, fonts and 500 titles happens with the clock stopped, and so does
    // tearing them down, which leaves one frame in the measured time.
    state.PauseTiming();
    auto b = std::make_unique<Bench>();
    state.ResumeTiming();
    b->frame();
    state.PauseTiming();
    b.reset();
    state.ResumeTiming();
  }
}
// The fixed count bounds the untimed setup as well, which would otherwise repeat for as many
// iterations as the library picks from the timed part.
BENCHMARK(BM_StripFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StripSteadyFrame(benchmark::State& state) {
  Bench b;
  // Warm-up frames come before the baselines below, so their builds and refits are not counted.
  for (int i = 0; i < 4; ++i) b.frame();
  const std::uint64_t refits = b.layout->refits();
  const std::uint64_t builds = b.builds;
  // Taken once before the loop; the measures counter relies on the same number of tabs being shown
  // in each timed frame.
  std::size_t shown = b.layout->report().copy().tabs.size();
  {
    // The enclosing block destroys this right after the loop, so its lifetime does not cover the
    // counter code below, which inserts entries of its own.
    const tovrin_test_support::allocations::PerIteration allocs(state);
    for (auto _ : state) b.frame();
  }
  // Turns the build total into builds per frame: with 10 shown tabs, 1,000 builds over 100 frames
  // leave 0 measures, and 1,200 leave 2.
  const auto frames = static_cast<double>(state.iterations());
  state.counters["shown"] = static_cast<double>(shown);
  // Builds beyond one per shown tab are measurements.
  state.counters["measures"] = static_cast<double>(b.builds - builds) / frames - static_cast<double>(shown);
  // A total for the whole run, not a figure per frame.
  state.counters["refits"] = static_cast<double>(b.layout->refits() - refits);
}
BENCHMARK(BM_StripSteadyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace strip_bench
