// Placing measured children in their cells: row lines, brackets, wrapped rows across passes, and the
// 1/32-point grid, in headless frames.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::layout::body {
namespace cells_test {
namespace {

using runtime::env::Env;
using runtime::env::Restore;
using runtime::env::Scoped;
namespace lm = runtime::layout_memory;
using runtime::pass_state::with;
// Nearly every test reuses this one id, as the key for row lines, brackets and wrap rows alike.
// Tests stay apart because each works in its own harness.
const gui::Id ROW = gui::Id::make("row");
// Stands for the measured box around the wrapping row; the row itself keeps its own id inside it.
const gui::Id BOX = gui::Id::make("box");

// The page is built straight on the context at a fixed rectangle starting at 0,0, so an expected
// top in a test is both a page offset and an absolute coordinate. Each call gives a new Ui, so a
// case starts with an empty min_rect.
gui::Ui page(const gui::Context& ctx, gui::Layout layout = gui::Layout::top_down(), gui::Rect rect = {{0, 0}, {200, 100}}) {
  gui::UiBuilder b;
  b.kind(gui::UiKind::CentralPanel);
  b.rect(rect);
  b.layout = layout;
  return gui::Ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("cells page")}, gui::Id::make("cells page"), b);
}

// Order matters: set edits the facts on a local Env first, then that Env is installed for the ui,
// and only then does f place children that read them.
template <class S, class F>
void with_facts(const gui::Context& ctx, gui::Ui& ui, S&& set, F&& f) {
  Env env = Env::from_root(ctx, {}, nullptr, 1.0F);
  set(env.local_mut());
  // The guard needs a name. An unnamed temporary would be destroyed at the end of this statement,
  // before f runs.
  Restore guard(ctx, Env::install_for(ui, env));
  f();
}

// Builds a harness for one single frame. Tests that need something to carry from one frame to the
// next hold their own harness instead.
template <class F>
void in_frame(F&& f) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) { f(ctx); });
}

TEST(CellRounding, ThirtySecondsHalvesAwayFromZero) {
  // 10.016 * 32 is 320.512, which rounds to 321, and 321 / 32 is 10.03125. Exact comparison works
  // because multiples of 1/32 of this size are exact in a float.
  EXPECT_EQ(round_cell(10.016F), 10.03125F);
  // Minus 1/64 is exactly half a step. Rounding with floor(x + 0.5) would give 0 here, so this
  // case pins the direction for negative halves.
  EXPECT_EQ(round_cell(-0.015625F), -0.03125F);
  EXPECT_EQ(round_cell(0.015625F), 0.03125F);
  EXPECT_EQ(round_cell(7.0F), 7.0F);
}

TEST(PlaceInCell, RowLinesOffsetChildrenOntoOneLine) {
  struct Case {
    const char* name;
    LineFacts facts;
    float height;
    float want_top;
    float want_cell;  // the height the placer gave
  };
  // The offset is the row's line minus the child's own: 14 - 10 = 4 and 14 - 6 = 8. A child
  // without the row-line flag still counts when its line is at half its height, as 10 is in 20; a
  // line at 3 is not, so that child stays at the top.
  const std::vector<Case> cases{
      {"centred line under a line of 14", {10.0F, false, false}, 20, 4, 24},
      {"row line child", {6.0F, false, true}, 20, 8, 28},
      {"off-centre line is no line", {3.0F, false, false}, 20, 0, 20},
      {"no first line", {std::nullopt, false, true}, 20, 0, 20},
  };
  in_frame([&](const gui::Context& ctx) {
    for (const Case& c : cases) {
      auto ui = page(ctx);
      with_facts(ctx, ui, [](Scoped& s) { facts::set_row_line(s, facts::make_row_line(14.0F, std::nullopt, ROW, false, true)); },
                 [&] {
                   const gui::Rect r = place_in_cell(ui, c.facts, 30, c.height);
                   EXPECT_EQ(r.min.y, c.want_top) << c.name;
                   EXPECT_EQ(r.height(), c.height) << c.name;
                   // The offset is part of the space taken: a child of 20 moved down by 4 uses 24
                   // of the page.
                   EXPECT_EQ(ui.min_rect().height(), c.want_cell) << c.name;
                 });
    }
  });
}

TEST(PlaceInCell, ARowLineSweepRecordsTheRowsLine) {
  in_frame([](const gui::Context& ctx) {
    auto ui = page(ctx);
    const gui::Id component = gui::Id::make("component");
    gui::Rect second{};
    runtime::measure::measuring(ctx, [&] {
      // Opens the sweep for both keys, the row's line and the component's first line. The two
      // close calls below each read one of them back.
      open_sweep(ctx, component, ROW, 0.0F);
      with_facts(ctx, ui, [&](Scoped& s) {
        facts::set_row_line(s, facts::make_row_line(std::nullopt, std::nullopt, ROW, false, true));
        facts::set_first_line_key(s, component);
      }, [&] {
        place_in_cell(ui, {std::nullopt, false, false}, 10, 30);  // no line: counted as plain height
        second = place_in_cell(ui, {12.0F, false, true}, 10, 20);
        place_in_cell(ui, {5.0F, false, true}, 10, 10);
      });
      EXPECT_EQ(close_row_line(ctx, ROW), (LineTook{12.0F, 8.0F, 30.0F}));
      // The component's first line is the first child's that has one, where it was placed.
      EXPECT_EQ(close_first_line(ctx, component), std::optional<std::optional<float>>(second.min.y + 12.0F));
    });
  });
}

TEST(RecordLine, MinimumHeightsAndUsedHeights) {
  struct Case {
    const char* name;
    std::optional<LineTook> took;
    std::optional<float> min_height;
    float used;
    float line;
    float height;
  };
  // A minimum height puts the line at no less than half of it: 24 gives 12, which beats a child's
  // 4. The height is the largest of the minimum, the used height and above plus below, so 10 + 6
  // gives 16, while a used 30 beats 4 + 6 and leaves the line at 4.
  const std::vector<Case> cases{
      {"no children, no minimum", std::nullopt, std::nullopt, 18, 0, 18},
      {"no children, minimum 24", std::nullopt, 24.0F, 10, 12, 24},
      {"lined children", LineTook{10.0F, 6.0F, 0.0F}, std::nullopt, 0, 10, 16},
      {"minimum raises the line", LineTook{4.0F, 6.0F, 0.0F}, 24.0F, 0, 12, 24},
      {"used height wins", LineTook{4.0F, 6.0F, 0.0F}, std::nullopt, 30, 4, 30},
  };
  in_frame([&](const gui::Context& ctx) {
    for (const Case& c : cases) {
      auto ui = page(ctx);
      if (c.used > 0) ui.allocate_space({10, c.used});
      if (c.took) {
        open_row_line(ctx, ROW, 0.0F);
        // The call takes the line and the full height, not the part below, so the two parts are
        // added: 10 and 6 go in as 10 and 16.
        if (c.took->above) add_to_row_line(ctx, ROW, c.took->above, *c.took->above + c.took->below);
      }
      record_line(ui, false, ROW, c.min_height);  // not sweeping: nothing
      record_line(ui, true, ROW, c.min_height);
      const auto rec = lm::measured(ctx, row_line_key(ROW));
      // ASSERT rather than EXPECT, since rec is dereferenced right after.
      ASSERT_TRUE(rec) << c.name;
      // The record holds the line in pair_a.y and the height in pair_b.x.
      EXPECT_EQ(rec->pair_a.y, c.line) << c.name;
      EXPECT_EQ(rec->pair_b.x, c.height) << c.name;
      EXPECT_GE(ui.min_rect().height(), c.height) << c.name;
    }
  });
}

TEST(Brackets, ABracketCentresOnItsControls) {
  in_frame([](const gui::Context& ctx) {
    for (const bool two : {true, false}) {
      auto ui = page(ctx);
      open_bracket(ctx, ROW);
      report_bracket_control(ctx, ROW, {{0, 0}, {40, 20}}, false);
      if (two) report_bracket_control(ctx, ROW, {{0, 40}, {40, 60}}, false);
      // Both facts are set, so the bracket's centre and the row's line at 5 compete for the same
      // child.
      with_facts(ctx, ui, [](Scoped& s) {
        facts::set_row_line(s, facts::make_row_line(5.0F, std::nullopt, ROW, false, true));
        facts::set_bracket_row(s, ROW);
      }, [&] {
        const gui::Rect r = place_in_cell(ui, {8.0F, false, true}, 10, 16);
        // Two controls centred at 10 and 50: the line goes to 30; one: the row's own line.
        EXPECT_EQ(r.min.y, two ? 22.0F : 0.0F);
        EXPECT_EQ(take_bracket(ctx, ROW)->bracket, r);
      });
    }
  });
}

TEST(WrapLine, LinesFollowBreaksAndTheCursorsTop) {
  in_frame([](const gui::Context& ctx) {
    EXPECT_EQ(wrap_line(ctx, ROW, false, 0, 10), std::nullopt);  // not opened
    open_wraps(ctx, true, ROW);
    const struct {
      bool breaks;
      float top;
    } steps[] = {{false, 0}, {false, 0}, {true, 0}, {false, 30.4F}, {false, 30.6F}};
    // Where each child really landed, which can differ from the cursor's top: the third step
    // breaks with the cursor still at 0, yet its child lands at 30. The next steps are compared
    // with that 30.
    const float tops[] = {0, 0, 30, 30, 60};
    for (std::size_t i = 0; i < 5; ++i) {
      wrap_line(ctx, ROW, steps[i].breaks, steps[i].top, 10);
      wrap_took(ctx, ROW, {{0, tops[i]}, {10, tops[i] + 10}});
    }
    const auto took = with<WrapRows>(ctx, [](WrapRows& r) noexcept { return r.map.at(ROW).taken; });
    std::vector<std::size_t> lines;
    for (const auto& t : took) lines.push_back(t.first);
    // 0.4 below the last top stays on the line, 0.6 starts a new one.
    EXPECT_EQ(lines, (std::vector<std::size_t>{0, 0, 1, 1, 2}));
    close_wraps(ctx, false, ROW, 0, 0);
  });
}

// A wrapping row of five chips in a 120-wide row: two on the first line, three on the second; the plan
// kept with the row's measure gives each chip its line's height on the next pass.
TEST(WrapRow, FiveChipsGetTheirLinesHeightNextPass) {
  tovrin_ui_testing::Harness h;
  // 50 + 50 fits in 120 and another 28 does not, so the third chip wraps. The line heights are
  // then 20 and 18, the tallest chip of each.
  const std::vector<gui::Vec2> chips{{50, 10}, {50, 20}, {28, 12}, {28, 18}, {28, 14}};
  std::vector<std::size_t> lines;
  std::vector<std::optional<float>> planned;
  std::vector<gui::Rect> placed;
  const auto run_row = [&](const gui::Context& ctx, bool sweeping) {
    // Align::Min keeps chips at the top of their line, so equal centres can come only from the
    // planned line height.
    auto ui = page(ctx, gui::Layout::left_to_right(gui::Align::Min).with_main_wrap(true), {{0, 0}, {120, 100}});
    open_wraps(ctx, sweeping, ROW);
    placed.clear();
    // The flow-row fact ties each placed child to the wrap row opened above.
    with_facts(ctx, ui, [](Scoped& s) { facts::set_flow_row(s, ROW); }, [&] {
      for (const auto& c : chips) placed.push_back(place_in_cell(ui, {c.y / 2, false, false}, c.x, c.y));
    });
    planned.clear();
    lines.clear();
    for (const auto& [line, height] : with<WrapRows>(ctx, [](WrapRows& r) noexcept { return r.map.at(ROW).taken; })) {
      lines.push_back(line);
      planned.push_back(height);
    }
    close_wraps(ctx, sweeping, ROW, 120, ui.min_rect().height());
  };
  h.frame([&](const gui::Context& ctx) {
    runtime::measure::measuring(ctx, [&] {
      // The second frame asks again with the same key, 1, and skips the measuring pass if the kept
      // measure serves.
      if (lm::kept_serves(ctx, BOX, 1)) return;
      lm::begin_measure(ctx, BOX);
      // The row is swept between begin_measure and end_measure, so its plan is kept along with the
      // box's measure.
      run_row(ctx, true);
      lm::end_measure(ctx, BOX, 1);
    });
  });
  EXPECT_EQ(lines, (std::vector<std::size_t>{0, 0, 1, 1, 1}));
  h.frame([&](const gui::Context& ctx) {
    runtime::measure::measuring(ctx, [&] {
      if (lm::kept_serves(ctx, BOX, 1)) return;
      lm::begin_measure(ctx, BOX);
      run_row(ctx, true);
      lm::end_measure(ctx, BOX, 1);
    });
    // The real pass comes after measuring and refills lines and placed, so the checks below look
    // at this pass.
    run_row(ctx, false);
  });
  EXPECT_EQ(lines, (std::vector<std::size_t>{0, 0, 1, 1, 1}));
  // Chips are centred in their line's height: centres agree per line.
  EXPECT_EQ(placed[0].center().y, placed[1].center().y);
  EXPECT_EQ(placed[2].center().y, placed[3].center().y);
  EXPECT_EQ(placed[3].center().y, placed[4].center().y);
  // The first chip is 10 high on a line of 20, so it sits from 5 to 15 with its centre at 10.
  EXPECT_EQ(placed[0].center().y, 10.0F);
}

TEST(WrapRow, AStoredPlanWithAHugeCountStopsAtTheFirstMissingRecord) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    // The stored count says four billion children, but only child 0 has a record. Reading must end
    // at child 1 instead of looping through the whole count.
    lm::emit(ctx, wrap_count_key(ROW), lm::Measured{{0, 0}, {4.0e9F, 0}, 0});
    lm::emit(ctx, wrap_child_key(ROW, 0), lm::Measured{{0, 0}, {0, 12}, 0});
    open_wraps(ctx, false, ROW);
    // One readable child is not enough: the plan is dropped whole, not kept in part.
    const bool has_plan = with<WrapRows>(ctx, [](WrapRows& r) noexcept { return r.map.at(ROW).previous.has_value(); });
    EXPECT_FALSE(has_plan);
    close_wraps(ctx, false, ROW, 0, 0);
  });
}

TEST(PlaceInCell, BadSizesNeverGiveNaNRectangles) {
  const float nan = std::nanf("");
  in_frame([&](const gui::Context& ctx) {
    // One page serves all three widths, so a bad size that spoiled the cursor would show up in the
    // next placement too.
    auto ui = page(ctx);
    for (const float w : {nan, -5.0F, std::numeric_limits<float>::infinity()}) {
      const gui::Rect r = place_in_cell(ui, {nan, false, false}, w, nan);
      EXPECT_FALSE(std::isnan(r.min.x) || std::isnan(r.max.x) || std::isnan(r.min.y) || std::isnan(r.max.y)) << w;
      // Also false for NaN, so this catches a width computed as infinity minus infinity, which the
      // edge checks above would let through.
      EXPECT_GE(r.width(), 0.0F);
      EXPECT_GE(r.height(), 0.0F);
    }
  });
}

}  // namespace
}  // namespace cells_test
}  // namespace tovrin_ui_contract::layout::body
