// Drops onto a collection over a hand-made record: the move a drop of its own rows makes (own
// place, copies, gathering, tree parents, lost keys), where declared payload kinds land onto or
// between rows (the middle half left to an onto kind, an empty collection's whole-view mark, right
// to left, a transformed layer), edge scrolling's speed and its step per pass, and the drag label.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_behavior/item_layout.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/items/drops.hpp"

namespace collection_drops_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace items = contract::items;
namespace drops = items::drops;
namespace dg = items::drag;
using tovrin_ui_contract::runtime::drag::DropMark;
using tovrin_ui_contract::runtime::drag::DropOperation;
using tovrin_ui_contract::runtime::drag::Payload;
using Move = contract::collection::events::ReorderMove<std::size_t>;
using DropAt = contract::collection::events::DropAt<std::size_t>;
using Place = contract::collection::events::DropPlace;

struct NoEvent {};
using Record = items::ItemsRecord<std::size_t, NoEvent>;

// Items keyed 100 + index, at the given depths, named "row i"; listed rows are disabled.
struct Rows final : tovrin_behavior::item_source::ItemSource<std::size_t> {
  // One entry for each row, so its length is also the number of rows.
  std::vector<std::size_t> depths;
  std::vector<std::size_t> disabled{};
  std::vector<std::string> names{};
  // The names are made from the depths, one for each row. A test may clear a name but must keep
  // the count, since `text` indexes it by row.
  explicit Rows(std::vector<std::size_t> d) : depths(std::move(d)) {
    for (std::size_t i = 0; i < depths.size(); ++i) names.push_back("row " + std::to_string(i));
  }
  std::size_t len() const override { return depths.size(); }
  std::size_t key(std::size_t i) const override { return 100 + i; }
  // The reverse of `key`. Key 99 is turned away before the subtraction, which would otherwise wrap
  // round to a huge index; with six rows, 106 and above are unknown too.
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k < 100 || k >= 100 + depths.size()) return std::nullopt;
    return k - 100;
  }
  std::size_t depth(std::size_t i) const override { return depths[i]; }
  bool enabled(std::size_t i) const override { return std::find(disabled.begin(), disabled.end(), i) == disabled.end(); }
  // An empty name stands for a row that has no text at all, which the drag label test relies on.
  std::optional<tovrin_behavior::item_source::ItemText> text(std::size_t i) const override {
    if (names[i].empty()) return std::nullopt;
    return tovrin_behavior::item_source::ItemText::lent(names[i]);
  }
};

// Every row is 20 points high, so row i covers 20i to 20i + 20 of the content. The record keeps
// only a pointer to the rows, so they must outlive it.
Record record_over(const Rows& rows, float width = 200.0F, tovrin_behavior::nav::step::NavShape::Kind shape = tovrin_behavior::nav::step::NavShape::Kind::Linear) {
  Record r;
  r.items = &rows;
  auto layout = std::make_shared<tovrin_behavior::item_layout::SpanLayout>();
  layout->count = rows.len();
  layout->extent = 20.0F;
  layout->width = width;
  layout->nav_shape = shape;
  r.content_size = {width, 20.0F * static_cast<float>(rows.len())};
  r.layout = std::move(layout);
  return r;
}

// The keys may come in any order and may be repeated or unknown; sorting that out is left to
// `own_move`.
dg::ListDrag<std::size_t> dragging(std::vector<std::size_t> keys, std::size_t grabbed) {
  return {std::move(keys), gui::Id::make("list"), grabbed};
}

TEST(OwnMove, OwnPlaceCopiesGatheringAndTreeParents) {
  struct Case {
    const char* name;
    std::vector<std::size_t> depths;
    std::vector<std::size_t> keys;
    drops::OwnSpot spot;
    bool tree;
    std::optional<std::pair<Move, Move>> move;
  };
  using Op = DropOperation;
  // A spot is the parent's row, the row index to insert before and the operation. The expected
  // pair is where the rows were and where they go. The target index is counted without the moved
  // rows: 2 and 3 dropped before 5 leave two fewer rows ahead, so they land at 3. Keys come out in
  // row order, each once.
  const std::vector<Case> cases = {
      {"a block dropped just before itself stays", {0, 0, 0, 0, 0, 0}, {102, 103}, {std::nullopt, 2, Op::Move}, false, std::nullopt},
      {"a block dropped just after itself stays", {0, 0, 0, 0, 0, 0}, {103, 102}, {std::nullopt, 4, Op::Move}, false, std::nullopt},
      {"a copy at its own place is a move", {0, 0, 0, 0, 0, 0}, {102, 103}, {std::nullopt, 2, Op::Copy}, false,
       std::pair{Move{std::nullopt, {102, 103}, 102, 2, false}, Move{std::nullopt, {102, 103}, 102, 2, true}}},
      {"rows 2 and 3 before row 5 go to 3", {0, 0, 0, 0, 0, 0}, {102, 103}, {std::nullopt, 5, Op::Move}, false,
       std::pair{Move{std::nullopt, {102, 103}, 102, 2, false}, Move{std::nullopt, {102, 103}, 102, 3, false}}},
      {"scattered rows at the first one's place gather", {0, 0, 0, 0, 0, 0}, {104, 101}, {std::nullopt, 1, Op::Move}, false,
       std::pair{Move{std::nullopt, {101, 104}, 101, 1, false}, Move{std::nullopt, {101, 104}, 101, 1, false}}},
      {"keys that left the source drop out", {0, 0, 0, 0, 0, 0}, {99, 103, 103}, {std::nullopt, 0, Op::Move}, false,
       std::pair{Move{std::nullopt, {103}, 101, 3, false}, Move{std::nullopt, {103}, 101, 0, false}}},
      {"only lost keys move nothing", {0, 0, 0}, {99, 250}, {std::nullopt, 0, Op::Move}, false, std::nullopt},
      {"a child at its place under its own parent stays", {0, 1, 1, 0}, {102}, {0, 2, Op::Move}, true, std::nullopt},
      {"the same child at the top level moves", {0, 1, 1, 0}, {102}, {std::nullopt, 2, Op::Move}, true,
       std::pair{Move{100, {102}, 101, 2, false}, Move{std::nullopt, {102}, 101, 2, false}}},
      {"a flat layout knows no old parent", {0, 1, 1, 0}, {102}, {0, 2, Op::Move}, false,
       std::pair{Move{std::nullopt, {102}, 101, 2, false}, Move{100, {102}, 101, 2, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows rows(c.depths);
    const Record r = record_over(rows);
    // The grabbed key is passed through into the move, so it is taken from the expected answer.
    // Where no move is expected, 101 merely fills the place.
    const std::size_t grabbed = c.move ? c.move->first.grabbed : 101;
    const auto got = drops::own_move(r, dragging(c.keys, grabbed), c.spot, c.tree);
    ASSERT_EQ(got.has_value(), c.move.has_value());
    if (!got) continue;
    EXPECT_EQ(got->from, c.move->first);
    EXPECT_EQ(got->to, c.move->second);
  }
}

TEST(KindDrops, OntoAndBetweenRowsTheYieldRuleAndTheEmptyView) {
  // Accepts everything, so a case with no answer is refused by the geometry, the disabled row or
  // the yield rule.
  const auto accept = std::make_shared<const std::function<bool(const Payload&, const DropAt&)>>(
      [](const Payload&, const DropAt&) { return true; });
  // Empty types, used only for their type ids: two kinds share one payload type, and the third
  // stands apart.
  struct Files {};
  struct Links {};
  const dg::DropKind<std::size_t> onto{typeid(Files), true, accept};
  const dg::DropKind<std::size_t> between{typeid(Files), false, accept};
  const dg::DropKind<std::size_t> other{typeid(Links), false, accept};
  // The entire list goes into each call along with the index of the kind in question, because a
  // between kind has to know whether an onto kind takes the same payload type.
  const std::vector<dg::DropKind<std::size_t>> kinds = {onto, between, other};
  // The view starts at 10, 100, so row 1 is drawn from y 120 to 140; its middle half is 125 to
  // 135, which explains the pointers at 122, 130 and 136.
  const drops::View view{{{10, 100}, {210, 300}}, {}, false};
  const drops::View rtl{{{10, 100}, {210, 300}}, {}, true};
  using Into = DropMark::Into;
  using Line = DropMark::Line;
  struct Case {
    const char* name;
    std::size_t rows;
    float width;
    std::size_t kind;
    drops::View view;
    tovrin_behavior::geom::Pos2 p;
    std::optional<DropAt> at;
  };
  // In the right-to-left case the rows are 100 wide in a view of 200, so they lie against the
  // right edge, from 110 to 210. The corner 210, 300 still counts as inside the view, while x 211
  // does not.
  const std::vector<Case> cases = {
      {"onto the row under the pointer", 5, 200, 0, view, {50, 130}, DropAt{Place::Onto, 101, 1, {Into{{{10, 120}, {210, 140}}}}}},
      {"onto: above the view's top", 5, 200, 0, view, {50, 99}, std::nullopt},
      {"onto: a disabled row", 5, 200, 0, view, {50, 150}, std::nullopt},
      {"onto, right to left: the row mirrored", 5, 100, 0, rtl, {190, 130}, DropAt{Place::Onto, 101, 1, {Into{{{110, 120}, {210, 140}}}}}},
      {"between: the middle half is the onto kind's", 5, 200, 1, view, {50, 130}, std::nullopt},
      {"between: the top quarter", 5, 200, 1, view, {50, 122}, DropAt{Place::Between, 101, 1, {Line{{10, 120}, {210, 120}}}}},
      {"between: the bottom quarter", 5, 200, 1, view, {50, 136}, DropAt{Place::Between, 101, 1, {Line{{10, 140}, {210, 140}}}}},
      {"between: another payload type never yields", 5, 200, 2, view, {50, 130}, DropAt{Place::Between, 101, 1, {Line{{10, 140}, {210, 140}}}}},
      {"between: an empty collection takes the whole view", 0, 200, 2, view, {210, 300}, DropAt{Place::Empty, std::nullopt, 0, {Into{{{10, 100}, {210, 300}}}}}},
      {"between: an empty collection, outside its view", 0, 200, 2, view, {211, 200}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows(std::vector<std::size_t>(c.rows, 0));
    // Row 2 covers y 140 to 160, so the pointer at 150 falls on a disabled row and gets no spot.
    rows.disabled = {2};
    const Record r = record_over(rows, c.width);
    EXPECT_EQ(drops::kind_spot(r, std::span<const dg::DropKind<std::size_t>>(kinds), c.kind, c.p, c.view), c.at);
  }
  // A layer drawn at twice the size, shifted: the mark is where the row is drawn.
  const Rows rows(std::vector<std::size_t>(5, 0));
  Record r = record_over(rows);
  // Doubled and then shifted by 5, -10, the row from 10, 120 to 210, 140 is drawn from 25, 230 to
  // 425, 270. The pointer is still given in the layer's own space, as the unchanged 50, 130 shows.
  r.pointer_transform = {true, 2.0F, {5, -10}};
  const auto at = drops::kind_spot(r, std::span<const dg::DropKind<std::size_t>>(kinds), 0, {50, 130}, view);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->mark, (DropMark{Into{{{25, 230}, {425, 270}}}}));
}

TEST(EdgeScroll, SpeedByZoneAndOneCappedStepPerPass) {
  struct Case {
    const char* name;
    float row, view, y;
    double speed;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The zone is one row high, 20 points, and the speed grows towards the edge up to 80 points a
  // second. A pointer at 2 is 18 of 20 points deep, so 0.9 of 80 gives 72; upward is negative. In
  // a view of 20 the zone shrinks to 10, and a pointer at 15 is halfway into it, which gives 40.
  const std::vector<Case> cases = {
      {"2 points into the top zone", 20, 100, 2, -72.0},
      {"2 points into the bottom zone", 20, 100, 98, 72.0},
      {"the middle of the view", 20, 100, 50, 0.0},
      {"above the view: full speed", 20, 100, -40, -80.0},
      {"the zone is at most half the view", 20, 20, 15, 40.0},
      {"a view of no height", 20, 0, 0, 0.0},
      {"a row of no height", 0, 100, 2, 0.0},
      {"a view height that is no number: the row's zone", 20, nan, 2, -72.0},
      {"a pointer that is no number", 20, 100, nan, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(drops::edge_speed(c.row, c.view, c.y), c.speed, 1e-9);
  }

  // Fifty rows make 1000 points of content in a view of 100, so an offset near 300 is far from
  // both ends and no limit cuts a step short.
  const Rows rows(std::vector<std::size_t>(50, 0));
  Record r = record_over(rows);
  r.scroll_y = 300.0;
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context&) {});
  // The offset stays in the record between calls, so each expectation below starts from the one
  // before it: 300, 298.8, 291.6 and 292.8.
  const auto pass = [&](double seconds, const std::function<void(const gui::Context&)>& f) {
    h.advance(seconds);
    h.frame([&](const gui::Context& ctx) { gui::CentralPanel().show(ctx, [&](gui::Ui&) { f(ctx); }); });
  };
  pass(1.0 / 60.0, [&](const gui::Context& ctx) { drops::edge_scroll(r, ctx, 100.0F, 2.0F); });
  EXPECT_NEAR(r.scroll_y, 300.0 - 1.2, 1e-3) << "72 points a second at 60 passes a second";
  pass(5.0, [&](const gui::Context& ctx) { drops::edge_scroll(r, ctx, 100.0F, 2.0F); });
  EXPECT_NEAR(r.scroll_y, 298.8 - 7.2, 1e-3) << "a stalled frame counts as 0.1 s";
  Record second = record_over(rows);
  second.scroll_y = 300.0;
  // Both calls fall in one pass of the same viewport: the first takes the step, and the second
  // finds it used up. The order decides which area moves.
  pass(1.0 / 60.0, [&](const gui::Context& ctx) {
    drops::edge_scroll(r, ctx, 100.0F, 98.0F);
    drops::edge_scroll(second, ctx, 100.0F, 2.0F);
  });
  EXPECT_NEAR(r.scroll_y, 291.6 + 1.2, 1e-3);
  EXPECT_EQ(second.scroll_y, 300.0) << "one area per viewport steps in a pass";
  // The pointer is still in the top zone, so only this flag can be what holds the offset.
  r.scrolls = false;
  pass(1.0 / 60.0, [&](const gui::Context& ctx) { drops::edge_scroll(r, ctx, 100.0F, 2.0F); });
  EXPECT_NEAR(r.scroll_y, 292.8, 1e-3) << "only a collection that scrolls itself";
}

// One row is labelled with its own text and several with their count. Once counted words are set
// they win even for a single row, which then reads "1 row" and not "row 5".
TEST(DragLabel, RowTextCountAndCountedWords) {
  Rows rows(std::vector<std::size_t>(20, 0));
  rows.names[3].clear();
  const Record r = record_over(rows);
  contract::collection::props::CollectionProps p;
  EXPECT_EQ(drops::drag_label(r, p, nullptr, 1, 5), std::optional<std::string>("row 5"));
  EXPECT_EQ(drops::drag_label(r, p, nullptr, 1, 3), std::nullopt) << "a row without text";
  EXPECT_EQ(drops::drag_label(r, p, nullptr, 12, 5), std::optional<std::string>("12"));
  // The number replaces `{n}` in the form that fits the count: 12 takes the plural form and 1 the
  // singular.
  p.drag_words = tovrin_i18n::words::CountedWord{{"", "{n} rows", ""}, "{n} row"};
  EXPECT_EQ(drops::drag_label(r, p, nullptr, 12, 5), std::optional<std::string>("12 rows"));
  EXPECT_EQ(drops::drag_label(r, p, nullptr, 1, 5), std::optional<std::string>("1 row"));
}

}  // namespace
}  // namespace collection_drops_test
