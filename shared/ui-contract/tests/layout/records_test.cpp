// The body layout's per-pass records inside a headless frame: who wins, what is kept, what is taken.

#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <limits>
#include <vector>

#include <gui/context.hpp>

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::layout::body {
namespace records_test {
namespace {

// ROW stands for the parent that owns a record, while A and B are mostly children reporting into
// it; the first-line and fill-count tests use A as the record's own key.
const gui::Id ROW = gui::Id::make("row");
const gui::Id A = gui::Id::make("a");
const gui::Id B = gui::Id::make("b");

template <class F>
void in_frame(F&& f) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) { f(ctx); });
}

TEST(BodyRecords, FirstLineFirstReportWinsUntilReopened) {
  in_frame([](const gui::Context& ctx) {
    // First-line reports need no opening call, unlike the held, least and row line records below.
    report_first_line(ctx, A, 10.0F);
    report_first_line(ctx, A, 20.0F);
    const gui::Id keys[] = {A};
    // The outer optional tells whether there was a record at all, and the inner one holds the
    // line.
    EXPECT_EQ(close_first_line(ctx, A), std::optional<std::optional<float>>(10.0F));
    // Closing takes the record away, so a second close finds nothing.
    EXPECT_EQ(close_first_line(ctx, A), std::nullopt);
    report_first_line(ctx, A, 10.0F);
    // Opening clears the 10 reported just before. Without it that older line would win over the
    // 30, because the first report is the one that counts.
    open_first_lines(ctx, keys);
    report_first_line(ctx, A, 30.0F);
    EXPECT_EQ(close_first_line(ctx, A), std::optional<std::optional<float>>(30.0F));
  });
}

TEST(BodyRecords, FlowStartLastsUntilTheFirstChildIsPlaced) {
  in_frame([](const gui::Context& ctx) {
    EXPECT_EQ(flow_start(ctx, ROW), std::nullopt);
    // The flag passed in is the answer until closing removes it, so an absent answer means the
    // start is over and not that the flag was false.
    open_flow_start(ctx, ROW, true);
    EXPECT_EQ(flow_start(ctx, ROW), true);
    close_flow_start(ctx, ROW);
    EXPECT_EQ(flow_start(ctx, ROW), std::nullopt);
  });
}

TEST(BodyRecords, HeldWidthsKeepTheNarrowestAndTheFirstKind) {
  in_frame([](const gui::Context& ctx) {
    report_held(ctx, ROW, A, HeldKind::Second, 50.0F);  // never opened: dropped
    EXPECT_EQ(held_kind(ctx, ROW, A), std::nullopt);
    // Infinity means no child holds the row to a width. It is the answer both for an unopened row
    // and for an open one without reports, so a caller can take a minimum without a special case.
    EXPECT_EQ(held_width(ctx, ROW), std::numeric_limits<float>::infinity());
    open_held(ctx, ROW);
    EXPECT_EQ(held_width(ctx, ROW), std::numeric_limits<float>::infinity());
    report_held(ctx, ROW, A, HeldKind::Second, 80.0F);
    // The width and the kind follow different rules for the same child: the narrower 60 replaces
    // 80, but the kind stays Second because that was reported first.
    report_held(ctx, ROW, A, HeldKind::First, 60.0F);
    // The NaN must not replace the 60, or the row's narrowest width would be lost.
    report_held(ctx, ROW, A, HeldKind::First, std::nanf(""));
    report_held(ctx, ROW, B, HeldKind::First, 70.0F);
    EXPECT_EQ(held_kind(ctx, ROW, A), HeldKind::Second);
    // The answer is the minimum across children, here 60 from A against 70 from B.
    EXPECT_EQ(held_width(ctx, ROW), 60.0F);
    const auto taken = close_held(ctx, ROW);
    ASSERT_TRUE(taken);
    // Repeated reports from A share one entry, so four reports give two children.
    EXPECT_EQ(taken->size(), 2U);
    EXPECT_EQ(held_kind(ctx, ROW, A), std::nullopt);
  });
}

TEST(BodyRecords, LeastReportsReplaceAndNeedAnOpenRow) {
  in_frame([](const gui::Context& ctx) {
    report_least(ctx, ROW, A, 5.0F);
    EXPECT_EQ(close_least(ctx, ROW), std::nullopt);
    open_least(ctx, ROW);
    report_least(ctx, ROW, A, 5.0F);
    // Here the newest report wins, even when it is larger, unlike the held widths, which keep the
    // narrowest.
    report_least(ctx, ROW, A, 9.0F);
    const auto taken = close_least(ctx, ROW);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->at(A), 9.0F);
  });
}

// The least width is the smaller of the pair's first value and the natural width, and the floor is
// the smaller of the pair's second value and that least. With 20 and 30 against a natural 40, the
// least is 20 and the floor drops from 30 to 20. Without a pair, both fall back to the natural
// width and the least is marked missing.
TEST(BodyRecords, ShrinkReportsDeriveLeastAndFloor) {
  struct Case {
    const char* name;
    std::optional<std::pair<float, float>> pair;
    float natural;
    float least;
    float floor;
    bool missing;
  };
  const float nan = std::nanf("");
  const std::vector<Case> cases{
      {"no pair", std::nullopt, 40.0F, 40.0F, 40.0F, true},
      {"pair above natural", std::pair{50.0F, 30.0F}, 40.0F, 40.0F, 30.0F, false},
      {"pair below natural", std::pair{20.0F, 30.0F}, 40.0F, 20.0F, 20.0F, false},
      {"NaN natural counts as absent", std::pair{20.0F, 10.0F}, nan, 20.0F, 10.0F, false},
  };
  in_frame([&](const gui::Context& ctx) {
    for (const Case& c : cases) {
      report_shrink(ctx, ROW, A, c.pair, true, std::uint8_t{3}, 12.0F, c.natural);  // creates the entry
      // Taking the entries in every round empties the row, so each case sees exactly one report.
      const auto taken = close_shrink(ctx, ROW);
      ASSERT_TRUE(taken) << c.name;
      ASSERT_EQ(taken->size(), 1U) << c.name;
      const Reported& r = taken->front();
      EXPECT_EQ(r.least, c.least) << c.name;
      EXPECT_EQ(r.floor, c.floor) << c.name;
      EXPECT_EQ(r.least_missing, c.missing) << c.name;
      EXPECT_TRUE(r.levels.empty());
      EXPECT_EQ(r.priority, std::uint8_t{3});
      EXPECT_EQ(r.used, 12.0F);
    }
  });
}

TEST(BodyRecords, ShortfallIsAskedRegisteredAndHandedOnce) {
  in_frame([](const gui::Context& ctx) {
    set_shortfall(ctx, ROW, 5.0F);  // never asked: nothing
    // The first ask only registers interest and has nothing to hand over. From then on a shortfall
    // set for the row is stored.
    EXPECT_EQ(ask_shortfall(ctx, ROW), std::nullopt);
    set_shortfall(ctx, ROW, 12.0F);
    // Asking hands over the waiting 12 and leaves the row registered.
    EXPECT_EQ(ask_shortfall(ctx, ROW), std::optional<std::optional<float>>(12.0F));
    // The outer optional now says the row is still registered, and the empty inner one says that
    // nothing is waiting.
    EXPECT_EQ(ask_shortfall(ctx, ROW), std::make_optional(std::optional<float>{}));
    set_shortfall(ctx, ROW, 7.0F);
    // Taking hands over the value and ends the registration too, so the second take finds nothing.
    EXPECT_EQ(take_shortfall(ctx, ROW), 7.0F);
    EXPECT_EQ(take_shortfall(ctx, ROW), std::nullopt);
  });
}

TEST(BodyRecords, BracketsKeepFirstLastAndReach) {
  in_frame([](const gui::Context& ctx) {
    report_bracket_control(ctx, ROW, {{0, 0}, {10, 20}}, false);  // not opened
    EXPECT_EQ(take_bracket(ctx, ROW), std::nullopt);
    // Both directions use the same rectangles, so only the reach may differ. Opening again each
    // round starts from an empty record.
    for (const bool left : {false, true}) {
      open_bracket(ctx, ROW);
      // A control without usable horizontal edges still has a height, so it counts as the first
      // control while leaving the reach alone.
      report_bracket_control(ctx, ROW, {{std::nanf(""), 0}, {std::nanf(""), 20}}, left);  // reaches nowhere
      report_bracket_control(ctx, ROW, {{-30, 0}, {40, 20}}, left);
      report_bracket_control(ctx, ROW, {{-50, 40}, {20, 60}}, left);
      report_bracket_control(ctx, ROW, {{std::nanf(""), 40}, {std::nanf(""), 60}}, left);
      record_bracket(ctx, ROW, {{1, 2}, {3, 4}});
      const auto b = take_bracket(ctx, ROW);
      ASSERT_TRUE(b);
      // First and last are vertical centres: (0 + 20) / 2 = 10 for the first control and (40 + 60)
      // / 2 = 50 for the last.
      EXPECT_EQ(b->first, 10.0F);
      EXPECT_EQ(b->last, 50.0F);
      // The reach is the furthest edge on the chosen side. To the right that is the larger of 40
      // and 20; to the left it is the edge at -50, given as the positive distance 50.
      EXPECT_EQ(b->reach, left ? 50.0F : 40.0F);
      EXPECT_EQ(b->bracket, (gui::Rect{{1, 2}, {3, 4}}));
    }
  });
}

TEST(BodyRecords, RowLineSweepsLinesAndPlainHeights) {
  in_frame([](const gui::Context& ctx) {
    add_to_row_line(ctx, ROW, 5.0F, 10.0F);  // not opened
    EXPECT_EQ(close_row_line(ctx, ROW), std::nullopt);
    open_row_line(ctx, ROW, -4.0F);
    add_to_row_line(ctx, ROW, 5.0F, 10.0F);
    add_to_row_line(ctx, ROW, 8.0F, 12.0F);
    // A child without a line adds only its height, which is kept apart from the parts above and
    // below the line.
    add_to_row_line(ctx, ROW, std::nullopt, 30.0F);
    add_to_row_line(ctx, ROW, std::nullopt, std::nanf(""));
    // The parts above and below the line are maximised separately: above is the larger of 5 and 8,
    // below the larger of 10 - 5 and 12 - 8. So 8 and 5 come from different children. The NaN
    // height does not disturb the 30.
    EXPECT_EQ(close_row_line(ctx, ROW), (LineTook{8.0F, 5.0F, 30.0F}));
  });
}

TEST(BodyRecords, FillCountsCountBetweenOpenAndClose) {
  in_frame([](const gui::Context& ctx) {
    count_fill(ctx, A);
    // Without this reset the fill counted on the line above could end up in the total, giving 3
    // instead of 2.
    open_fill_count(ctx, A);  // resets
    count_fill(ctx, A);
    count_fill(ctx, A);
    EXPECT_EQ(close_fill_count(ctx, A), 2U);
    EXPECT_EQ(close_fill_count(ctx, A), std::nullopt);
  });
}

TEST(BodyLayoutEq, ComparesOnlyMeaningfulTrackValues) {
  const float nan = std::nanf("");
  using G = BodyLayout::Grid;
  // This builds a layout that owns its track list, as opposed to the span over a fixed table
  // tested in the last case.
  const auto grid = [](std::vector<Track> t, bool fit = false, bool top = false) {
    return BodyLayout{G{std::move(t), fit, top}};
  };
  using R = BodyLayout::Row;
  using K = TrackKind;
  // The layout built from this table holds a span over it, so the table needs static storage to
  // outlive every use.
  static constexpr std::array<Track, 2> TABLE{{{K::Fraction, 2.0F}, {K::Fraction, 1.0F}}};
  struct Case {
    const char* name;
    BodyLayout a;
    BodyLayout b;
    // Content and Zero tracks ignore their value, so even NaN against 1 is equal there, while
    // Exact and Fraction tracks compare it. A fixed table and an owned list are equal when their
    // tracks are.
    bool equal;
  };
  const std::vector<Case> cases{
      {"columns", BodyLayout{}, BodyLayout{}, true},
      {"column and row", BodyLayout{}, BodyLayout{R{}}, false},
      {"rows equal", BodyLayout{R{true, RowPlacement::End}}, BodyLayout{R{true, RowPlacement::End}}, true},
      {"rows differ in placement", BodyLayout{R{true, RowPlacement::End}}, BodyLayout{R{true, RowPlacement::Center}}, false},
      {"rows differ in wrap", BodyLayout{R{false, RowPlacement::End}}, BodyLayout{R{true, RowPlacement::End}}, false},
      {"kind 0 value ignored", grid({{K::Content, 1.0F}}), grid({{K::Content, 2.0F}}), true},
      {"kind 3 value ignored", grid({{K::Zero, 1.0F}}), grid({{K::Zero, nan}}), true},
      {"kind 1 value counts", grid({{K::Exact, 1.0F}}), grid({{K::Exact, 2.0F}}), false},
      {"kind 4 value counts", grid({{K::Fraction, 1.0F}}), grid({{K::Fraction, 1.0F}}), true},
      {"kinds differ", grid({{K::Exact, 1.0F}}), grid({{K::ZeroValued, 1.0F}}), false},
      {"lengths differ", grid({{K::Exact, 1.0F}}), grid({{K::Exact, 1.0F}, {K::Content, 0.0F}}), false},
      {"flags differ", grid({}, true), grid({}), false},
      {"static table and own list", BodyLayout{G{std::span<const Track>(TABLE)}}, grid({{K::Fraction, 2.0F}, {K::Fraction, 1.0F}}), true},
  };
  for (const Case& c : cases) EXPECT_EQ(BodyLayout::eq(c.a, c.b), c.equal) << c.name;
  const BodyLayout nan_grid = grid({{K::Exact, nan}});
  // An exact track compares its value as a float, and NaN differs from itself, so a layout holding
  // one is not equal even to itself.
  EXPECT_FALSE(BodyLayout::eq(nan_grid, nan_grid));
}

}  // namespace
}  // namespace records_test
}  // namespace tovrin_ui_contract::layout::body
