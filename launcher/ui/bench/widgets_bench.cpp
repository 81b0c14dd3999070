// A frame of the launcher's own widgets: 200 labelled buttons, 50 split buttons laid out by
// `split_layout` and 20 progress bars (half of them moving), run by the toolkit alone and drawn
// on Mesa's software renderer.

#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/ui.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "widgets/buttons.hpp"
#include "widgets/indicators.hpp"
#include "widgets/split.hpp"

namespace {

namespace theme = palevo_launcher_ui::theme;
namespace widgets = palevo_launcher_ui::widgets;

// Times a page of widgets built from fixed texts, its drawing on a headless surface, and the split
// button's layout alone. `Fixture` owns the context, the texts and the clock, and its `frame` runs
// `widgets_page` once. Its constructor installs the fonts and the theme and runs a first frame, so
// a benchmark starts with a warm context.
constexpr float SCREEN_W = 1600;
constexpr float SCREEN_H = 1000;

// The texts a page of apps would show, made once.
struct Texts {
  // Made before timing, so that building strings is not measured. The page passes views into them,
  // so they must outlive the frame.
  std::vector<std::string> buttons;
  std::vector<std::string> opens;
  std::vector<std::string> updates;
  std::vector<std::string> bars;
  Texts() {
    for (int i = 0; i < 200; ++i) buttons.push_back("Install app " + std::to_string(i));
    // Fills both lists in one loop: `widgets_page` walks `opens` and reads `updates` at the same
    // index, so they must be equally long.
    for (int i = 0; i < 50; ++i) {
      opens.push_back("Open 2." + std::to_string(i) + ".1");
      updates.push_back("Update to 3." + std::to_string(i) + ".0");
    }
    for (int i = 0; i < 20; ++i) bars.push_back("Downloading app " + std::to_string(i));
  }
};

void widgets_page(const gui::Context& ctx, const Texts& t) {
  gui::UiBuilder b;
  b.max_rect = gui::Rect::from_min_size({0, 0}, {SCREEN_W, SCREEN_H});
  gui::Ui ui(ctx, {gui::Order::Middle, gui::Id::make("page")}, gui::Id::make("page"), std::move(b));
  const theme::Palette p = theme::palette(ctx);
  ui.horizontal_wrapped([&](gui::Ui& row) {
    for (std::size_t i = 0; i < t.buttons.size(); ++i) {
      // Cycles through the tones numbered 0, 1 and 2, which the enum must have.
      const auto tone = static_cast<widgets::ButtonTone>(i % 3);
      widgets::labelled_button(row, t.buttons[i], t.buttons[i], 0, tone);
    }
  });
  ui.horizontal_wrapped([&](gui::Ui& row) {
    for (std::size_t i = 0; i < t.opens.size(); ++i) {
      // Each half offers its full text first and a short form second, for `split_layout` to work
      // with.
      const std::array<std::string_view, 2> open{t.opens[i], "Open"};
      const std::array<std::string_view, 2> update{t.updates[i], "Update"};
      const auto layout = widgets::split_layout(row.ctx(), open, update, true, 230);
      // The update half's last flag is off for `i` = 0, 5, 10 and so on, 10 of the 50 buttons.
      widgets::split_button(row, {t.opens[i], widgets::ButtonTone::Outline, true},
                            {t.updates[i], widgets::ButtonTone::Solid, i % 5 != 0}, layout);
    }
  });
  ui.horizontal_wrapped([&](gui::Ui& row) {
    for (std::size_t i = 0; i < t.bars.size(); ++i) {
      // Even bars stand at a fixed fraction, from 0 for `i` = 0 to 0.9 for `i` = 18. Odd ones have
      // none and are the moving ones.
      const auto fraction = i % 2 == 0 ? std::optional<float>(static_cast<float>(i) / 20.0F) : std::nullopt;
      widgets::progress(row, fraction, t.bars[i], p.accent, 220);
    }
  });
}

struct Fixture {
  gui::Context ctx;
  Texts texts;
  double time = 0;
  Fixture() {
    theme::install_fonts(ctx, std::nullopt);
    theme::apply(ctx, theme::ThemeChoice::Light);
    (void)frame();  // fonts and glyphs in place
  }
  // Moves the clock on by 1/60 s before each pass, so that the moving bars are drawn at a new
  // time. The output is returned for the caller to keep or draw.
  gui::FullOutput frame() {
    gui::RawInput in;
    time += 1.0 / 60.0;
    in.time = time;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {SCREEN_W, SCREEN_H});
    return ctx.run(std::move(in), [&](const gui::Context& c) { widgets_page(c, texts); });
  }
};

// The toolkit's frame: allocation, layouts from its cache, painting into shapes.
void BM_WidgetsFrame(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) benchmark::DoNotOptimize(f.frame());
  // 200 buttons, 50 split buttons and 20 bars make 270 widgets a frame; the number must follow the
  // counts in `Texts`.
  state.SetItemsProcessed(state.iterations() * 270);
}
BENCHMARK(BM_WidgetsFrame)->Unit(benchmark::kMillisecond);

// The same frame tessellated and drawn by Mesa's software renderer, read back.
void BM_WidgetsFrameDrawn(benchmark::State& state) {
  Fixture f;
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(SCREEN_W), static_cast<std::uint32_t>(SCREEN_H));
  // Without a surface the benchmark ends with the error, before its timed loop.
  if (!surface) {
    state.SkipWithError(surface.error().c_str());
    return;
  }
  (void)surface->render(f.frame(), theme::Palette::LIGHT.canvas);
  // Each iteration runs a new frame and draws it, so this time contains the work that
  // `BM_WidgetsFrame` measures.
  for (auto _ : state) benchmark::DoNotOptimize(surface->render(f.frame(), theme::Palette::LIGHT.canvas));
  state.SetItemsProcessed(state.iterations() * 270);
}
BENCHMARK(BM_WidgetsFrameDrawn)->Unit(benchmark::kMillisecond);

// `split_layout` alone: two main forms and two candidates, each measured once.
void BM_SplitLayout(benchmark::State& state) {
  // Used here for its context with fonts installed; its page is not drawn in the timed loop.
  Fixture f;
  const std::array<std::string_view, 2> open{"Open 2.4.1", "Open"};
  const std::vector<std::string_view> update{"Update to 2.5.0", "Update"};
  for (auto _ : state) {
    // The calls run inside a toolkit pass. Fifty to a pass spread the pass's own cost thinly over
    // them.
    f.ctx.run({}, [&](const gui::Context& c) {
      for (int i = 0; i < 50; ++i) benchmark::DoNotOptimize(widgets::split_layout(c, open, update, true, 150));
    });
  }
  // Counts calls of `split_layout`, not passes.
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_SplitLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
