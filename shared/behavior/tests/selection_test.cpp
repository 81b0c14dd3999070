/*
 * Applies changes to a selection and checks the keys, anchor and focus that result, then checks
 * how keys are placed on displayed rows. A selection is an ordered list of keys; placed asks the
 * caller's function for the row of a key and yields sorted, merged half-open row spans, and rows
 * turns spans minus holes into row numbers. Placing leaves the keys as they were.
 */
#include "tovrin_behavior/selection.hpp"

#include <gtest/gtest.h>

#include <map>

namespace tovrin_behavior::selection {
namespace selection_test {

using placed::HalfOpen;
using placed::Hole;
using placed::Span;
using Change = SelectionChange<std::size_t>;
using Keys = std::vector<std::size_t>;

Change set(Keys keys) { return {Change::Set{std::move(keys)}}; }
Change toggle(std::size_t k) { return {Change::Toggle{k}}; }

struct Case {
  const char* name;
  Selection<> before;
  // A function rather than a finished change, so a row builds its change only when the loop calls
  // it.
  std::function<Change()> change;
  Keys keys;
  std::optional<std::size_t> anchor;
  std::optional<std::size_t> focus;
};

Selection<> holding(Keys keys, std::optional<std::size_t> anchor, std::optional<std::size_t> focus) {
  Selection<> s;
  s.keys = std::move(keys);
  s.anchor = anchor;
  s.focus = focus;
  return s;
}

TEST(Selection, ApplyTable) {
  // The repeated 4 shows that a toggle removes one occurrence: {4, 7, 4} becomes {7, 4}, with
  // anchor and focus both on the toggled key.
  const Selection<> some = holding({4, 7, 4}, 4, 7);
  const Case cases[] = {
      {"set keeps duplicates as given", {}, [] { return set({3, 1, 3, 2}); }, {3, 1, 3, 2}, 3, 2},
      {"set of nothing clears anchor and focus", some, [] { return set({}); }, {}, std::nullopt, std::nullopt},
      {"toggle removes only the first occurrence", some, [] { return toggle(4); }, {7, 4}, 4, 4},
      {"toggle appends a missing key", some, [] { return toggle(9); }, {4, 7, 4, 9}, 9, 9},
      {"clear", some, [] { return Change{Change::Clear{}}; }, {}, std::nullopt, std::nullopt},
      {"block of one key", some, [] { return Change{Change::Block{5, 5, {}}}; }, {5}, 5, 5},
      {"block of two keys", some, [] { return Change{Change::Block{8, 2, {1, 3}}}; }, {8, 2}, 8, 2},
      {"cells collect distinct block keys in order", {},
       [] {
         auto cells = std::make_unique<CellSelection<std::size_t>>();
         // 6 and 2 occur in two blocks but are collected once, where first met, which gives 6, 2,
         // 1; anchor and focus are the first and last of these.
         cells->blocks = {{6, 2, {}}, {2, 6, {}}, {1, 1, {}}};
         return Change{Change::Cells{std::move(cells)}};
       },
       {6, 2, 1}, 6, 1},
      {"empty cells clear", some, [] { return Change{Change::Cells{nullptr}}; }, {}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    Selection<> s = c.before;
    s.apply(c.change());
    EXPECT_EQ(s.keys, c.keys) << c.name;
    EXPECT_EQ(s.anchor, c.anchor) << c.name;
    EXPECT_EQ(s.focus, c.focus) << c.name;
  }
}

TEST(Selection, PlacedMergesRowsAndDropsUndisplayedKeys) {
  // Keys 70, 30, 40, 90, 30 sit on rows 7, 3, 4, 9, 3; key 55 is filtered out.
  const Selection<> s = holding({70, 30, 55, 40, 90, 30}, 70, 30);
  const auto index_of = [](const std::size_t& k) -> std::optional<std::size_t> {
    if (k % 10 != 0) return std::nullopt;
    return k / 10;
  };
  const PlacedSelection p = s.placed(index_of);
  // Rows 3 and 4 touch and join into [3, 5), and the second 30 adds nothing; rows 7 and 9 stay
  // apart.
  EXPECT_EQ(p.spans, (std::vector<Span>{{{3, 5}}, {{7, 8}}, {{9, 10}}}));
  EXPECT_EQ(p.spans[0].columns, (HalfOpen<std::uint32_t>{0, 0xFFFFFFFFU}));
  EXPECT_TRUE(p.holes.empty());
  EXPECT_EQ(s.keys.size(), 6U);  // the filtered key stays selected
  EXPECT_EQ(p.rows(), (Keys{3, 4, 7, 9}));

  // Beyond the short-run sort as well.
  Selection<> many;
  // Keys go in from row 59 down to 0, so they need sorting, and rows divisible by 7 get a key
  // ending in 5, which index_of refuses.
  for (std::size_t k = 60; k-- > 0;) many.keys.push_back(k * 10 + (k % 7 == 0 ? 5 : 0));
  const PlacedSelection q = many.placed(index_of);
  std::vector<Span> want;
  std::size_t start = 0;
  for (std::size_t r = 0; r <= 60; ++r) {
    // A refused row ends the span before it: row 0 closes nothing, row 7 closes [1, 7), and the
    // end at 60 closes [57, 60).
    if (r == 60 || r % 7 == 0) {
      if (start < r) want.push_back({{start, r}});
      start = r + 1;
    }
  }
  EXPECT_EQ(q.spans, want);
  EXPECT_TRUE(Selection<>{}.placed(index_of).spans.empty());
}

TEST(PlacedSelection, OfRowsAndRowsWithHoles) {
  // The empty range {5, 5} leaves no span behind.
  const PlacedSelection p = PlacedSelection::of_rows({{5, 5}, {2, 4}});
  EXPECT_EQ(p.spans, (std::vector<Span>{{{2, 4}}}));

  PlacedSelection cells;
  cells.spans = {{{0, 3}, {1, 3}}, {{2, 4}, {0, 1}}};
  // A hole is a row and a column. Row 1 loses column 2 but keeps column 1, so it still counts.
  cells.holes = {{0, 1}, {0, 2}, {1, 2}, {2, 1}, {2, 2}, {3, 0}};
  // Row 0: both cells of its span are holes. Row 2: the first span's cells are holes, the second's is not.
  // Row 3: its only cell is a hole.
  EXPECT_EQ(cells.rows(), (Keys{1, 2}));
  cells.spans.push_back({{3, 4}, {5, 5}});  // an empty column range selects nothing
  EXPECT_EQ(cells.rows(), (Keys{1, 2}));
}

}  // namespace selection_test
}  // namespace tovrin_behavior::selection
