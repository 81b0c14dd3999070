// The row's measure: heights of the row kinds the system shows, natural and least widths, and the
// widths it reports to the list's columns; measured by hand inside a headless frame.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <cmath>
#include <functional>
#include <optional>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/measuring_runs.hpp>
#include <tovrin_ui_contract/runtime/toolkit/memory.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/list/row.hpp"

namespace row_measure_test {
namespace {

namespace row = tovrin_ui_widgets::list::row;
namespace contract = tovrin_ui_contract::contract;
using row::ColumnKey;
using row::Label;
using Variant = tovrin_theme::variant::Variant;

// Passed to each StyleCx built here, so that differences between measured rows come from the rows
// and not from the variant.
constexpr Variant PLAIN{Variant::Look{tovrin_theme::variant::Emphasis::Solid, tovrin_theme::variant::Tone::Neutral}};

// One measurement together with the style and tokens resolved in the same frame, so expectations
// are computed from those values and not from fixed numbers. cells stays empty when the row
// reports no column widths.
struct Measured {
  gui::Vec2 size{};
  row::ListRowStyle style{};
  tovrin_theme::tokens::Tokens tokens{};
  std::vector<std::pair<ColumnKey, float>> cells{};
};

struct RowMeasure : ::testing::Test {
  tovrin_ui_testing::Harness h;
  // An empty frame runs after the fonts are loaded, so no test measures text in the harness's
  // first frame.
  RowMeasure() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(),
                                         {});
    h.frame([](const gui::Context&) {});
  }

  // Measures the row in a frame: `width` offered (none: unbounded), `report` the room's report kind.
  Measured measure(const std::function<row::ListRow()>& make, std::optional<float> width = std::nullopt,
                   std::optional<tovrin_ui_contract::layout::facts::ShrinkMode> report = contract::run::NO_REPORT) {
    // Filled by reference from the nested callbacks, which works because the frame runs them
    // before it returns.
    Measured out;
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        const auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
        const auto& tokens = *env.inherited().tokens;
        // The factory is called inside the frame, so each measurement starts from a fresh row that
        // nothing earlier has changed.
        row::ListRow r = make();
        tovrin_ui_contract::style::cx::StyleCx scx(tokens, PLAIN, tovrin_ui_contract::style::cx::ControlSize::Small, {});
        scx.with_scale(env.inherited().pixels_per_point);
        // The style comes from the row's own style key. A card row therefore gets its own style,
        // and out.style may differ between two measurements.
        out.style = row::row_style(r.style_key(), scx).style;
        out.tokens = *tokens.tokens;
        contract::run::MeasureRoom room;
        room.width = width;
        room.report_kind = report;
        using Cells = tovrin_ui_contract::runtime::toolkit::memory::Service<tovrin_ui_contract::runtime::measure::CellWidths>;
        // An empty entry has to be on the stack before measure runs, because the widths are
        // collected from the last entry afterwards. Without it, back() below would read an empty
        // container.
        Cells::run(ctx, [](auto& w) noexcept { w.frames.emplace_back(); });
        contract::MeasureCx<row::ListRow> m(ui, out.style, room);
        out.size = r.measure(m);
        // The entry is copied out before it is popped, since the pop destroys it. Push and pop are
        // paired, so the stack is as deep after the measurement as before it.
        out.cells = Cells::run(ctx, [](auto& w) noexcept {
          auto back = w.frames.back();
          w.frames.pop_back();
          return back;
        });
      });
    });
    return out;
  }
};

row::ListRow plain() { return row::ListRow(Label::text("Font filter")); }

TEST_F(RowMeasure, HeightsOfTheRowKinds) {
  const Measured base = measure(plain);
  const auto& s = base.style;
  const auto& t = base.tokens;
  EXPECT_FLOAT_EQ(base.size.y, s.row_height);
  // The gap is added on top of the row height and does not come out of it: the token gap.row is
  // the whole difference.
  EXPECT_FLOAT_EQ(measure([] { return plain().top_gap(); }).size.y, s.row_height + t.space.gap.row);
  // A caption under the label makes the row two lines high; inline it adds nothing.
  const float two_lines = std::max(s.row_height, s.line_height + t.typography.caption.line_height + s.gap);
  EXPECT_FLOAT_EQ(measure([] { return plain().caption(Label::text("12 styles")); }).size.y, two_lines);
  EXPECT_FLOAT_EQ(measure([] { return plain().caption(Label::text("12 styles")).one_line(); }).size.y,
                  s.row_height);
  // A medium thumbnail.
  const float thumb = std::max(t.size.thumb.md + t.space.gap.stack, t.size.control.md + t.space.pad.regular);
  EXPECT_FLOAT_EQ(measure([] { return plain().thumb_size(row::ThumbSize::Medium).thumb_paint([](row::PaintUi&) {}); }).size.y,
                  std::max(thumb, s.row_height));
  // The system's rows: a completion card, a preset entry, a separator.
  EXPECT_FLOAT_EQ(measure([] {
                    return plain().card().lead_role(tovrin_ui_contract::primitives::text::TextRole::Mono).text_style(tovrin_ui_contract::primitives::text::TextRole::Mono).lead_text(Label::text("fn"),
                                                                               Label::text("const"));
                  }).size.y,
                  measure([] { return plain().card(); }).style.row_height);
  EXPECT_FLOAT_EQ(measure([] { return plain().card().checked(true); }).size.y, s.row_height);
  const Measured separator = measure([] { return row::ListRow(Label{}).spacer().divider(); });
  EXPECT_FLOAT_EQ(separator.size.x, 0.0F);
  // Strictly greater, because the line's own thickness comes on top of the margins above and below
  // it. Without the divider the same empty spacer measures zero both ways.
  EXPECT_GT(separator.size.y, 2.0F * separator.style.divider_margin);
  EXPECT_EQ(measure([] { return row::ListRow(Label{}).spacer(); }).size, (gui::Vec2{0.0F, 0.0F}));
}

TEST_F(RowMeasure, DividerAtTwoPixelsPerPoint) {
  // The new zoom is followed by an empty frame, so that the measuring frame already runs at two
  // pixels per point; the assertion inside it checks this.
  h.zoom() = 2.0F;
  h.frame([](const gui::Context&) {});
  Measured m;
  // A hairline divider: one device pixel whatever the stroke.
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
      const auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
      // A failed ASSERT returns from this callback only. It comes first because each half-point
      // height below depends on the scale.
      ASSERT_FLOAT_EQ(env.inherited().pixels_per_point, 2.0F);
      row::ListRow r = row::ListRow(Label{}).divider();
      tovrin_ui_contract::style::cx::StyleCx scx(*env.inherited().tokens, PLAIN, tovrin_ui_contract::style::cx::ControlSize::Small, {});
      row::ListRowStyle s = row::row_style(r.style_key(), scx).style;
      s.divider_thickness.mode = row::RuleMode::Pixel;
      contract::MeasureCx<row::ListRow> mc(ui, s, contract::run::MeasureRoom{});
      // One device pixel at two pixels per point is 1 / 2 = 0.5 points.
      EXPECT_FLOAT_EQ(r.measure(mc).y, 2.0F * s.divider_margin + 0.5F);
      // A given width: whole device pixels, at least one.
      s.divider_thickness = {row::RuleMode::Own, 1.0F};
      EXPECT_FLOAT_EQ(r.measure(mc).y, 2.0F * s.divider_margin + 1.0F);
      s.divider_thickness = {row::RuleMode::Own, 0.1F};
      // 0.1 points would be 0.2 device pixels; raised to one whole pixel, that is 0.5 points.
      EXPECT_FLOAT_EQ(r.measure(mc).y, 2.0F * s.divider_margin + 0.5F);
      m.size = r.measure(mc);
    });
  });
  EXPECT_FLOAT_EQ(m.size.x, 0.0F);
}

TEST_F(RowMeasure, NaturalWidthHasTheIndentationTheLeastWidthNot) {
  const Measured flat = measure(plain);
  const Measured nested = measure([] { return plain().depth(2); });
  const auto& s = flat.style;
  // Two levels add two indents, and a nested row without a disclosure also leaves an icon's width
  // where one would stand.
  EXPECT_FLOAT_EQ(nested.size.x - flat.size.x, 2.0F * s.indent + s.small_icon);
  const Measured flat_least = measure(plain, 300.0F, tovrin_ui_contract::layout::facts::ShrinkMode::Least);
  const Measured nested_least = measure([] { return plain().depth(2); }, 300.0F, tovrin_ui_contract::layout::facts::ShrinkMode::Least);
  EXPECT_FLOAT_EQ(nested_least.size.x, flat_least.size.x);
  // This is the floor for any depth: under pressure the indentation is given up before the label's
  // least width.
  EXPECT_FLOAT_EQ(flat_least.size.x, s.start_pad + s.least_label + s.end_pad);
  // A short label still asks for its least label width.
  EXPECT_GE(flat.size.x, s.start_pad + s.least_label + s.end_pad);
}

TEST_F(RowMeasure, CellWidthsReachTheColumns) {
  // Three columns are declared, 200, 60 and 100 points wide. The cell for "lost" names none of
  // them, to show that its width is dropped and not reported under an unknown key.
  auto make = [] {
    row::TextCell size;
    size.text = Label::text("12 pt");
    size.column = ColumnKey::named("size");
    row::TextCell lost;
    lost.text = Label::text("nowhere");
    lost.column = ColumnKey::named("lost");
    row::StatusCell status;
    status.status.text = Label::text("Missing");
    status.status.tone = row::Tone::Warn;
    status.column = ColumnKey::named("state");
    return plain()
        .column(ColumnKey::named("name"), gui::Rect{{0, 0}, {200, 24}})
        .column(ColumnKey::named("size"), gui::Rect{{200, 0}, {260, 24}})
        .column(ColumnKey::named("state"), gui::Rect{{260, 0}, {360, 24}})
        .text_cells(std::move(size))
        .text_cells(std::move(lost))
        .status_cells(std::move(status));
  };
  const Measured m = measure(make);
  // Gives nothing for a column without a report, which keeps a missing report apart from a width
  // of zero.
  auto cell = [&](std::string_view name) -> std::optional<float> {
    for (const auto& [k, w] : m.cells) {
      if (k == ColumnKey::named(name)) return w;
    }
    return std::nullopt;
  };
  // These are assertions because the values are dereferenced below.
  ASSERT_TRUE(cell("name").has_value());
  ASSERT_TRUE(cell("size").has_value());
  ASSERT_TRUE(cell("state").has_value());
  EXPECT_FALSE(cell("lost").has_value());
  // A cell's width includes its padding on both sides, so any visible text takes it past two pads.
  EXPECT_GT(*cell("size"), 2.0F * m.style.cell_pad);
  EXPECT_GT(*cell("state"), *cell("size"));
  // The cells' columns are part of the row's width; the label's is its own.
  EXPECT_GT(m.size.x, 160.0F);
  // The least query reports nothing.
  EXPECT_TRUE(measure(make, 400.0F, tovrin_ui_contract::layout::facts::ShrinkMode::Least).cells.empty());
}

}  // namespace
}  // namespace row_measure_test
