// A steady frame of a scrolling page of 100 collapsible sections, every other one folded: the
// frame time, its heap allocations, and the style-cache entries the page holds (one per distinct
// key: the sections share one style and their rows share theirs).

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <array>
#include <memory>
#include <string>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/pass_state.hpp>
#include <tovrin_ui_contract/style/cache.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_panels/sections/section.hpp"

namespace sections_bench {

namespace sec = tovrin_ui_panels::sections::section;
using tovrin_ui_contract::contract::BodyCx;
using tovrin_ui_contract::contract::props::Label;

constexpr std::size_t SECTIONS = 100;

std::unique_ptr<tovrin_ui_testing::Harness> harness() {
  auto spec = tovrin_ui_testing::Harness::test_spec();
  spec.shell = tovrin_host::target::ShellInfo::of_host();
  spec.shell->os = tovrin_host::target::Os::Linux;
  auto h = std::make_unique<tovrin_ui_testing::Harness>(spec);
  tovrin_ui_contract::fonts::load_with(h->ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  return h;
}

// The titles are made once: a page keeps its labels, it does not format them every frame.
const std::array<std::string, SECTIONS>& titles() {
  static const auto t = [] {
    std::array<std::string, SECTIONS> out;
    for (std::size_t i = 0; i < SECTIONS; ++i) out[i] = "Section " + std::to_string(i + 1);
    return out;
  }();
  return t;
}

void frame(tovrin_ui_testing::Harness& h) {
  h.advance(1.0 / 60.0);
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      gui::ScrollArea::vertical().show(ui, [&](gui::Ui& page) {
        for (std::size_t i = 0; i < SECTIONS; ++i) {
          benchmark::DoNotOptimize(sec::Section(Label::text(titles()[i]))
                                       .id(gui::Id::make("sections_bench").with(i))
                                       .collapsing(i % 2 == 0)
                                       .show(page, [](gui::Ui& body, BodyCx&) { body.label("Body"); }));
        }
      });
    });
  });
}

std::size_t style_entries(tovrin_ui_testing::Harness& h) {
  return tovrin_ui_contract::runtime::pass_state::with<tovrin_ui_contract::style::cache::StyleCache>(
      h.ctx(), [](tovrin_ui_contract::style::cache::StyleCache& c) noexcept { return c.size(); });
}

void BM_SteadyFrameOfAHundredCollapsibleSections(benchmark::State& state) {
  const auto h = harness();
  for (int i = 0; i < 10; ++i) frame(*h);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame(*h);
  state.counters["style_entries"] = static_cast<double>(style_entries(*h));
}
BENCHMARK(BM_SteadyFrameOfAHundredCollapsibleSections)->Unit(benchmark::kMicrosecond);

}  // namespace sections_bench
