/*
 * Checks keyboard navigation by calling step() with a shape, an outline, a cursor and a move, then
 * comparing both the returned StepResult and the cursor that step() rewrites in place. Most tests
 * fill a TestOutline by hand and pass rows of Case to run(), which gives each row its own cursor
 * copy. Tests about the anchor and the table column instead keep one cursor through several calls,
 * so the order of those calls matters. The last tests cover the outline built over an item source,
 * the mapping from layout tags to shapes, and the type-ahead buffer with its time limit.
 */
#include "tovrin_behavior/nav/step.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tovrin_behavior/item_source.hpp"
#include "tovrin_behavior/nav/roving.hpp"

namespace tovrin_behavior::nav::step {

// gtest finds PrintTo by argument-dependent lookup, which is why it stands in the outer namespace
// and not inside nav_test. With it, a failed comparison shows the code as a number and the index.
void PrintTo(const StepResult& r, std::ostream* os) {
  *os << "StepResult(" << static_cast<int>(r.code) << ", " << r.index << ")";
}

namespace nav_test {

using geom::Rect;

// A hand-built outline: every item enabled, flat, no sections, unless a test says otherwise.
struct TestOutline final : NavOutline {
  // The item count is independent of the lists below, which hold item indices; a test has to keep
  // the two in step.
  std::size_t n = 0;
  std::vector<std::size_t> disabled;
  std::vector<std::size_t> sections;
  // When filled it needs an entry for every item, because depth() indexes it without a bounds
  // check.
  std::vector<std::size_t> depths;  // per item when not empty
  std::vector<std::size_t> parents;
  std::vector<std::size_t> opened;
  // Holds the length of each row. No value means the outline has no rows at all, which differs
  // from a row of length 0.
  std::optional<std::vector<std::size_t>> rows;
  // Left empty, it counts as a shift of 0 between any two rows.
  std::function<std::ptrdiff_t(std::size_t, std::size_t)> shift;
  std::size_t cols = 0;
  std::optional<std::size_t> lead;
  // May be shorter than n: rect() treats items past its end as having no rectangle.
  std::vector<std::optional<Rect>> rects;

  static bool has(const std::vector<std::size_t>& v, std::size_t i) { return std::find(v.begin(), v.end(), i) != v.end(); }

  std::size_t len() const override { return n; }
  std::size_t depth(std::size_t i) const override { return depths.empty() ? 0 : depths[i]; }
  bool has_children(std::size_t i) const override { return has(parents, i); }
  bool open(std::size_t i) const override { return has(opened, i); }
  bool is_section(std::size_t i) const override { return has(sections, i); }
  bool enabled(std::size_t i) const override { return !has(disabled, i); }
  std::optional<std::size_t> row_len(std::size_t r) const override {
    // An absent result for a row past the last one tells the caller where the rows end.
    if (!rows || r >= rows->size()) return std::nullopt;
    return (*rows)[r];
  }
  std::ptrdiff_t column_shift(std::size_t a, std::size_t b) const override { return shift ? shift(a, b) : 0; }
  std::size_t columns() const override { return cols; }
  std::optional<std::size_t> first_column() const override { return lead; }
  std::optional<Rect> rect(std::size_t i) const override { return i < rects.size() ? rects[i] : std::nullopt; }
};

constexpr MoveMods NO_MODS{};
// The fields are extend, command, alt and unit, in that order.
constexpr MoveMods EXTEND{1, 0, 0, 0};
constexpr MoveMods COMMAND{0, 1, 0, 0};

// The default page of 10 is larger than any outline in these tests, so a page move overshoots
// unless a row gives a smaller page. Anchor and column keep their defaults.
NavCursor at(std::optional<std::size_t> focus, bool wrap = false, std::size_t page = 10) {
  NavCursor c;
  c.focus = focus;
  c.page = page;
  c.wrap = wrap;
  return c;
}

// The want field is what step() returns, and focus_after is what it leaves in the cursor. Both are
// needed: a result of nothing, open or close has to leave the focus where it was.
struct Case {
  const char* name;
  NavShape shape;
  NavCursor cursor;
  NavMove move;
  MoveMods mods;
  StepResult want;
  std::optional<std::size_t> focus_after;
};

void run(const TestOutline& o, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // step() changes the cursor, so it works on a copy; the rows stay independent and the shared
    // table can be const.
    NavCursor cursor = c.cursor;
    EXPECT_EQ(step(c.shape, o, cursor, c.move, c.mods), c.want) << c.name;
    EXPECT_EQ(cursor.focus, c.focus_after) << c.name;
  }
}

TEST(NavStep, LinearTable) {
  // Item 0 is a section and item 4 is disabled, which leaves 1, 2 and 3 to land on. A page of 10
  // from item 1 therefore stops at 3, and a further PageDown wraps to 1 only from there. A page of
  // 0 still moves by one, from 2 to 3, and a stale focus of 40 is first clamped to 4, so Up gives
  // 3.
  TestOutline o;
  o.n = 5;
  o.disabled = {4};
  o.sections = {0};
  const NavShape L = NavShape::linear();
  run(o, {
             {"no focus, Up: last navigable", L, at(std::nullopt), NavMove::Up, NO_MODS, StepResult::moved(3), 3},
             {"no focus, Home: first navigable", L, at(std::nullopt), NavMove::Home, NO_MODS, StepResult::moved(1), 1},
             {"Down at the last navigable", L, at(3), NavMove::Down, NO_MODS, StepResult::nothing(), 3},
             {"Down at the last navigable, wrapping", L, at(3, true), NavMove::Down, NO_MODS, StepResult::moved(1), 1},
             {"Up at the first navigable, wrapping", L, at(1, true), NavMove::Up, NO_MODS, StepResult::moved(3), 3},
             {"PageDown further than the end", L, at(1), NavMove::PageDown, NO_MODS, StepResult::moved(3), 3},
             {"PageDown at the end, wrapping", L, at(3, true), NavMove::PageDown, NO_MODS, StepResult::moved(1), 1},
             {"PageUp by 2", L, at(3, false, 2), NavMove::PageUp, NO_MODS, StepResult::moved(1), 1},
             {"PageDown with page 0, wrapping", L, at(2, true, 0), NavMove::PageDown, NO_MODS, StepResult::moved(3), 3},
             {"End", L, at(1), NavMove::End, NO_MODS, StepResult::moved(3), 3},
             {"stale focus is clamped", L, at(40), NavMove::Up, NO_MODS, StepResult::moved(3), 3},
         });
  // With nothing to land on, because there are no items or all are disabled, the move reports
  // nothing and an empty focus stays empty.
  TestOutline empty;
  NavCursor c = at(std::nullopt);
  EXPECT_EQ(step(L, empty, c, NavMove::Down, NO_MODS), StepResult::nothing());
  TestOutline none_navigable;
  none_navigable.n = 2;
  none_navigable.disabled = {0, 1};
  EXPECT_EQ(step(L, none_navigable, c, NavMove::Down, NO_MODS), StepResult::nothing());
  EXPECT_EQ(c.focus, std::nullopt);
}

TEST(NavStep, AnchorFollowsExtend) {
  TestOutline o;
  o.n = 5;
  o.disabled = {4};
  NavCursor c = at(std::nullopt);
  EXPECT_EQ(step(NavShape::linear(), o, c, NavMove::Up, NO_MODS), StepResult::moved(3));
  EXPECT_EQ(c.anchor, std::nullopt);
  c = at(std::nullopt);
  EXPECT_EQ(step(NavShape::linear(), o, c, NavMove::Up, EXTEND), StepResult::moved(3));
  // With no focus to extend from, the item landed on becomes the anchor.
  EXPECT_EQ(c.anchor, 3U);

  c = at(1);
  EXPECT_EQ(step(NavShape::linear(), o, c, NavMove::Down, EXTEND), StepResult::moved(2));
  // With a focus, the anchor is the item the move started from, and later extending moves leave it
  // there while the focus runs on.
  EXPECT_EQ(c.anchor, 1U);
  EXPECT_EQ(step(NavShape::linear(), o, c, NavMove::Down, EXTEND), StepResult::moved(3));
  EXPECT_EQ(c.anchor, 1U);  // kept
  // A move onto the same item reports Nothing but still rewrites the cursor.
  c = at(0);
  c.anchor = 2;
  EXPECT_EQ(step(NavShape::linear(), o, c, NavMove::Home, NO_MODS), StepResult::nothing());
  EXPECT_EQ(c.anchor, std::nullopt);
  EXPECT_EQ(c.focus, 0U);
  c = at(9);  // stale: clamped to 4, which is disabled; End lands on 3
  EXPECT_EQ(step(NavShape::linear(), o, c, NavMove::End, EXTEND), StepResult::moved(3));
  // The anchor takes the clamped focus, 4, although that item is disabled and could not be landed
  // on.
  EXPECT_EQ(c.anchor, 4U);
}

TEST(NavStep, SectionsAndTrees) {
  // 0 section (collapsible, closed), 1 child, 2 item at depth 0 with children, 3 child, 4 grandchild.
  TestOutline o;
  o.n = 5;
  o.sections = {0};
  o.parents = {0, 2, 3};
  // The entries match the items by position. A parent is recognized through these depths: item 4
  // at depth 2 looks back for an item at depth 1 and finds 3.
  o.depths = {0, 1, 0, 1, 2};
  const NavShape T = NavShape::tree();
  // Nothing is open yet, so Right on a parent answers open without moving the focus. Opening is
  // left to the caller, which has to update the outline before a second Right can enter the
  // children.
  run(o, {
             {"Right on a closed section opens it", T, at(0), NavMove::Right, NO_MODS, StepResult::open(0), 0},
             {"Right on a closed section in a list too", NavShape::linear(), at(0), NavMove::Right, NO_MODS, StepResult::open(0), 0},
             {"a table does not toggle sections", NavShape::table(), at(0), NavMove::Right, NO_MODS, StepResult::nothing(), 0},
             {"Right on a closed parent", T, at(2), NavMove::Right, NO_MODS, StepResult::open(2), 2},
             {"Right on an item without children", T, at(1), NavMove::Right, NO_MODS, StepResult::nothing(), 1},
             {"Left on a top item", T, at(2), NavMove::Left, NO_MODS, StepResult::nothing(), 2},
             {"Left on a child goes to its parent", T, at(4), NavMove::Left, NO_MODS, StepResult::moved(3), 3},
             {"Left skips a section parent", T, at(1), NavMove::Left, NO_MODS, StepResult::nothing(), 1},
         });
  // The same outline with every parent open: Right now steps to the first child, and Left asks to
  // close before it would move.
  o.opened = {0, 2, 3};
  run(o, {
             {"Right on the opened section enters it", T, at(0), NavMove::Right, NO_MODS, StepResult::moved(1), 1},
             {"Left on an open section closes it", T, at(0), NavMove::Left, NO_MODS, StepResult::close(0), 0},
             {"Left on an open parent closes it", T, at(3), NavMove::Left, NO_MODS, StepResult::close(3), 3},
             {"Down in a tree is linear", T, at(2), NavMove::Down, NO_MODS, StepResult::moved(3), 3},
         });
  // A disabled parent is passed over for an earlier item of its depth.
  o.opened = {};
  // From item 4 the search passes 3 and takes item 1, which has the right depth but belongs to
  // another branch.
  o.disabled = {3};
  run(o, {{"Left past a disabled parent", T, at(4), NavMove::Left, NO_MODS, StepResult::moved(1), 1}});
  // With both depth 1 items disabled, the search does not settle for item 2 or 0 at depth 0; the
  // focus stays on 4.
  o.disabled = {1, 3};
  run(o, {{"no item of the parent's depth", T, at(4), NavMove::Left, NO_MODS, StepResult::nothing(), 4}});
}

TEST(NavStep, Grids) {
  TestOutline o;
  o.n = 8;  // 3 columns: rows 0-2, 3-5, 6-7
  const NavShape G = NavShape::grid(3);
  const NavShape F = NavShape::flow_grid(3);
  // Down adds the column count, so 1 goes to 4, while 5 would go to 8, past the end, and stays. A
  // page that overshoots keeps the column in the last row: 5 pages from 1 give 7. From column 2
  // that cell would be 8, so the last item, 7, is taken. The flow grid differs at row edges, where
  // it runs on to the neighbouring row.
  run(o, {
             {"Right in the last column", G, at(2), NavMove::Right, NO_MODS, StepResult::nothing(), 2},
             {"Right in the last column flows", F, at(2), NavMove::Right, NO_MODS, StepResult::moved(3), 3},
             {"Left in the first column", G, at(3), NavMove::Left, NO_MODS, StepResult::nothing(), 3},
             {"Left in the first column flows", F, at(3), NavMove::Left, NO_MODS, StepResult::moved(2), 2},
             {"Down", G, at(1), NavMove::Down, NO_MODS, StepResult::moved(4), 4},
             {"Down off the end", G, at(5), NavMove::Down, NO_MODS, StepResult::nothing(), 5},
             {"Up from the first row", G, at(1), NavMove::Up, NO_MODS, StepResult::nothing(), 1},
             {"PageDown falls back to the last row", G, at(1, false, 5), NavMove::PageDown, NO_MODS, StepResult::moved(7), 7},
             {"PageDown past a short last row takes the last item", G, at(2, false, 5), NavMove::PageDown, NO_MODS, StepResult::moved(7), 7},
             {"PageUp falls back to the first row", G, at(7, false, 5), NavMove::PageUp, NO_MODS, StepResult::moved(1), 1},
             {"PageDown by one page", G, at(0, false, 2), NavMove::PageDown, NO_MODS, StepResult::moved(6), 6},
             {"Home without a first column: outline start", G, at(7), NavMove::Home, NO_MODS, StepResult::moved(0), 0},
             {"zero columns act as one", NavShape::grid(0), at(3), NavMove::Up, NO_MODS, StepResult::moved(2), 2},
         });
  // The first item sits in column 1: rows are [_ 0 1] [2 3 4] [5 6 7].
  o.lead = 1;
  // An item's cell is its index plus 1. Item 4 is in cell 5, its row starts at cell 3, so Home
  // gives item 2. Going up in column 0 stops at item 2, as cell 0 above it is empty. The command
  // modifier makes Home and End span the whole outline instead of the row.
  run(o, {
             {"Home goes to the row start", G, at(4), NavMove::Home, NO_MODS, StepResult::moved(2), 2},
             {"End goes to the row end", G, at(2), NavMove::End, NO_MODS, StepResult::moved(4), 4},
             {"Home on the first row", G, at(1), NavMove::Home, NO_MODS, StepResult::moved(0), 0},
             {"Home with command", G, at(7), NavMove::Home, COMMAND, StepResult::moved(0), 0},
             {"End with command", G, at(0), NavMove::End, COMMAND, StepResult::moved(7), 7},
             {"Right at the virtual last column", G, at(1), NavMove::Right, NO_MODS, StepResult::nothing(), 1},
             {"PageUp keeps the column", G, at(5, false, 9), NavMove::PageUp, NO_MODS, StepResult::moved(2), 2},
             {"PageUp from the last column", G, at(7, false, 9), NavMove::PageUp, NO_MODS, StepResult::moved(1), 1},
             {"PageUp in column 0 stays below the lead cell", G, at(2, false, 9), NavMove::PageUp, NO_MODS, StepResult::nothing(), 2},
         });
  // A direct target that is a section answers nothing.
  o.lead.reset();
  // Item 4 is directly below item 1. The step does not look further down to 7, unlike a linear
  // move, which passes over sections.
  o.sections = {4};
  run(o, {{"Down onto a section", G, at(1), NavMove::Down, NO_MODS, StepResult::nothing(), 1}});
}

TEST(NavStep, Ragged) {
  TestOutline o;
  o.n = 9;
  o.rows = std::vector<std::size_t>{3, 2, 0, 4};  // [0 1 2] [3 4] [] [5 6 7 8]
  const NavShape R = NavShape::ragged();
  // The offset within the row is carried over and capped by the target's length: item 2 has offset
  // 2, row 1 has two items, so Down gives 4. From 4, offset 1 skips the empty row and gives 5 + 1
  // = 6. Left and right ignore the rows.
  run(o, {
             {"Down keeps the offset, capped by the row", R, at(2), NavMove::Down, NO_MODS, StepResult::moved(4), 4},
             {"Down skips the empty row", R, at(4), NavMove::Down, NO_MODS, StepResult::moved(6), 6},
             {"Up", R, at(8), NavMove::Up, NO_MODS, StepResult::moved(4), 4},
             {"Up from the first row", R, at(1), NavMove::Up, NO_MODS, StepResult::nothing(), 1},
             {"PageDown clamps to the last row", R, at(0, false, 10), NavMove::PageDown, NO_MODS, StepResult::moved(5), 5},
             {"Right runs on", R, at(2), NavMove::Right, NO_MODS, StepResult::moved(3), 3},
             {"End", R, at(2), NavMove::End, NO_MODS, StepResult::moved(8), 8},
         });
  // The shift is added to the offset when going from row 0 to row 1: 2 - 5 is below zero and
  // counts as 0, which gives item 3, the first of row 1.
  o.shift = [](std::size_t from, std::size_t to) -> std::ptrdiff_t { return from == 0 && to == 1 ? -5 : 1; };
  run(o, {{"a shift below 0 saturates", R, at(2), NavMove::Down, NO_MODS, StepResult::moved(3), 3}});
  o.shift = nullptr;
  o.disabled = {4};
  // The retry uses the full offset of 2, not the one capped for row 1: row 3 starts at 5, so the
  // answer is 7 and not 6. The shift is cleared first because it would change these numbers.
  run(o, {{"a disabled target tries the next row", R, at(2), NavMove::Down, NO_MODS, StepResult::moved(7), 7}});
  o.rows = std::vector<std::size_t>{3};
  // An item that no row covers has no position to start from. That is reported as unplaced, which
  // is distinct from a move with nowhere to go.
  run(o, {{"rows end before the item", R, at(5), NavMove::Down, NO_MODS, StepResult::unplaced(), 5}});
  o.rows.reset();
  run(o, {{"no rows", R, at(0), NavMove::Down, NO_MODS, StepResult::unplaced(), 0}});
}

TEST(NavStep, TableColumns) {
  TestOutline o;
  o.n = 4;
  o.cols = 3;
  const NavShape T = NavShape::table();
  // One cursor runs through all the calls below, and its column carries over from one to the next.
  NavCursor c = at(1);
  EXPECT_EQ(step(T, o, c, NavMove::Right, EXTEND), StepResult::column(1));
  EXPECT_EQ(c.anchor, 1U);  // a column move sets the anchor like a move
  EXPECT_EQ(step(T, o, c, NavMove::Right, NO_MODS), StepResult::column(2));
  EXPECT_EQ(c.anchor, std::nullopt);
  EXPECT_EQ(step(T, o, c, NavMove::Right, NO_MODS), StepResult::nothing());
  // In a table, plain Home and End move between columns; with the command modifier End goes to the
  // last row instead.
  EXPECT_EQ(step(T, o, c, NavMove::Home, NO_MODS), StepResult::column(0));
  EXPECT_EQ(step(T, o, c, NavMove::Home, NO_MODS), StepResult::nothing());
  EXPECT_EQ(step(T, o, c, NavMove::Left, NO_MODS), StepResult::nothing());
  EXPECT_EQ(step(T, o, c, NavMove::End, NO_MODS), StepResult::column(2));
  EXPECT_EQ(step(T, o, c, NavMove::End, COMMAND), StepResult::moved(3));
  EXPECT_EQ(step(T, o, c, NavMove::Up, NO_MODS), StepResult::moved(2));
  // The move to another row kept the column chosen by End.
  EXPECT_EQ(c.column, 2U);
  c.column = 9;  // stale, past the last column
  // The stale column is clamped to the last one, 2, before the move, so Left gives 1 rather than
  // 8.
  EXPECT_EQ(step(T, o, c, NavMove::Left, NO_MODS), StepResult::column(1));
}

TEST(NavStep, Spatial) {
  TestOutline o;
  o.n = 6;
  auto box = [](float x, float y) { return std::optional<Rect>(Rect{{x, y}, {x + 10, y + 10}}); };
  // 0 in the middle; 1 and 2 equally far up-left and up-right; 3 level to the right; 4 far right; 5 no rect.
  o.rects = {box(50, 50), box(40, 30), box(60, 30), box(70, 50), box(200, 50), std::nullopt};
  const NavShape S = NavShape::spatial();
  run(o, {
             {"equal scores pick the lower index", S, at(0), NavMove::Up, NO_MODS, StepResult::moved(1), 1},
             {"PageUp acts as Up", S, at(0), NavMove::PageUp, NO_MODS, StepResult::moved(1), 1},
             {"Right takes the nearest", S, at(0), NavMove::Right, NO_MODS, StepResult::moved(3), 3},
             {"level items are never up", S, at(3), NavMove::Down, NO_MODS, StepResult::nothing(), 3},
             {"Home", S, at(3), NavMove::Home, NO_MODS, StepResult::moved(0), 0},
             {"no rect for the current item", S, at(5), NavMove::Up, NO_MODS, StepResult::unplaced(), 5},
         });
}

// A minimal item source. The three flag vectors are indexed without a check, so a test has to give
// each of them n entries.
struct Rows final : item_source::ItemSource<std::size_t> {
  std::size_t n = 0;
  std::vector<bool> off;
  std::vector<bool> section;
  std::vector<bool> stop;
  std::size_t len() const override { return n; }
  // Keys are ten times the index, so code that mixed up a key and an index would show.
  std::size_t key(std::size_t i) const override { return i * 10; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    // Refuses keys that key() cannot produce: with four items, 25 is no multiple of ten and 40
    // would be index 4, past the end.
    if (k % 10 != 0 || k / 10 >= n) return std::nullopt;
    return k / 10;
  }
  bool enabled(std::size_t i) const override { return !off[i]; }
  bool is_section(std::size_t i) const override { return section[i]; }
  bool section_stop(std::size_t i) const override { return stop[i]; }
};

// Gives the outline two items to reject: item 1 has an infinitely wide rectangle, and item 2 is
// reported as not shown. The others are unit boxes stacked by index.
struct HidingLayout final : item_layout::ItemLayout {
  geom::Vec2 content_size() const override { return {}; }
  void visible(geom::Scroll, geom::Vec2, std::vector<std::size_t>&) const override {}
  Rect rect(std::size_t i, geom::Scroll) const override {
    if (i == 1) return Rect{{0, 0}, {std::numeric_limits<float>::infinity(), 1}};
    return Rect{{0, static_cast<float>(i)}, {1, static_cast<float>(i) + 1}};
  }
  std::optional<std::size_t> hit(geom::Pos2, geom::Scroll) const override { return std::nullopt; }
  tovrin_behavior::nav::step::NavShape::Kind nav() const override { return tovrin_behavior::nav::step::NavShape::Kind::Spatial; }
  bool shown(std::size_t i) const override { return i != 2; }
};

TEST(NavStep, OutlineOverAnItemSource) {
  Rows rows;
  // Items 0 and 3 are both sections, but only 0 is also a section stop, which is the difference
  // checked below.
  rows.n = 4;
  rows.off = {false, false, false, false};
  rows.section = {true, false, false, true};
  rows.stop = {true, false, false, false};
  const HidingLayout layout;
  const item_source::Outline<> with_layout(rows, 2, &layout);
  EXPECT_FALSE(with_layout.is_section(0));  // a section stop is navigable
  EXPECT_TRUE(with_layout.is_section(3));
  EXPECT_FALSE(with_layout.enabled(2));  // hidden by the layout
  EXPECT_EQ(with_layout.rect(1), std::nullopt);  // a non-finite rect counts as none
  EXPECT_EQ(with_layout.rect(3), (Rect{{0, 3}, {1, 4}}));
  EXPECT_EQ(with_layout.columns(), 2U);
  // Without a layout nothing is hidden and no item has a rectangle, so item 2, hidden above, is
  // enabled here.
  const item_source::Outline<> bare(rows, 0);
  EXPECT_TRUE(bare.enabled(2));
  EXPECT_EQ(bare.rect(3), std::nullopt);
  EXPECT_EQ(bare.row_len(0), std::nullopt);

  NavCursor c = at(0);
  EXPECT_EQ(step(NavShape::linear(), with_layout, c, NavMove::Down, NO_MODS), StepResult::moved(1));
  // From item 1 nothing is left below: 2 is hidden and 3 is a section without a stop.
  EXPECT_EQ(step(NavShape::linear(), with_layout, c, NavMove::Down, NO_MODS), StepResult::nothing());
  // The focus is still on item 1, whose rectangle counts as none, so a spatial move has no
  // starting point.
  EXPECT_EQ(step(NavShape::spatial(), with_layout, c, NavMove::Down, NO_MODS), StepResult::unplaced());
}

TEST(NavStep, ShapesFromLayoutTags) {
  // The second argument is the column count and matters for a grid; tag 7 gives a linear shape
  // although 4 columns are passed.
  EXPECT_EQ(NavShape::from_tag(3, 4), NavShape::grid(4));
  EXPECT_EQ(NavShape::from_tag(6, 0).kind, NavShape::Kind::Spatial);
  EXPECT_EQ(NavShape::from_tag(7, 4).kind, NavShape::Kind::Linear);
}

TEST(TypeAhead, PausesLongerThanOneSecondStartAgain) {
  roving::TypeAhead t;
  EXPECT_EQ(t.push(U'a', 10.0), "a");
  EXPECT_EQ(t.push(U'b', 10.9), "ab");
  // The pause is measured from the previous key, not the first: this one comes 1.9 s after the "a"
  // and still joins.
  EXPECT_EQ(t.push(U'c', 11.9), "abc");  // exactly 1.0 s later still accumulates
  EXPECT_EQ(t.push(U'd', 13.0), "d");
  // Characters arrive as code points and are appended as UTF-8, so this one adds two bytes and the
  // next one four.
  EXPECT_EQ(t.push(U'é', 13.5), "d\xC3\xA9");
  EXPECT_EQ(t.push(U'😀', 13.6), "d\xC3\xA9\xF0\x9F\x98\x80");
  // 14.61 is 1.01 s after 13.6, just over the limit, so the buffer starts again.
  EXPECT_EQ(t.push(U'ж', 14.61), "ж");
}

}  // namespace nav_test
}  // namespace tovrin_behavior::nav::step
