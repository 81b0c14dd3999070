// A three-column collection driven end to end through the engine stand-in: resizing, moving by the
// header menu's command, sorting, hiding the sort column, a bound layout's edits; rows scrolled by
// Page Down and by a reveal; and drop marks over a list, a right-to-left grid and a tree, with a
// rendered tree drop line.

#include <gtest/gtest.h>

#include <gui/headless.hpp>
#include <gui/output.hpp>

#include <limits>
#include <optional>
#include <vector>

#include <tovrin_behavior/item_layout.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "collection_engine.hpp"
#include "golden.hpp"
#include "tovrin_ui_contract/contract/items/drag.hpp"
#include "tovrin_ui_contract/contract/steps/scroll_owner.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"

namespace collection_engine_test {
namespace {

namespace ui_contract = tovrin_ui_contract;
namespace ce = collection_engine;
namespace hooks = ui_contract::contract::items::hooks;
namespace so = ui_contract::contract::steps::scroll_owner;
namespace dg = ui_contract::contract::items::drag;
namespace geom = tovrin_behavior::geom;
namespace cols = ce::cols;
namespace hd = ce::hd;
using cols::ColumnKey;
using cols::ColumnSpec;
using cols::SortDirection;
using ce::ColumnEvent;
using ce::ColumnRequest;
using ui_contract::runtime::drag::DropMark;

// Column keys in these tests are plain indexes, so `k(2)` names the third declared column wherever
// a move later puts it. Assertions can then follow a column by its key while its position in
// `specs` changes.
ColumnKey k(std::uint32_t i) { return ColumnKey::index(i); }

// The engine's rectangle is 300 points wide, so the two fixed columns take 160 and the fill column
// gets the remaining 140. The differences between the columns matter to the tests: column 2 alone
// can be hidden and sorts descending first, while column 0 is the one whose width a drag can
// change and keep.
ce::Engine three_columns() {
  ce::Engine e;
  e.props.show_header = true;
  for (std::uint32_t i = 0; i < 3; ++i) {
    ColumnSpec s;
    s.key = k(i);
    s.title = ui_contract::contract::props::Label::text(i == 0 ? "Name" : i == 1 ? "Size" : "Date");
    s.width_kind = i == 0 ? ColumnSpec::FILL : ColumnSpec::FIXED;
    s.width_value = i == 0 ? 1.0F : 80.0F;
    s.resizable = s.movable = s.sortable = true;
    s.hideable = i == 2;
    s.descending_first = i == 2;
    e.props.columns.push_back(s);
  }
  return e;
}

TEST(CollectionEngine, HeaderGesturesAndRequestsReachTheApplication) {
  tovrin_ui_testing::Harness h;
  ce::Engine e = three_columns();
  // Runs one engine pass inside a harness frame and returns a copy of that pass's events. The
  // engine measures before it handles gestures, so a gesture's event is visible at once, but its
  // effect on widths or order needs a further pass. That is why empty passes follow several of the
  // steps below.
  const auto pass = [&](std::vector<ce::Gesture> g, std::vector<ColumnRequest> r = {}) {
    h.frame([&](const gui::Context& c) { e.pass(c, g, r); });
    return e.events;
  };
  EXPECT_TRUE(pass({}).empty());
  EXPECT_EQ(e.widths, (std::vector<float>{140, 80, 80}));

  // The fill column's edge let go 10 points from its start.
  EXPECT_EQ(pass({ce::DragEdgeTo{k(0), 10}}), (std::vector<ColumnEvent>{{ColumnEvent::Resized{24, k(0)}}}));
  // The drag asked for 10 points, but the least width is two units of 12, so 24 was reported and
  // stored. This pass measures with the stored value.
  pass({});
  EXPECT_EQ(e.widths[0], 24.0F) << "stored at the least width";

  // The engine runs a menu command only if the header's facts list it for that column. Column 0
  // starts at the left with a neighbour on its right, so the move to position 1 applies.
  EXPECT_EQ(pass({ce::MenuCommand{k(0), {hd::ColumnCommands::MoveRight}}}),
            (std::vector<ColumnEvent>{{ColumnEvent::Moved{1, k(0)}}}));
  pass({});
  EXPECT_EQ(e.header.specs[1].key, k(0));

  // The first click asks for descending because column 2 is declared that way. The header only
  // reports the wish; the sort it works from comes from the props, so they must be set before the
  // second click can ask for the opposite direction.
  EXPECT_EQ(pass({ce::ClickTitle{k(2)}}), (std::vector<ColumnEvent>{{ColumnEvent::Sorted{SortDirection::Descending, k(2)}}}));
  e.props.sort_column = k(2);  // the application answers
  e.props.sort_direction = SortDirection::Descending;
  EXPECT_EQ(pass({ce::ClickTitle{k(2)}}), (std::vector<ColumnEvent>{{ColumnEvent::Sorted{SortDirection::Ascending, k(2)}}}));

  // Hiding the column that is sorted by yields two events in this order: the column's new
  // visibility, then the loss of the sort. The column leaves `specs` at the next read, hence the
  // extra pass before the count is checked.
  EXPECT_EQ(pass({}, {{ColumnRequest::SetShown{k(2), false}}}),
            (std::vector<ColumnEvent>{{ColumnEvent::Shown{false, k(2)}}, {ColumnEvent::Unsorted{}}}));
  pass({});
  EXPECT_EQ(e.header.specs.size(), 2U);
}

TEST(CollectionEngine, BoundLayoutRoundTripsThroughEditEvents) {
  tovrin_ui_testing::Harness h;
  ce::Engine e = three_columns();
  // Binding even an empty layout switches the engine to reporting edits: with `bound` unset,
  // `layout_edit` stays empty whatever the gestures change.
  e.bound = cols::ColumnLayout{};
  // The cell starts at x = 0, so letting go at 200 asks for a width of 200, well above the least
  // width of 24.
  h.frame([&](const gui::Context& c) { e.pass(c, {ce::DragEdgeTo{k(0), 200}}, {}); });
  ASSERT_TRUE(e.layout_edit);
  // The application applies the edit to its value and binds the result.
  EXPECT_EQ(e.layout_edit->apply(*e.bound), tovrin_behavior::value::Applied::Changed);
  EXPECT_EQ(e.bound->widths, (std::vector<std::pair<ColumnKey, float>>{{k(0), 200}}));
  h.frame([&](const gui::Context& c) { e.pass(c, {}, {}); });
  EXPECT_FALSE(e.layout_edit) << "nothing changed since the answer";
  EXPECT_EQ(e.widths[0], 200.0F);
  // A bound layout from a settings file with a broken width uses the declared width.
  e.bound->widths = {{k(0), std::numeric_limits<float>::quiet_NaN()}, {k(9), 5}};
  // The NaN entry counts as no width, so the fill column is back at 300 - 160 = 140, and key 9
  // names no column here. The layout still passes through the header unchanged, and since the
  // engine compares widths by their bits, the NaN equals itself and causes no edit.
  h.frame([&](const gui::Context& c) { e.pass(c, {}, {}); });
  EXPECT_EQ(e.widths[0], 140.0F);
  EXPECT_FALSE(e.layout_edit) << "the stored value is not rewritten";
}

TEST(CollectionEngine, RowsScrollByPageDownAndByRevealingATallRow) {
  tovrin_ui_testing::Harness h;
  const gui::Id list = gui::Id::make("rows");
  // The view is 200 points high, from y = 100 to 300, and reveal rectangles are given in the same
  // coordinates. The worked offsets in the cases all follow from these two edges.
  const geom::Rect view{{0, 100}, {200, 300}};
  struct Case {
    const char* name;
    std::optional<tovrin_behavior::intent::NavMove> move;
    std::optional<geom::Rect> reveal;
    bool handles;
    double offset;
    double expected;
    std::size_t left;
  };
  // Page down goes from 50 to 50 + 200 = 250. The row from 40 to 260 is taller than the view and
  // starts 60 above it, so 300 becomes 240. The row from 150 to 420 ends 120 below the view, so
  // 300 becomes 420. The row from 90 to 310 sticks out at both ends, and scrolling either way
  // would only trade one hidden part for another.
  const std::vector<Case> cases = {
      {"page down moves a view's height", tovrin_behavior::intent::NavMove::PageDown, {}, true, 50, 250, 0},
      {"end stops at the largest offset", tovrin_behavior::intent::NavMove::End, {}, true, 50, 800, 0},
      {"an arrow is left over for the lead", tovrin_behavior::intent::NavMove::Down, {}, true, 50, 50, 1},
      {"a collection that handles no moves", tovrin_behavior::intent::NavMove::PageDown, {}, false, 50, 50, 1},
      {"a tall row starting above scrolls to its top", {}, geom::Rect{{0, 40}, {200, 260}}, true, 300, 240, 0},
      {"a tall row ending below scrolls to its bottom", {}, geom::Rect{{0, 150}, {200, 420}}, true, 300, 420, 0},
      {"a row covering the view does not scroll", {}, geom::Rect{{0, 90}, {200, 310}}, true, 300, 300, 0},
      {"no reveal without move handling", {}, geom::Rect{{0, 150}, {200, 420}}, false, 300, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one harness and one list id, so each frame ends by taking the reveal request
    // for that id. A request left by one case, such as the one that handles no moves, would
    // otherwise be there for the next.
    h.frame([&](const gui::Context& ctx) {
      if (c.move) so::queue_move(ctx, list, {*c.move, {}});
      if (c.reveal) so::queue_reveal(ctx, list, *c.reveal);
      // The last argument is the largest offset, 800, which is where the End move lands. Moves the
      // rows don't use come back in `left_over`, so an arrow can still reach the code that moves
      // the lead.
      const hooks::Scrolled s = hooks::scroll_rows(ctx, {list, {}, nullptr, false}, view, c.handles, c.offset, 800);
      EXPECT_EQ(s.offset, c.expected);
      EXPECT_EQ(s.left_over.size(), c.left);
      if (c.reveal && c.handles) {
        // The reported reveal is cut to the view: a row taller than the view can't fit whole, yet
        // its rectangle must not reach beyond the view's edges.
        ASSERT_TRUE(s.reveal);
        EXPECT_GE(s.reveal->min.y, view.min.y);
        EXPECT_LE(s.reveal->max.y, view.max.y);
      }
      (void)so::take_reveal(ctx, list);
    });
  }
  // A drag of the bar's thumb; a click offset waits for an accessibility click.
  h.frame([&](const gui::Context& ctx) {
    // Each bar result carries a part name, a dragged offset and a clicked offset. Results are
    // matched by name, so the 5 from the other bar is ignored and 120 is used.
    const std::vector<hooks::BarResult> dragged = {{"other_scroll", 5.0, {}}, {"items_scroll", 120.0, {}}};
    EXPECT_EQ(hooks::scroll_rows(ctx, {list, dragged, nullptr, false}, view, true, 0, 800).offset, 120);
    const std::vector<hooks::BarResult> clicked = {{"items_scroll", {}, 400.0}};
    EXPECT_EQ(hooks::scroll_rows(ctx, {list, clicked, nullptr, false}, view, true, 0, 800).offset, 0);
    ui_contract::runtime::keys::intents::Intents asked;
    // The access intent must name the same part as the bar result. Together they let the clicked
    // offset of 400 through, where the same result without intents left the offset at 0.
    asked.items.push_back({tovrin_behavior::intent::Intent{tovrin_behavior::intent::Intent::Access{
                               {tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey("items_scroll"), std::nullopt}}}},
                           false});
    EXPECT_EQ(hooks::scroll_rows(ctx, {list, clicked, &asked, false}, view, true, 0, 800).offset, 400)
        << "after an accessibility click on the bar";
    // A NaN offset from the bar is ignored and the current offset of 30 stays.
    const std::vector<hooks::BarResult> broken = {{"items_scroll", std::numeric_limits<double>::quiet_NaN(), {}}};
    EXPECT_EQ(hooks::scroll_rows(ctx, {list, broken, nullptr, false}, view, true, 30, 800).offset, 30);
  });
}

// An outline given by depths; an item holds children when the next item is deeper.
class Tree final : public tovrin_behavior::nav::step::NavOutline {
 public:
  // `columns` stays 1 for lists and trees; the grid test passes 3 so that the outline agrees with
  // its layout.
  explicit Tree(std::vector<std::size_t> d, std::size_t columns = 1) : d_(std::move(d)), columns_(columns) {}
  std::size_t len() const override { return d_.size(); }
  std::size_t depth(std::size_t i) const override { return d_[i]; }
  // The last item has no next item and so no children. With depths 0, 1, 1, 0, 0 only item 0 is a
  // parent.
  bool has_children(std::size_t i) const override { return i + 1 < d_.size() && d_[i + 1] > d_[i]; }
  // Parents count as open, so their children are on show and an outline index is also the row
  // index in the list layout.
  bool open(std::size_t i) const override { return has_children(i); }
  bool is_section(std::size_t) const override { return false; }
  bool enabled(std::size_t) const override { return true; }
  std::optional<std::size_t> row_len(std::size_t) const override { return std::nullopt; }
  std::ptrdiff_t column_shift(std::size_t, std::size_t) const override { return 0; }
  std::size_t columns() const override { return columns_; }
  std::optional<geom::Rect> rect(std::size_t) const override { return std::nullopt; }

 private:
  std::vector<std::size_t> d_;
  std::size_t columns_;
};

// Rows of a list or tree as the stand-in paints them, and the drop mark over them.
void paint_rows(const gui::Context& ctx, const Tree& tree, const dg::DropSpot& spot, gui::Rect view) {
  const gui::Painter p(ctx, gui::LayerId::background(), gui::Rect::everything());
  p.rect_filled(view, {}, gui::Color32{236, 238, 242, 255});
  for (std::size_t i = 0; i < tree.len(); ++i) {
    const float y = view.min.y + 24.0F * static_cast<float>(i);
    const float x = view.min.x + 16.0F * static_cast<float>(tree.depth(i));
    p.rect_filled({{x + 4, y + 3}, {view.max.x - 4, y + 21}}, gui::CornerRadius::same(3), gui::Color32{255, 255, 255, 255});
  }
  if (const auto* line = std::get_if<DropMark::Line>(&spot.mark.kind)) {
    p.line_segment({line->from.x, line->from.y}, {line->to.x, line->to.y}, gui::Stroke{2.0F, gui::Color32{30, 100, 220, 255}});
  }
}

TEST(CollectionEngine, DraggedRowsShowTheirDropMarks) {
  tovrin_behavior::item_layout::SpanLayout list;
  list.count = 5;
  list.extent = 24.0F;
  list.width = 200.0F;
  const Tree flat({0, 0, 0, 0, 0});
  const dg::DropView view{{{20, 20}, {220, 140}}, {}, false};
  const auto none = [](std::size_t) { return false; };
  // The pointer at y = 60 is 40 into the content, in the lower half of row 1 (24 to 48). The gap
  // is therefore 2, and its line lies at 20 + 48 = 68 across the full width.
  const auto over_list = dg::drop_spot(list, flat, none, 16, {100, 60}, std::nullopt, view, false);
  ASSERT_TRUE(over_list);
  EXPECT_EQ(over_list->gap, 2U);
  EXPECT_EQ(over_list->mark, (DropMark{DropMark::Line{{20, 68}, {220, 68}}}));

  // A right-to-left grid of three columns (the list's layout laid out side by side).
  class Grid final : public tovrin_behavior::item_layout::ItemLayout {
   public:
    geom::Vec2 content_size() const override { return {150, 80}; }
    void visible(geom::Scroll, geom::Vec2, std::vector<std::size_t>&) const override {}
    // The grid places its cells from the left and knows nothing of direction, so mirroring is left
    // to `drop_spot`. In the view from 20 to 220, the first cell's 0 to 50 shows at 170 to 220.
    geom::Rect rect(std::size_t i, geom::Scroll) const override {
      const float x = 50.0F * static_cast<float>(i % 3);
      const float y = 40.0F * static_cast<float>(i / 3);
      return {{x, y}, {x + 50, y + 40}};
    }
    std::optional<std::size_t> hit(geom::Pos2 p, geom::Scroll s) const override {
      // Five items leave the last place of the second row empty, and a point there hits nothing.
      for (std::size_t i = 0; i < 5; ++i) {
        if (rect(i, s).contains(p)) return i;
      }
      return std::nullopt;
    }
    tovrin_behavior::nav::step::NavShape::Kind nav() const override { return tovrin_behavior::nav::step::NavShape::Kind::FlowGrid; }
  } grid;
  const Tree grid_outline({0, 0, 0, 0, 0}, 3);
  const dg::DropView rtl{{{20, 20}, {220, 140}}, {}, true};
  // Mirrored, x = 205 is 220 - 205 = 15 into the content, in the leading half of item 0. The gap
  // is 0 and its line stands at the right edge, x = 220, as high as the first row.
  const auto over_grid = dg::drop_spot(grid, grid_outline, none, 16, {205, 30}, std::nullopt, rtl, false);
  ASSERT_TRUE(over_grid);
  EXPECT_EQ(over_grid->item, 0U);
  EXPECT_EQ(over_grid->gap, 0U) << "the right half of the first item is before it";
  EXPECT_EQ(over_grid->mark, (DropMark{DropMark::Line{{220, 20}, {220, 60}}}));

  // A tree: dropped under the second child at depth 1.
  const Tree tree({0, 1, 1, 0, 0});
  // The pointer is 66 into the content, in the lower part of row 2 (48 to 72), so the gap follows
  // it at 20 + 72 = 92. The line starts at 20 + 16 = 36, one indent in, which shows that the drop
  // stays among the children of item 0.
  const auto over_tree = dg::drop_spot(list, tree, none, 16, {60, 86}, std::nullopt, view, true);
  ASSERT_TRUE(over_tree);
  EXPECT_EQ(over_tree->parent, std::make_optional<std::size_t>(0));
  EXPECT_EQ(over_tree->gap, 3U);
  EXPECT_EQ(over_tree->mark, (DropMark{DropMark::Line{{36, 92}, {220, 92}}}));

  auto surface = gui::headless::Surface::create(240, 160);
  ASSERT_TRUE(surface) << surface.error();
  tovrin_ui_testing::Harness h;
  gui::ColorImage image;
  // The surface renders both frames in turn, and the second frame's image is the one compared with
  // the golden.
  for (int i = 0; i < 2; ++i) {
    const auto out = h.frame([&](const gui::Context& c) { paint_rows(c, tree, *over_tree, {{20, 20}, {220, 140}}); });
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  golden::expect_matches_golden(image, "collection_tree_drop_line");
}

}  // namespace
}  // namespace collection_engine_test
