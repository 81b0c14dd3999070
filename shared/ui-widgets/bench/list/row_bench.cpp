// The list row's placement and measure for a rich row (six columns, three trailing items, two
// extra thumbnails): time and heap allocations per call.

#include <benchmark/benchmark.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <tovrin_test_support/allocations.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/list/row.hpp"
#include "list/row_place.hpp"

namespace row_bench {
namespace {

namespace row = tovrin_ui_widgets::list::row;
namespace pl = row::placement;
using row::ColumnKey;
using row::Label;
using Allocs = tovrin_test_support::allocations::PerIteration;
using Variant = tovrin_theme::variant::Variant;

constexpr Variant PLAIN{Variant::Look{tovrin_theme::variant::Emphasis::Solid, tovrin_theme::variant::Tone::Neutral}};

// The six columns tile the row in steps of 60 points, from eye at 0 to 60 through state at 300 to
// 360. Each cell below names its column by the same key, and "name" is the one key given no cell.
// The builder calls take the row as an rvalue, so each result must be assigned back to r.
row::ListRow rich() {
  row::ListRow r(Label::text("A rich row"));
  const char* names[] = {"eye", "lock", "name", "size", "kind", "state"};
  float x = 0.0F;
  for (const char* n : names) {
    r = std::move(r).column(ColumnKey::named(n), gui::Rect{{x, 0}, {x + 60.0F, 28}});
    x += 60.0F;
  }
  row::ToggleCell eye;
  eye.column = ColumnKey::named("eye");
  row::ToggleCell lock;
  lock.column = ColumnKey::named("lock");
  row::TextCell size;
  size.column = ColumnKey::named("size");
  size.text = Label::text("12 pt");
  row::TextCell kind;
  kind.column = ColumnKey::named("kind");
  kind.text = Label::text("Serif");
  row::StatusCell state;
  state.column = ColumnKey::named("state");
  state.status.text = Label::text("Ready");
  r = std::move(r).toggles(std::move(eye)).toggles(std::move(lock)).text_cells(std::move(size));
  r = std::move(r).text_cells(std::move(kind)).status_cells(std::move(state));
  for (int i = 0; i < 2; ++i) {
    row::trailing::Button b;
    b.shows = row::IconSpec{};
    // Keys 0 and 1 tell the two buttons apart.
    b.key = static_cast<std::uint16_t>(i);
    r = std::move(r).trailing(std::move(b));
  }
  r = std::move(r).row_menu();
  r = std::move(r).thumb_size(row::ThumbSize::Small).thumb_paint([](row::PaintUi&) {}).thumbs(row::Thumb{}).thumbs(row::Thumb{});
  return r;
}

// Sizes set by hand, so that BM_Place needs no harness, frame or theme tokens. Fields not set here
// keep their defaults.
row::ListRowStyle style() {
  row::ListRowStyle s;
  s.small_icon = 16.0F;
  s.indent = 16.0F;
  s.start_pad = 6.0F;
  s.gap = 4.0F;
  s.end_pad = 8.0F;
  s.least_label = 72.0F;
  s.thumb_small = 20.0F;
  return s;
}

// Times placement alone: the row, the style and the text widths are made once before the loop.
void BM_Place(benchmark::State& state) {
  const row::ListRow r = rich();
  const row::ListRowStyle s = style();
  const tovrin_i18n::words::Words words;
  // A stand-alone measure of 7 points per unit of text size, so "Ready" would take 35. It reads
  // only the first span, so a run must have at least one.
  auto width = [](const pl::TextRun& run) { return 7.0F * static_cast<float>(run.spans[0].text.view().size()); };
  const pl::Widths w = pl::widths(r.model, words, width, s.small_icon);
  const gui::Rect rect{{0, 0}, {520, 28}};
  Allocs allocs(state);
  for (auto _ : state) {
    pl::Placed p = pl::place(r.model, s, w, rect, false);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_Place);

// The whole loop runs inside one frame, because the measure context needs a live Ui. The row,
// style and context are reused by each iteration.
void BM_Measure(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.frame([](const gui::Context&) {});
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
      const auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
      const row::ListRow r = rich();
      tovrin_ui_contract::style::cx::StyleCx scx(*env.inherited().tokens, PLAIN, tovrin_ui_contract::style::cx::ControlSize::Small, {});
      // Here the style comes from the row's own style key and the tokens of the running Ui, not
      // from style() above.
      const row::ListRowStyle s = row::row_style(r.style_key(), scx).style;
      tovrin_ui_contract::contract::run::MeasureRoom room;
      room.width = 520.0F;
      tovrin_ui_contract::contract::MeasureCx<row::ListRow> m(ui, s, room);
      benchmark::DoNotOptimize(r.measure(m));  // warms the text memo
      // Starts after the warming call, so the first layout of the texts is left out of the count.
      Allocs allocs(state);
      for (auto _ : state) benchmark::DoNotOptimize(r.measure(m));
    });
  });
}
BENCHMARK(BM_Measure);

}  // namespace
}  // namespace row_bench
