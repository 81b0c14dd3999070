/*
 * Checks column widths, then the cursor that hands out cells row by row, and last the placing of a
 * label beside or above its field. The cursor places cells with sizes measured earlier and records
 * the sizes it meets, which the tests read back from its fields. Asking for a cell moves it to the
 * next column, so the order of the calls decides what each check sees.
 */
#include "tovrin_behavior/grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tovrin_behavior/label_column.hpp"

namespace tovrin_behavior::grid {
namespace grid_test {

using geom::Rect;

constexpr ColumnRule AUTO{ColumnRule::AUTO, 0};
ColumnRule fixed(float v) { return {ColumnRule::FIXED, v}; }
ColumnRule weight(float v) { return {ColumnRule::WEIGHT, v}; }

const Rect BODY{{10, 20}, {410, 320}};  // 400 × 300

// The first row leaves 400 - 100 - 2 * 10 = 280 for the weights, split 1 to 2. Fixed and auto
// columns are served first, so weights get 0 once those use up the width.
TEST(ResolveColumns, Table) {
  struct Case {
    const char* name;
    std::vector<ColumnRule> rules;
    std::vector<float> content;
    float width;
    float gap;
    std::vector<float> want;
  };
  const Case cases[] = {
      {"weights share what is free", {weight(1), weight(2), fixed(100)}, {}, 400, 10, {280.0F / 3, 560.0F / 3, 100}},
      {"auto takes its content, missing content is 0", {AUTO, AUTO, weight(1)}, {50}, 200, 0, {50, 0, 150}},
      {"rules 2 and 3 get no width; above 4 acts as fixed", {{2, 70}, {3, 70}, {7, 30}}, {}, 500, 0, {0, 0, 30}},
      {"no free room leaves weights at 0", {fixed(300), weight(1)}, {}, 200, 10, {300, 0}},
      {"zero weights stay 0", {weight(0), AUTO}, {0, 20}, 500, 0, {0, 20}},
  };
  for (const auto& c : cases) {
    const auto got = resolve_columns(c.rules, c.content, c.width, c.gap);
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-3) << c.name << " column " << i;
  }
}

// Shares of 400 by 1 to 3 are 100 and 300. The floor lifts the first to 150 without taking
// anything from the second, so the sum passes the body width; a NaN floor has no effect.
TEST(GridCursor, WeightColumnsKeepTheirFloor) {
  const std::vector<ColumnRule> rules{weight(1), weight(3)};
  const GridMeasure m{{}, {}, {150, NAN}};
  const GridCursor g = GridCursor::make(BODY, false, rules, m, 0, 0);
  EXPECT_EQ(g.widths, (std::vector<float>{150, 300}));
  EXPECT_EQ(g.flexible, (std::vector<bool>{true, true}));
  EXPECT_EQ(g.floors.size(), 2U);
}

TEST(GridCursor, CellsRunRowMajorAndRecordSizes) {
  const std::vector<ColumnRule> rules{fixed(100), AUTO, fixed(50)};
  GridMeasure m;
  m.content = {0, 40};
  m.rows = {30};
  GridCursor g = GridCursor::make(BODY, false, rules, m, 10, 5);
  EXPECT_EQ(g.cell({80, 25}), (Rect{{10, 20}, {110, 50}}));
  EXPECT_EQ(g.cell({60, 12}), (Rect{{120, 20}, {180, 50}}));  // the auto column widens at once
  // The child is 40 high, but the cell keeps the measured 30. The new height goes into the record
  // and does not move row 1, which starts at 20 + 30 + 5 = 55.
  EXPECT_EQ(g.cell({10, 40}), (Rect{{190, 20}, {240, 50}}));
  // The fourth child starts row 1 at the left edge, below row 0's last height and the row gap; row 1 was never
  // measured, so the cell takes the child's own height.
  EXPECT_EQ(g.cell({5, 17}), (Rect{{10, 55}, {110, 72}}));
  EXPECT_EQ(g.cell({30, 3}), (Rect{{120, 55}, {180, 58}}));
  EXPECT_EQ(g.content, (std::vector<float>{80, 60, 10}));
  // Each record holds the largest child seen: row 1 had 17 and 3.
  EXPECT_EQ(g.rows, (std::vector<float>{40, 17}));
  EXPECT_EQ(g.placed, 5U);
  EXPECT_TRUE(g.next_floors.empty());

  GridCursor fresh = GridCursor::make(BODY, false, rules, GridMeasure{}, 10, 5);
  for (int i = 0; i < 3; ++i) fresh.cell({1, 9});
  EXPECT_EQ(fresh.cell({1, 9}).min.y, 20);  // row 0 never measured: no offset
}

// Columns are laid from 410 leftwards: 410 - 100 = 310, then 310 - 10 - 50 = 250.
TEST(GridCursor, RightToLeftStartsAtTheRightEdge) {
  const std::vector<ColumnRule> rules{fixed(100), fixed(50)};
  GridCursor g = GridCursor::make(BODY, true, rules, GridMeasure{}, 10, 0);
  EXPECT_EQ(g.cell({1, 10}), (Rect{{310, 20}, {410, 30}}));
  EXPECT_EQ(g.cell({1, 10}), (Rect{{250, 20}, {300, 30}}));
}

// Each cell call steps on, so room is asked for the auto, the fixed and the weight column in turn.
// Being unbounded makes the width infinite for the auto and the weight column.
TEST(GridCursor, Room) {
  const std::vector<ColumnRule> rules{AUTO, fixed(80), weight(1)};
  GridMeasure m;
  m.floors = {0, 0, 60};
  m.rows = {100};
  GridCursor g = GridCursor::make(BODY, false, rules, m, 10, 10);
  // Auto: the body less the others (fixed by width, flexible by floor) and the gaps.
  EXPECT_EQ(g.room(), (std::pair<float, float>{400 - 80 - 60 - 20, 300}));
  g.unbounded = true;
  EXPECT_EQ(g.room().first, std::numeric_limits<float>::infinity());
  g.unbounded = false;
  g.cell({5, 5});
  EXPECT_EQ(g.room().first, 80);
  g.cell({5, 5});
  EXPECT_EQ(g.room().first, g.widths[2]);
  g.unbounded = true;
  EXPECT_EQ(g.room().first, std::numeric_limits<float>::infinity());
  g.unbounded = false;
  g.cell({5, 5});
  EXPECT_EQ(g.room().second, 300 - 110);  // row 1 starts below row 0's kept height and the gap
}

TEST(GridCursor, SizedByContentTurnsWeightsIntoAuto) {
  const std::vector<ColumnRule> rules{weight(1), fixed(50)};
  GridMeasure m;
  m.content = {300, 0};
  m.floors = {70};
  const GridCursor g = GridCursor::sized_by_content(BODY, false, rules, m, 0, 0);
  EXPECT_TRUE(g.rules[0].is_auto());
  // The column still counts as flexible though its rule is now auto.
  EXPECT_EQ(g.flexible, (std::vector<bool>{true, false}));
  EXPECT_EQ(g.widths, (std::vector<float>{70, 50}));  // the measured content is not used, the floor is
}

// Widths and gap add up: 100 + 290.6 + 10 = 400.6 is more than 0.5 over 400, while 400.5 is not. A
// lone column or an endless body does not count as short.
TEST(GridCursor, ShortWhenContentExceedsTheBodyByMoreThanHalfAPoint) {
  const std::vector<ColumnRule> rules{fixed(100), AUTO};
  GridCursor g = GridCursor::make(BODY, false, rules, GridMeasure{}, 10, 0);
  g.content = {100, 290.6F};
  EXPECT_TRUE(g.short_of_room());
  g.content = {100, 290.5F};
  EXPECT_FALSE(g.short_of_room());

  const std::vector<ColumnRule> flex{fixed(100), weight(1)};
  GridCursor w = GridCursor::make(BODY, false, flex, GridMeasure{}, 0, 0);
  w.content = {100, 300.4F};
  EXPECT_FALSE(w.short_of_room());
  w.content = {100, 301};
  EXPECT_TRUE(w.short_of_room());

  GridCursor one = GridCursor::make(BODY, false, std::vector<ColumnRule>{AUTO}, GridMeasure{}, 0, 0);
  one.content = {9999};
  EXPECT_FALSE(one.short_of_room());
  GridCursor endless =
      GridCursor::make(Rect{{0, 0}, {std::numeric_limits<float>::infinity(), 10}}, false, rules, GridMeasure{}, 0, 0);
  endless.content = {1e30F, 1e30F};
  EXPECT_FALSE(endless.short_of_room());
}

// A row of 400 leaves 272 beside the label column and its gap, enough for the least field width of
// 200; a row of 150 leaves 22 and stacks, with the field 8 below the 16 high label. For baselines
// the label moves down by 16 - 12 = 4.
TEST(LabelColumn, PlacesBesideOrStacked) {
  using label_column::LabelColumn;
  using label_column::LabelPlacement;
  const LabelColumn col{120, 200, 8};
  struct Case {
    const char* name;
    Rect row;
    bool rtl;
    bool baseline;
    LabelPlacement want;
  };
  const Case cases[] = {
      {"side by side", {{0, 0}, {400, 30}}, false, false, {{{0, 0}, {90, 16}}, {{128, 0}, {400, 30}}, false}},
      {"side by side, right to left", {{0, 0}, {400, 30}}, true, false, {{{310, 0}, {400, 16}}, {{0, 0}, {272, 30}}, false}},
      {"baselines: the label moves down", {{0, 0}, {400, 30}}, false, true, {{{0, 4}, {90, 20}}, {{128, 0}, {400, 30}}, false}},
      {"narrow rows stack", {{0, 0}, {150, 60}}, false, false, {{{0, 0}, {90, 16}}, {{0, 24}, {150, 60}}, true}},
      {"narrow rows stack, right to left", {{0, 0}, {150, 60}}, true, false, {{{60, 0}, {150, 16}}, {{0, 24}, {150, 60}}, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(col.place(c.row, c.rtl, c.baseline, 90, 16, 12, 16), c.want) << c.name;
  }
  // The field's baseline above the label's moves the field down instead; the gap never runs past the row.
  const LabelColumn tight{120, 0, 50};
  // The 120 column cuts the 200 wide label, the gap of 50 shrinks to the 20 left, and the field
  // moves down by 20 - 14 = 6.
  EXPECT_EQ(tight.place({{0, 0}, {140, 30}}, false, true, 200, 16, 20, 14),
            (LabelPlacement{{{0, 0}, {120, 16}}, {{140, 6}, {140, 30}}, false}));
}

}  // namespace grid_test
}  // namespace tovrin_behavior::grid
