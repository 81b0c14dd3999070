// The whole fonts panel over 2,000 Browse results, drawn on Mesa's software renderer: the time and
// heap allocations of a steady idle frame and of a scroll frame.

#include "tovrin_font_manager/panel/view.hpp"

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/headless.hpp>
#include <gui/ui.hpp>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_host/host.hpp>
#include <tovrin_test_support/allocations.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

namespace {

namespace app = tovrin_font_manager::panel::app;
namespace index_ns = tovrin_font_store::index;

constexpr std::size_t FAMILIES = 2000;
constexpr int W = 800;
constexpr int H = 600;

index_ns::Index families() {
  index_ns::Index index;
  index_ns::FontSource lib;
  lib.key = "lib";
  lib.name = "The Library";
  lib.curated = true;
  index.sources = {lib};
  for (std::size_t i = 0; i < FAMILIES; ++i) {
    index_ns::Family f;
    f.family = "Family " + std::to_string(i);
    f.source = "lib";
    f.categories = {i % 2 == 0 ? "SERIF" : "SANS_SERIF"};
    index_ns::FontFile file;
    file.path = f.family + ".ttf";
    file.size = 40000;
    file.weight = 400;
    f.files = {file};
    index.families.push_back(std::move(f));
  }
  return index;
}

struct Panel {
  tovrin_ui_testing::Harness h{spec()};
  std::optional<gui::headless::Surface> surface;
  app::FontsPanel panel{app::Options{
      tovrin_font_catalog::catalog::Catalog::with_font_service(
          std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
      std::make_shared<tovrin_font_manager::store::NoStore>(), families()}};

  static tovrin_ui_contract::runtime::install::InstallSpec spec() {
    auto s = tovrin_ui_testing::Harness::test_spec();
    s.shell = tovrin_host::target::ShellInfo::of_host();
    s.shell->os = tovrin_host::target::Os::Linux;
    return s;
  }
  Panel() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    h.frame_input().root.token_flag = 1;
    if (auto made = gui::headless::Surface::create(W, H)) surface.emplace(std::move(*made));
  }

  void frame(std::vector<gui::Event> events = {}) {
    h.advance(1.0 / 60.0);
    const auto out = h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
            (void)app::FontsPanelView(panel).show(ui);
          });
        },
        std::move(events));
    if (surface) benchmark::DoNotOptimize(surface->render(out, gui::Color32{255, 255, 255, 255}));
  }
};

void BM_SteadyFrameOfTheFontsPanel(benchmark::State& state) {
  Panel p;
  if (!p.surface) {
    state.SkipWithError("no headless surface");
    return;
  }
  for (int i = 0; i < 8; ++i) p.frame();
  state.counters["results"] = static_cast<double>(p.panel.results.size());
  tovrin_test_support::allocations::PerIteration allocations(state);
  for (auto _ : state) p.frame();
}
BENCHMARK(BM_SteadyFrameOfTheFontsPanel)->Unit(benchmark::kMicrosecond);

// A wheel notch each frame over the cards, down and back.
void BM_ScrollFrameOfTheFontsPanel(benchmark::State& state) {
  Panel p;
  if (!p.surface) {
    state.SkipWithError("no headless surface");
    return;
  }
  for (int i = 0; i < 8; ++i) p.frame();
  const gui::Pos2 inside{500.0F, 400.0F};
  p.frame({gui::event::PointerMoved{inside}});
  int n = 0;
  tovrin_test_support::allocations::PerIteration allocations(state);
  for (auto _ : state) {
    const float dy = (n++ / 20) % 2 == 0 ? -120.0F : 120.0F;
    p.frame({gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, dy}}});
  }
}
BENCHMARK(BM_ScrollFrameOfTheFontsPanel)->Unit(benchmark::kMicrosecond);

}  // namespace
