// Keyboard reordering, tree drop gaps, edge steps during a drag, a row's on-screen cells, the
// toggle cell under a point, and drop spots over lists, grids in both directions and trees.

#include <gtest/gtest.h>

#include <gui/containers.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <tovrin_behavior/item_layout.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/collection/props.hpp"
#include "tovrin_ui_contract/contract/items/drag.hpp"
#include "tovrin_ui_contract/contract/items/header_model.hpp"
#include "tovrin_ui_contract/contract/reorder.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"

namespace collection_reorder_test {
namespace {

namespace ui_contract = tovrin_ui_contract;
namespace ro = ui_contract::contract::reorder;
namespace dg = ui_contract::contract::items::drag;
namespace geom = tovrin_behavior::geom;
using ui_contract::runtime::drag::DropMark;
using Line = DropMark::Line;
using Into = DropMark::Into;
using tovrin_behavior::columns::ColumnKey;

// An outline given by each item's depth; an item holds children when the next is deeper, or when
// it is listed as a folder.
class Outline final : public tovrin_behavior::nav::step::NavOutline {
 public:
  // An index in folders counts as holding children even when no deeper item follows it, which is
  // how a test states an empty folder. The default of one column suits lists and trees; grid cases
  // pass their own count.
  Outline(std::vector<std::size_t> depths, std::vector<std::size_t> folders = {}, std::size_t columns = 1)
      : depths_(std::move(depths)), folders_(std::move(folders)), columns_(columns) {}
  std::size_t len() const override { return depths_.size(); }
  std::size_t depth(std::size_t i) const override { return depths_[i]; }
  // With depths {0, 1, 1, 0, 0} and folders {3}, item 0 qualifies because item 1 is deeper, and
  // item 3 only through the folder list. The bound on i + 1 keeps the last item from reading past
  // the end.
  bool has_children(std::size_t i) const override {
    return std::find(folders_.begin(), folders_.end(), i) != folders_.end() ||
           (i + 1 < depths_.size() && depths_[i + 1] > depths_[i]);
  }
  // Openness comes from the depths alone, so a listed folder without a deeper item after it holds
  // children yet reads as closed.
  bool open(std::size_t i) const override { return i + 1 < depths_.size() && depths_[i + 1] > depths_[i]; }
  bool is_section(std::size_t) const override { return false; }
  bool enabled(std::size_t) const override { return true; }
  std::optional<std::size_t> row_len(std::size_t) const override { return std::nullopt; }
  std::ptrdiff_t column_shift(std::size_t, std::size_t) const override { return 0; }
  std::size_t columns() const override { return columns_; }
  // The outline carries no geometry. Tests that need positions pass a rectangle or a layout beside
  // it.
  std::optional<geom::Rect> rect(std::size_t) const override { return std::nullopt; }

 private:
  std::vector<std::size_t> depths_;
  std::vector<std::size_t> folders_;
  std::size_t columns_;
};

// Cells of 50 × 40 in rows of `columns`, left to right in content coordinates.
class GridLayout final : public tovrin_behavior::item_layout::ItemLayout {
 public:
  // The column count must not be zero, since rect divides and takes remainders by it.
  GridLayout(std::size_t count, std::size_t columns) : count_(count), columns_(columns) {}
  // The width covers full rows even when the last one is short: 5 items in 3 columns give 150 by
  // 80.
  geom::Vec2 content_size() const override { return {50.0F * static_cast<float>(columns_), 40.0F * rows()}; }
  // Every index is appended whatever the scroll or view size, and out is not cleared first.
  void visible(geom::Scroll, geom::Vec2, std::vector<std::size_t>& out) const override {
    for (std::size_t i = 0; i < count_; ++i) out.push_back(i);
  }
  // Item 4 of a three-column grid has column 4 % 3 = 1 and row 4 / 3 = 1, so it spans 50..100 by
  // 40..80 before the scroll is subtracted.
  geom::Rect rect(std::size_t i, geom::Scroll s) const override {
    const float x = 50.0F * static_cast<float>(i % columns_) - static_cast<float>(s.x);
    const float y = 40.0F * static_cast<float>(i / columns_) - static_cast<float>(s.y);
    return {{x, y}, {x + 50.0F, y + 40.0F}};
  }
  // Items are tried in index order, so the lowest index wins if two cells both claim a point. The
  // unfilled places of a short last row belong to no item and give nullopt.
  std::optional<std::size_t> hit(geom::Pos2 p, geom::Scroll s) const override {
    for (std::size_t i = 0; i < count_; ++i) {
      if (rect(i, s).contains(p)) return i;
    }
    return std::nullopt;
  }
  tovrin_behavior::nav::step::NavShape::Kind nav() const override { return tovrin_behavior::nav::step::NavShape::Kind::Grid; }

 private:
  // Rounding up counts a partly filled last row: 5 items in 3 columns make 2 rows.
  float rows() const { return std::ceil(static_cast<float>(count_) / static_cast<float>(columns_)); }
  std::size_t count_;
  std::size_t columns_;
};

// Row i spans 20 * i to 20 * i + 20 and is 200 wide, which is where the expected rectangles below
// come from. The shape changes the navigation kind and leaves these sizes alone.
tovrin_behavior::item_layout::SpanLayout list_of(std::size_t n, tovrin_behavior::nav::step::NavShape::Kind shape = tovrin_behavior::nav::step::NavShape::Kind::Linear) {
  tovrin_behavior::item_layout::SpanLayout l;
  l.count = n;
  l.extent = 20.0F;
  l.width = 200.0F;
  l.nav_shape = shape;
  return l;
}

TEST(KeyboardReorder, FlatAndTreeMovesTable) {
  struct Case {
    const char* name;
    std::size_t n;
    // No depths means a flat collection, for which key_move gets a null outline.
    std::optional<std::vector<std::size_t>> depths;
    std::vector<std::size_t> moved;
    bool toward_end;
    bool to_end;
    // The new parent, then the gap in the list as it stands before anything is taken out. An empty
    // target means the key moves nothing.
    std::optional<ro::MoveTarget> target;
  };
  // 0 a, 1 . a1, 2 . a2, 3 b, 4 . b1, 5 c
  const std::vector<std::size_t> tree = {0, 1, 1, 0, 1, 0};
  // Gaps are counted with the moved items still in place. Moving flat item 2 one step toward the
  // end gives gap 4, because gap 3 is its own lower edge and would change nothing. In a tree the
  // gap alone is ambiguous: gap 3 under parent 0 ends that folder, while gap 3 without a parent is
  // a top-level place. So the last child, item 2, can leave its folder without changing its
  // position in the list.
  const std::vector<Case> cases = {
      {"flat: one step toward the end", 5, {}, {2}, true, false, ro::MoveTarget{std::nullopt, 4}},
      {"flat: one step toward the start", 5, {}, {2}, false, false, ro::MoveTarget{std::nullopt, 1}},
      {"flat: the last item toward the end", 5, {}, {4}, true, false, std::nullopt},
      {"flat: the first item toward the start", 5, {}, {0}, false, false, std::nullopt},
      {"flat: scattered items to the end", 5, {}, {0, 4}, true, true, ro::MoveTarget{std::nullopt, 5}},
      {"flat: a block already at the end", 5, {}, {3, 4}, true, true, std::nullopt},
      {"flat: a block already at the start", 5, {}, {0, 1}, false, true, std::nullopt},
      {"flat: scattered items to the start", 5, {}, {1, 3}, false, true, ro::MoveTarget{std::nullopt, 0}},
      {"empty collection", 0, {}, {0}, true, false, std::nullopt},
      {"tree: the last child leaves its parent", 6, tree, {2}, true, false, ro::MoveTarget{std::nullopt, 3}},
      {"tree: past an open sibling becomes its first child", 6, tree, {0}, true, false, ro::MoveTarget{3, 4}},
      {"tree: a child steps past its sibling", 6, tree, {1}, true, false, ro::MoveTarget{0, 3}},
      {"tree: a child steps toward the start", 6, tree, {2}, false, false, ro::MoveTarget{0, 1}},
      {"tree: a top item steps before a child", 6, tree, {3}, false, false, ro::MoveTarget{0, 2}},
      {"tree: a parent with its subtree to the end", 6, tree, {3, 4}, true, true, ro::MoveTarget{std::nullopt, 6}},
      {"tree: the last subtree to the end", 5, {{0, 1, 1, 0, 1}}, {3}, true, true, std::nullopt},
      {"tree: never into its own subtree", 4, {{0, 1, 1, 1}}, {0, 2}, true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The optional is filled in place and outlives the call below, so the pointer handed to
    // key_move stays valid.
    std::optional<Outline> o;
    if (c.depths) o.emplace(*c.depths);
    EXPECT_EQ(ro::key_move(c.n, o ? &*o : nullptr, c.moved, c.toward_end, c.to_end), c.target);
  }
}

TEST(KeyboardReorder, MoveItemIntentsAreTakenInProbeOrder) {
  using tovrin_behavior::intent::Intent;
  ui_contract::runtime::keys::intents::Intents in;
  // An empty queue is a normal input and yields nothing.
  EXPECT_EQ(ro::take_move_item(in), std::nullopt);
  in.items.push_back({Intent{Intent::Reorder{false, true}}, false});
  in.items.push_back({Intent{Intent::Activate{}}, false});
  in.items.push_back({Intent{Intent::Reorder{true, false}}, true});  // already taken
  in.items.push_back({Intent{Intent::Reorder{false, false}}, false});
  // The plain step toward the start sits last in the queue but is taken first, ahead of the move
  // to the start at index 0. The order therefore follows the kinds of move probed and not the
  // queue. The entry at index 2 is passed over because its flag is already set.
  EXPECT_EQ(ro::take_move_item(in), std::make_optional(std::pair{false, false}));
  // Taking an intent sets its flag and leaves it in the list, so the next call moves on to another
  // one.
  EXPECT_TRUE(in.items[3].second);
  EXPECT_EQ(ro::take_move_item(in), std::make_optional(std::pair{false, true}));
  EXPECT_EQ(ro::take_move_item(in), std::nullopt);
  // An intent of another kind stays untaken.
  EXPECT_FALSE(in.items[1].second);
}

TEST(TreeDropGap, BeforeIntoAndAfterFollowThePointer) {
  // 0 folder, 1 . leaf, 2 . leaf, 3 empty folder, 4 leaf
  const Outline o({0, 1, 1, 0, 0}, {3});
  // Each rectangle matches its row index at 20 points a row, so row 2 starts at y 40.
  const geom::Rect row0{{0, 0}, {200, 20}};
  const geom::Rect row2{{0, 40}, {200, 60}};
  const geom::Rect row4{{0, 80}, {200, 100}};
  // A NaN indent checks that a step which cannot be compared still gives a usable parent and gap.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::size_t i;
    geom::Rect r;
    bool rtl;
    float indent;
    float px, py;
    ro::TreeGap gap;
  };
  // A folder row has three zones: in row 0, y 4 is in the top quarter, y 10 in the middle half and
  // y 18 in the bottom quarter. A leaf has two, split at its middle. After the last child of a
  // folder the horizontal position picks the depth: x 4 is less than one 16-point indent in, so
  // the gap is top level, while x 50 is over three indents in but is held to the leaf's own depth
  // of 1. Right to left measures from the right edge, so x 196 acts like x 4 and a depth 1 line
  // ends at 200 - 16 = 184.
  const std::vector<Case> cases = {
      {"middle half of a folder drops into it", 0, row0, false, 16, 50, 10, {0, 1, {Into{row0}}}},
      {"top quarter of a folder goes before it", 0, row0, false, 16, 50, 4, {std::nullopt, 0, {Line{{0, 0}, {200, 0}}}}},
      {"below an open folder: its first child", 0, row0, false, 16, 50, 18, {0, 1, {Line{{16, 20}, {200, 20}}}}},
      {"upper half of a leaf goes before it at its depth", 2, row2, false, 16, 50, 44, {0, 2, {Line{{16, 40}, {200, 40}}}}},
      {"lower half of a leaf: the pointer keeps its depth", 2, row2, false, 16, 50, 56, {0, 3, {Line{{16, 60}, {200, 60}}}}},
      {"past the last child at the folder's indent ends the folder", 2, row2, false, 16, 4, 56,
       {std::nullopt, 3, {Line{{0, 60}, {200, 60}}}}},
      {"right to left indents from the right", 2, row2, true, 16, 196, 56, {std::nullopt, 3, {Line{{0, 60}, {200, 60}}}}},
      {"right to left, deep pointer", 2, row2, true, 16, 150, 56, {0, 3, {Line{{0, 60}, {184, 60}}}}},
      {"a NaN indent keeps the item's depth", 2, row2, false, nan, 4, 56, {0, 3, {Line{{nan, 60}, {200, 60}}}}},
      {"the last leaf, lower half", 4, row4, false, 16, 100, 95, {std::nullopt, 5, {Line{{0, 100}, {200, 100}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ro::TreeGap g = ro::tree_gap_at(o, c.i, c.r, c.rtl, c.indent, c.px, c.py);
    EXPECT_EQ(g.parent, c.gap.parent);
    EXPECT_EQ(g.gap, c.gap.gap);
    // NaN is unequal to itself, so comparing the whole mark would fail even for the expected
    // result. The start is tested with isnan and the finite end by value.
    if (std::isnan(c.indent)) {
      const auto* l = std::get_if<Line>(&g.mark.kind);
      ASSERT_NE(l, nullptr);
      EXPECT_TRUE(std::isnan(l->from.x)) << "a NaN step gives no indent of its own";
      EXPECT_EQ(l->to, (geom::Pos2{200, 60}));
    } else {
      EXPECT_EQ(g.mark, c.gap.mark);
    }
  }
}

TEST(EdgeSteps, OnlyTheFirstAreaAskingInAPassSteps) {
  tovrin_ui_testing::Harness h;
  // The second pass uses the same harness, so it shows that a mark set in one frame does not carry
  // over into the next.
  for (int pass = 0; pass < 2; ++pass) {
    h.frame([&](const gui::Context& c) {
      // Two nested scroll areas near the pointer during one drag.
      std::vector<bool> stepped;
      for (int area = 0; area < 2; ++area) {
        // Each area has to ask before it marks. Without the mark from the first area, the nested
        // one would step as well and the drag would scroll twice in one pass.
        if (ro::edge_step_taken(c)) {
          stepped.push_back(false);
          continue;
        }
        ro::mark_edge_step(c);
        stepped.push_back(true);
      }
      EXPECT_EQ(stepped, (std::vector<bool>{true, false})) << "pass " << pass << " starts untaken";
    });
  }
}

TEST(RowCells, TreeRowsMoveToggleCellsInByTheirIndent) {
  namespace hd = ui_contract::contract::items::header;
  hd::Header header;
  header.specs.resize(2);
  header.specs[0].key = ColumnKey::index(0);
  header.specs[0].toggle = ui_contract::contract::collection::columns::ToggleColumn{};
  header.specs[1].key = ColumnKey::index(1);
  auto layout = list_of(4);
  layout.columns = {{ColumnKey::index(0), 20.0F}, {ColumnKey::index(1), 180.0F}};
  // Both functions ignore the row. A level of 2 at 16 points gives an inset of 32, while nullopt
  // stands for a row without a tree level.
  const auto level2 = [](std::size_t) -> std::optional<std::size_t> { return 2; };
  const auto flat = [](std::size_t) -> std::optional<std::size_t> { return std::nullopt; };

  const auto cells = dg::row_cells(layout, 1, {}, level2, 16, header);
  ASSERT_EQ(cells.size(), 2U);
  // The label starts at 20, so the toggle begins at 20 + 32 = 52 and keeps its width of 20. The
  // label then gives up the space up to 72, and the row's right end stays at 200.
  EXPECT_EQ(cells[0].second, (geom::Rect{{52, 20}, {72, 40}})) << "32 points after the label cell's old start";
  EXPECT_EQ(cells[1].second, (geom::Rect{{72, 20}, {200, 40}})) << "the label starts after the toggle";

  const auto unchanged = dg::row_cells(layout, 1, {}, flat, 16, header);
  EXPECT_EQ(unchanged[0].second, (geom::Rect{{0, 20}, {20, 40}}));
  EXPECT_EQ(unchanged[1].second, (geom::Rect{{20, 20}, {200, 40}}));

  // Without a toggle the inset applies to the first cell itself. That cell is 20 wide, so an inset
  // of 32 is cut to 20 and leaves an empty cell instead of an inverted one.
  header.specs[0].toggle.reset();
  const auto plain = dg::row_cells(layout, 1, {}, level2, 16, header);
  EXPECT_EQ(plain[0].second, (geom::Rect{{20, 20}, {20, 40}})) << "the first cell's start never passes its end";
}

TEST(RowCells, ToggleCellUnderAPoint) {
  ui_contract::contract::collection::props::CollectionProps props;
  props.columns.resize(2);
  props.columns[0].key = ColumnKey::index(0);
  props.columns[0].toggle = ui_contract::contract::collection::columns::ToggleColumn{};
  props.columns[1].key = ColumnKey::index(1);
  // The cells are listed in the opposite order to the columns in props, so a lookup by position
  // instead of by key would pick the wrong column.
  const tovrin_behavior::item_layout::Cells cells = {{ColumnKey::index(1), {{0, 0}, {50, 20}}},
                                                      {ColumnKey::index(0), {{50, 0}, {70, 20}}}};
  EXPECT_EQ(dg::toggle_cell_at(props, cells, {70, 20}),
            std::make_optional(dg::ToggleHit{ColumnKey::index(0), {}, {{50, 0}, {70, 20}}}))
      << "the border belongs to the toggle cell";
  // At x 50 the two cells share an edge. The search stops at the first cell that holds the point,
  // even though that cell has no toggle.
  EXPECT_EQ(dg::toggle_cell_at(props, cells, {50, 10}), std::nullopt)
      << "the first cell holding the point has no toggle, though a toggle cell lies further on";
  EXPECT_EQ(dg::toggle_cell_at(props, cells, {80, 10}), std::nullopt);
  // A cell whose key matches no column in props gives no hit.
  const tovrin_behavior::item_layout::Cells unknown = {{ColumnKey::named("gone"), {{0, 0}, {70, 20}}}};
  EXPECT_EQ(dg::toggle_cell_at(props, unknown, {60, 10}), std::nullopt);
}

TEST(DropSpots, ListsGridsTreesAndEmptyCollections) {
  // The view starts at (10, 100), so content coordinates are shifted by that much: list row 1, at
  // 20..40, is expected at 120..140.
  const dg::DropView view{{{10, 100}, {210, 300}}, {}, false};
  const dg::DropView rtl_view{{{10, 100}, {210, 300}}, {}, true};
  const auto none = [](std::size_t) { return false; };
  const auto folders = [](std::size_t i) { return i == 1; };
  struct Case {
    const char* name;
    // The table holds plain pointers. The layouts and outlines they point to are locals declared
    // before it, so they outlive the loop.
    const tovrin_behavior::item_layout::ItemLayout* layout;
    const Outline* outline;
    dg::DropView view;
    bool tree;
    bool into;
    geom::Pos2 pointer;
    std::optional<dg::DropSpot> spot;
  };
  const auto list = list_of(5);
  // These are the same rows as in list. The navigation kind alone turns the expected line into a
  // box around the item.
  const auto boxes = list_of(5, tovrin_behavior::nav::step::NavShape::Kind::Spatial);
  const Outline flat5({0, 0, 0, 0, 0});
  // The column count matches the layout's, so that outline and layout describe the same grid.
  const Outline grid_outline({0, 0, 0, 0, 0}, {}, 3);
  const GridLayout grid(5, 3);
  const Outline tree({0, 1, 1, 0, 0});
  const Outline empty({});
  // A spot holds the parent, the item, the gap and the mark. Grids split items by x: item 1 spans
  // 60..110, so x 70 is in its left half and gives gap 1 with an upright line. Right to left
  // mirrors the cells inside the 200-point view, which puts item 0 at 160..210 and its leading
  // edge at 210. A pointer that hits no item falls back to the end gap below the last row, or on
  // that row before the last item's end, and otherwise gives no spot.
  const std::vector<Case> cases = {
      {"list: upper half of an item", &list, &flat5, view, false, false, {50, 125},
       dg::DropSpot{std::nullopt, 1, 1, {Line{{10, 120}, {210, 120}}}}},
      {"list: exactly on the middle line gives the gap after", &list, &flat5, view, false, false, {50, 130},
       dg::DropSpot{std::nullopt, 1, 2, {Line{{10, 140}, {210, 140}}}}},
      {"list: below the last row", &list, &flat5, view, false, false, {50, 290},
       dg::DropSpot{std::nullopt, 4, 5, {Line{{10, 200}, {210, 200}}}}},
      {"shape 6: onto the item", &boxes, &flat5, view, false, false, {50, 125},
       dg::DropSpot{std::nullopt, 1, 1, {Into{{{10, 120}, {210, 140}}}}}},
      {"grid: left half of an item", &grid, &grid_outline, view, false, false, {70, 110},
       dg::DropSpot{std::nullopt, 1, 1, {Line{{60, 100}, {60, 140}}}}},
      {"grid: an item that takes drops", &grid, &grid_outline, view, false, true, {70, 110},
       dg::DropSpot{std::nullopt, 1, 2, {Into{{{60, 100}, {110, 140}}}}}},
      {"right-to-left grid: right half gives the gap before", &grid, &grid_outline, rtl_view, false, false, {190, 110},
       dg::DropSpot{std::nullopt, 0, 0, {Line{{210, 100}, {210, 140}}}}},
      {"right-to-left grid: left half gives the gap after", &grid, &grid_outline, rtl_view, false, false, {170, 110},
       dg::DropSpot{std::nullopt, 0, 1, {Line{{160, 100}, {160, 140}}}}},
      {"grid: empty room beside the last item gives no spot", &grid, &grid_outline, view, false, false, {150, 160},
       std::nullopt},
      {"grid: below the last row", &grid, &grid_outline, view, false, false, {20, 250},
       dg::DropSpot{std::nullopt, 4, 5, {Line{{110, 140}, {110, 180}}}}},
      {"grid: on the last row before the last item's end", &grid, &grid_outline, view, false, false, {5, 150},
       dg::DropSpot{std::nullopt, 4, 5, {Line{{110, 140}, {110, 180}}}}},
      {"grid: empty space above the last row hits nothing", &grid, &grid_outline, view, false, false, {300, 110},
       std::nullopt},
      {"tree: into a folder", &list, &tree, view, true, false, {50, 110}, dg::DropSpot{0, 0, 1, {Into{{{10, 100}, {210, 120}}}}}},
      {"tree: below a child at depth 1", &list, &tree, view, true, false, {50, 156},
       dg::DropSpot{0, 2, 3, {Line{{26, 160}, {210, 160}}}}},
      {"empty list", &list, &empty, view, false, false, {50, 150},
       dg::DropSpot{std::nullopt, 0, 0, {Line{{10, 100}, {210, 100}}}}},
      {"empty shape 6", &boxes, &empty, view, false, false, {50, 150},
       dg::DropSpot{std::nullopt, 0, 0, {Into{{{10, 100}, {210, 300}}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A FunctionRef refers to its callable without owning it, so both lambdas are named locals
    // that live through the call.
    const auto accepts = c.into ? absl::FunctionRef<bool(std::size_t)>(folders) : absl::FunctionRef<bool(std::size_t)>(none);
    EXPECT_EQ(dg::drop_spot(*c.layout, *c.outline, accepts, 16, c.pointer, std::nullopt, c.view, c.tree), c.spot);
  }
  // The mapping scales and then shifts the mark: x 10 becomes 2 * 10 + 1 = 21 and y 120 becomes 2
  // * 120 - 1 = 239. The pointer is still given in unmapped view coordinates.
  const auto mapped = dg::drop_spot(list, flat5, none, 16, {50, 125}, dg::MarkMapping{2.0F, {1, -1}}, view, false);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->mark, (DropMark{Line{{21, 239}, {421, 239}}}));
  // A negative scale swaps the corners: x 10..210 maps to -10 and -210, so the ends must be
  // reordered for the minimum to stay below the maximum.
  const auto box = dg::drop_spot(boxes, flat5, none, 16, {50, 125}, dg::MarkMapping{-1.0F, {0, 0}}, view, false);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->mark, (DropMark{Into{{{-210, -140}, {-10, -120}}}})) << "a mapped box keeps its corners ordered";
}

}  // namespace
}  // namespace collection_reorder_test
