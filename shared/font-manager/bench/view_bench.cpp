// The whole fonts panel over 2,000 Browse results, drawn on Mesa's software renderer: the time and
// heap allocations of a steady idle frame and of a scroll frame. And the glyph atlas under ten
// installed CJK faces at 120 points, at 1 and 2 pixels per point: how often a steady frame finds
// the toolkit's fonts changed (laid-out text then goes stale) or the atlas cleared.

#include "tovrin_font_manager/panel/view.hpp"
#include "draws.hpp"

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/headless.hpp>
#include <gui/ui.hpp>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_font_catalog/scan.hpp>
#include <tovrin_host/host.hpp>
#include <tovrin_test_support/allocations.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/env/host.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_host_testing/held_jobs.hpp>

#include <gui/fonts.hpp>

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

  static tovrin_ui_contract::wiring::install::InstallSpec spec() {
    auto s = tovrin_ui_testing::Harness::test_spec();
    s.shell = tovrin_host::target::ShellInfo::of_host();
    s.shell->os = tovrin_host::target::Os::Linux;
    return s;
  }
  Panel() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    h.frame_input().root.comfortable = true;
    if (auto made = gui::headless::Surface::create(W, H)) surface.emplace(std::move(*made));
    // Frames report the renderer's largest texture, as a window's do.
    if (surface) h.max_texture_side() = surface->renderer().max_texture_side();
  }

  void frame(const std::vector<gui::Event>& events = {}) {
    h.advance(1.0 / 60.0);
    // The events lent, so that the frame's allocations are the panel's alone.
    auto out = h.frame_lent(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
            (void)app::FontsPanelView(panel).show(ui);
          });
        },
        events);
    const long before = tovrin_test_support::allocations::count();
    // Drawn as a window draws its frame: finished, not read back.
    if (surface) surface->paint(out, gui::Color32{255, 255, 255, 255});
    render_allocations += tovrin_test_support::allocations::count() - before;
    if (keep_last) last = std::move(out);
  }
  bool keep_last = false;
  gui::FullOutput last;  // the last frame's output, when kept, for painting it again
  long render_allocations = 0;  // the software renderer's and its tessellation's, after the frame
  void report_draws(benchmark::State& state) { tovrin_font_manager::bench::report_draws(state, surface); }
};

void BM_SteadyFrameOfTheFontsPanel(benchmark::State& state) {
  Panel p;
  if (!p.surface) {
    state.SkipWithError("no headless surface");
    return;
  }
  for (int i = 0; i < 8; ++i) p.frame();
  if (tovrin_test_support::allocations::stacks_asked()) {
    const tovrin_test_support::allocations::Stacks stacks;
    p.frame();
  }
  state.counters["results"] = static_cast<double>(p.panel.results().size());
  p.render_allocations = 0;
  {
    tovrin_test_support::allocations::PerIteration allocations(state);
    for (auto _ : state) p.frame();
  }
  state.counters["render_allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(p.render_allocations), benchmark::Counter::kAvgIterations);
  p.report_draws(state);
}
BENCHMARK(BM_SteadyFrameOfTheFontsPanel)->Unit(benchmark::kMicrosecond);

// The steady frame's painting alone: its tessellation and Mesa's software GL, the share of the
// frame that the number of triangles decides.
void BM_PaintOfTheFontsPanel(benchmark::State& state) {
  Panel p;
  if (!p.surface) {
    state.SkipWithError("no headless surface");
    return;
  }
  for (int i = 0; i < 8; ++i) p.frame();
  p.keep_last = true;
  p.frame();
  p.last.textures_delta = {};  // uploaded with the frame
  for (auto _ : state) p.surface->paint(p.last, gui::Color32{255, 255, 255, 255});
  p.report_draws(state);
}
BENCHMARK(BM_PaintOfTheFontsPanel)->Unit(benchmark::kMicrosecond);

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
  const std::vector<gui::Event> down{gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, -120.0F}}};
  const std::vector<gui::Event> up{gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, 120.0F}}};
  constexpr int CYCLE = 40;  // twenty notches down, twenty back
  int n = 0;
  const auto notch = [&] { p.frame((n++ % CYCLE) < CYCLE / 2 ? down : up); };
  // The first cycle shows each of its cards for the first time: what that costs is its own figure,
  // and the frames measured scroll over cards shown before.
  {
    const long before = tovrin_test_support::allocations::count();
    for (int i = 0; i < CYCLE; ++i) notch();
    state.counters["first_cycle_allocs_per_frame"] =
        static_cast<double>(tovrin_test_support::allocations::count() - before) / CYCLE;
  }
  // In the second, the memory of cards out of sight for half a second is evicted for the first
  // time, and the lists that carry what is evicted grow to their size.
  for (int i = 0; i < CYCLE; ++i) notch();
  if (tovrin_test_support::allocations::stacks_asked()) {
    const tovrin_test_support::allocations::Stacks stacks;
    for (int i = 0; i < CYCLE; ++i) notch();
  }
  p.render_allocations = 0;
  {
    tovrin_test_support::allocations::PerIteration allocations(state);
    for (auto _ : state) notch();
  }
  state.counters["render_allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(p.render_allocations), benchmark::Counter::kAvgIterations);
  p.report_draws(state);
}
BENCHMARK(BM_ScrollFrameOfTheFontsPanel)->Unit(benchmark::kMicrosecond);

// Ten installed CJK faces, the five regional faces of Noto's sans and serif collections, each its
// own family, on the Installed tab with a CJK sample at 120 points.
tovrin_font_catalog::catalog::Index cjk_faces() {
  std::vector<tovrin_font_catalog::catalog::Face> faces;
  for (const char* file : {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                           "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"}) {
    for (auto& face : tovrin_font_catalog::scan::file_faces(file, tovrin_font_catalog::scan::Source::System)) {
      if (faces.size() < 10) faces.push_back(std::move(face));
    }
  }
  return tovrin_font_catalog::catalog::Index::build({}, faces);
}

struct CjkCards {
  tovrin_ui_testing::Harness h{Panel::spec()};
  std::shared_ptr<tovrin_host_testing::HeldJobs> jobs = std::make_shared<tovrin_host_testing::HeldJobs>();
  std::shared_ptr<tovrin_font_catalog::catalog::Catalog> catalog =
      tovrin_font_catalog::catalog::Catalog::with_font_service(
          std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false);
  std::unique_ptr<app::FontsPanel> panel;
  std::size_t faces = 0;

  explicit CjkCards(float pixels_per_point) {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    tovrin_ui_contract::runtime::env::install_jobs(h.ctx(), jobs);
    h.frame_input().root.comfortable = true;
    h.zoom() = pixels_per_point;
    // The glyph atlas grows up to the renderer's largest texture, which a window's frames report;
    // without a renderer the toolkit assumes 2048, a page too small for these glyphs at 2 px/pt.
    if (auto made = gui::headless::Surface::create(16, 16)) h.max_texture_side() = made->renderer().max_texture_side();
    h.screen_size() = {1280.0F, 3000.0F};
    const auto installed = cjk_faces();
    faces = installed.faces.size();
    catalog->ensure();
    catalog->publish(installed);
    panel = std::make_unique<app::FontsPanel>(
        app::Options{catalog, std::make_shared<tovrin_font_manager::store::NoStore>(), index_ns::Index{}});
    panel->select_tab(app::Tab::Installed);
    panel->sample_field() = "永和九年歲在癸丑暮春之初會于山陰";
    panel->set_sample_size(120.0F);
  }
  ~CjkCards() { jobs->clear(); }

  void frame() {
    h.advance(1.0 / 60.0);
    (void)h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
        (void)app::FontsPanelView(*panel).show(ui);
      });
    });
  }
};

// Counters per steady frame: "generations" (the toolkit's fonts changed, so laid-out text is laid
// out again) and "atlas_clears" (the glyph atlas started over); both should be 0.
void BM_AtlasResetsOfTenCjkCardsAt120pt(benchmark::State& state) {
  CjkCards cards(static_cast<float>(state.range(0)));
  if (cards.faces < 10) {
    state.SkipWithError("Noto's CJK collections are not installed");
    return;
  }
  // The faces load on held jobs: frames until every job ran and nothing new was spawned.
  for (int i = 0; i < 30; ++i) {
    cards.frame();
    cards.jobs->run_all();
  }
  for (int i = 0; i < 5; ++i) cards.frame();
  const auto fonts = gui::fonts(cards.h.ctx());
  double generations = 0.0;
  const auto clears_before = fonts->atlas_stats().clears;
  for (auto _ : state) {
    const auto before = fonts->generation();
    cards.frame();
    if (fonts->generation() != before) generations += 1.0;
  }
  state.counters["generations"] = benchmark::Counter(generations, benchmark::Counter::kAvgIterations);
  state.counters["atlas_clears"] = benchmark::Counter(
      static_cast<double>(fonts->atlas_stats().clears - clears_before), benchmark::Counter::kAvgIterations);
  state.counters["max_texture_side"] = static_cast<double>(cards.h.max_texture_side());
  state.counters["atlas_rows"] = static_cast<double>(fonts->atlas_size()[1]);
}
BENCHMARK(BM_AtlasResetsOfTenCjkCardsAt120pt)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
