// A long settings page of 1,000 widgets (headings, labels, check boxes, combo boxes, buttons and
// links in rows) in a scroll area: one frame built, then built and drawn headless on Mesa's
// software renderer. "allocations" counts the heap allocations of each steady pass (the toolkit's
// and the page's own), drawing aside.

#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <tovrin_test_support/allocations.hpp>

#include "gui/containers.hpp"
#include "gui/headless.hpp"
#include "gui/widgets.hpp"

namespace {

long counted_allocations = 0;

// Runs one pass with its allocations counted; every thread's count, the pass's helpers' too.
template <class Page>
gui::FullOutput counted_pass(gui::Context& ctx, const gui::RawInput& in, Page& page) {
  const long before = tovrin_test_support::allocations::count();
  auto out = ctx.run(in, std::ref(page));
  counted_allocations += tovrin_test_support::allocations::count() - before;
  return out;
}

// Passes before the counted ones: the first two lay the page's texts out and fill the glyph atlas,
// so only later passes are steady.
constexpr int WARM_PASSES = 4;

constexpr std::uint32_t W = 1280;
constexpr std::uint32_t H = 800;

gui::FontDefinitions fonts() {
  gui::FontDefinitions d;
  auto data = gui::FontData::from_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
  if (data) {
    d.font_data["DejaVuSans"] = std::make_shared<const gui::FontData>(std::move(*data));
    d.families[gui::FontFamily::proportional()].push_back("DejaVuSans");
    d.families[gui::FontFamily::monospace()].push_back("DejaVuSans");
  }
  return d;
}

// 200 settings of five widgets each; the scroll area builds all of them, as a page without row
// virtualisation does.
struct Page {
  std::vector<char> checks = std::vector<char>(200, 0);
  std::vector<std::size_t> choices = std::vector<std::size_t>(200, 0);

  void operator()(const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      gui::ScrollArea::vertical().id_salt("settings").auto_shrink(false, false).show(ui, [&](gui::Ui& s) {
        for (std::size_t i = 0; i < 200; ++i) {
          s.strong(fmt::format("Setting {}", i));
          s.horizontal([&](gui::Ui& row) {
            bool on = checks[i] != 0;
            if (row.checkbox(on, "Enabled").changed()) checks[i] = on ? 1 : 0;
            gui::ComboBox::from_id_salt(fmt::format("choice{}", i)).selected_text("Automatic").show_ui(row, [](gui::Ui&) {});
            row.button("Reset");
          });
        }
      });
    });
  }
};

gui::RawInput input(double t) {
  gui::RawInput in;
  in.screen_rect = gui::Rect{{0, 0}, {W, H}};
  in.time = t;
  return in;
}

void settings_page_1000_widgets_build(benchmark::State& state) {
  gui::Context ctx;
  gui::set_fonts(ctx, fonts());
  Page page;
  double t = 0.0;
  for (int i = 0; i < WARM_PASSES; ++i) (void)ctx.run(input(t += 1.0 / 60.0), std::ref(page));
  counted_allocations = 0;
  for (auto _ : state) {
    t += 1.0 / 60.0;
    auto out = counted_pass(ctx, input(t), page);
    benchmark::DoNotOptimize(out);
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(counted_allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(settings_page_1000_widgets_build)->Unit(benchmark::kMillisecond);

void settings_page_1000_widgets_build_and_draw(benchmark::State& state) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) {
    state.SkipWithError(surface.error().c_str());
    return;
  }
  gui::Context ctx;
  gui::set_fonts(ctx, fonts());
  Page page;
  double t = 0.0;
  for (int i = 0; i < WARM_PASSES; ++i) (void)surface->render(ctx.run(input(t += 1.0 / 60.0), std::ref(page)), gui::BLACK);
  counted_allocations = 0;
  for (auto _ : state) {
    t += 1.0 / 60.0;
    auto image = surface->render(counted_pass(ctx, input(t), page), gui::BLACK);
    benchmark::DoNotOptimize(image);
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(counted_allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(settings_page_1000_widgets_build_and_draw)->Unit(benchmark::kMillisecond);

}  // namespace
