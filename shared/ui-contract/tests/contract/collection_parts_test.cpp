// Where a collection's hit regions lie: header cells with grips and remove buttons and the room
// past them (left to right and right to left), the band on the edge between rows, the scroll
// thumb and the wheel step.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_behavior/item_layout.hpp>

#include "tovrin_ui_contract/contract/items/parts.hpp"

namespace collection_parts_test {
namespace {

namespace parts = tovrin_ui_contract::contract::items::parts;
namespace il = tovrin_behavior::item_layout;
using tovrin_ui_contract::contract::collection::props::WheelStep;

std::string text(const gui::Rect& r) {
  return std::to_string(static_cast<int>(r.min.x)) + ".." + std::to_string(static_cast<int>(r.max.x));
}
std::string text(const std::optional<gui::Rect>& r) { return r ? text(*r) : "none"; }

// A band 300 wide at x 100, 20 tall; grips 6 wide; columns of 80 (grip, remove), 60 (grip), 50 (remove).
const gui::Rect BAND{{100.0F, 10.0F}, {400.0F, 30.0F}};
const std::vector<parts::ColumnFacts> COLUMNS{{80.0F, true, true}, {60.0F, true, false}, {50.0F, false, true}};

TEST(CollectionParts, HeaderCellsGripsRemoveButtonsAndRoom) {
  struct Case {
    const char* what;
    bool rtl;
    double scroll;
    std::vector<parts::ColumnFacts> columns;
    std::vector<std::string> cells, grips, removes;
    std::string room;
  };
  const std::vector<Case> cases{
      {"left to right", false, 0.0, COLUMNS, {"100..180", "180..240", "240..290"},
       {"174..180", "234..240", "none"}, {"154..174", "none", "264..284"}, "290..400"},
      // The first column sits at the right; its grip at its left edge, the remove button just past it.
      {"right to left", true, 0.0, COLUMNS, {"320..400", "260..320", "210..260"},
       {"320..326", "260..266", "none"}, {"326..346", "none", "216..236"}, "100..210"},
      // Columns wider than the band leave no room, and scroll with the view.
      {"wide, scrolled to the end", false, 60.0, {{200.0F, false, false}, {160.0F, false, false}},
       {"40..240", "240..400"}, {"none", "none"}, {"none", "none"}, "none"},
      {"negative width counts as nothing", false, 0.0, {{-5.0F, true, false}}, {"100..100"}, {"none"}, {"none"},
       "100..400"},
  };
  for (const Case& c : cases) {
    const parts::HeaderPlace place = parts::lay_out_header(BAND, c.columns, 6.0F, c.scroll, c.rtl);
    std::vector<std::string> cells, grips, removes;
    for (const auto& cell : place.cells) {
      cells.push_back(text(cell.cell));
      grips.push_back(text(cell.grip));
      removes.push_back(text(cell.remove));
      EXPECT_EQ(cell.cell.min.y, BAND.min.y);
      EXPECT_EQ(cell.cell.max.y, BAND.max.y);
    }
    EXPECT_EQ(cells, c.cells) << c.what;
    EXPECT_EQ(grips, c.grips) << c.what;
    EXPECT_EQ(removes, c.removes) << c.what;
    EXPECT_EQ(text(place.room), c.room) << c.what;
  }
}

// Ten rows of 20 points in a body at y 50.
il::SpanLayout rows(std::size_t n) {
  return il::SpanLayout::sized(n, [](std::size_t) { return il::Sized{il::Sized::Fixed{20.0F}}; }, 200.0F, 20.0F);
}

TEST(CollectionParts, TheEdgeBandReachesFourPointsAndNeverTheEnds) {
  const il::SpanLayout layout = rows(10);
  const gui::Rect body{{0.0F, 50.0F}, {200.0F, 150.0F}};
  struct Case {
    float y;
    double scroll;
    std::optional<std::pair<std::size_t, std::size_t>> edge;
  };
  const std::vector<Case> cases{
      {94.0F, 0.0, std::pair<std::size_t, std::size_t>{1, 2}},   // 4.0 below row 2's top
      {94.5F, 0.0, std::nullopt},                                  // 4.5 below
      {86.0F, 0.0, std::pair<std::size_t, std::size_t>{1, 2}},   // 4.0 above row 1's bottom
      {52.0F, 0.0, std::nullopt},                                  // the top of the first row
      {50.0F + 20.0F * 5.0F - 1.0F, 100.0, std::nullopt},          // the bottom of the last row, scrolled to it
      {83.0F, 30.0, std::pair<std::size_t, std::size_t>{2, 3}},  // scrolled: row 3 starts at y 80
      {40.0F, 0.0, std::nullopt},                                  // above the body
  };
  for (const Case& c : cases) {
    const auto spot = parts::edge_at(layout, 10, body, {100.0F, c.y}, 0.0, c.scroll, false);
    ASSERT_EQ(spot.has_value(), c.edge.has_value()) << c.y;
    if (!spot) continue;
    EXPECT_EQ((std::pair{spot->above, spot->below}), *c.edge) << c.y;
    EXPECT_EQ(spot->band.height(), 8.0F);
    EXPECT_EQ(spot->band.width(), 200.0F);
  }
}

TEST(CollectionParts, TheThumbKeepsItsLeastLengthAndReachesTheEnd) {
  const gui::Rect body{{0.0F, 0.0F}, {200.0F, 100.0F}};
  struct Case {
    float content;
    double scroll;
    float top, length;
  };
  // Content 1000 in a 100-point body with a 10-point medium handle: the thumb is 20 long, not 10.
  const std::vector<Case> cases{{1000.0F, 0.0, 0.0F, 20.0F},
                                {1000.0F, 900.0, 80.0F, 20.0F},
                                {1000.0F, 5000.0, 80.0F, 20.0F},  // clamped to the last offset
                                {200.0F, 50.0, 25.0F, 50.0F},
                                {50.0F, 0.0, 0.0F, 100.0F}};
  for (const Case& c : cases) {
    const parts::ScrollPlace bar = parts::scroll_place(body, 8.0F, c.content, c.scroll, 10.0F, false);
    EXPECT_FLOAT_EQ(bar.thumb.min.y, c.top) << c.content << " " << c.scroll;
    EXPECT_FLOAT_EQ(bar.thumb.height(), c.length) << c.content << " " << c.scroll;
    EXPECT_EQ(text(bar.track), "192..200");
  }
  EXPECT_EQ(parts::scroll_place(body, 8.0F, 1000.0F, 0.0, 10.0F, true).track.min.x, 0.0F) << "the left side";
  EXPECT_DOUBLE_EQ(parts::scroll_place(body, 8.0F, 1000.0F, 5000.0, 10.0F, false).offset, 900.0);
}

TEST(CollectionParts, WheelSteps) {
  EXPECT_EQ(parts::wheel_step_of(std::nullopt, 20.0F), (std::pair<std::uint32_t, float>{0, 40.0F}));
  EXPECT_EQ(parts::wheel_step_of(WheelStep{WheelStep::Kind::Lines, 3.0F}, 20.0F), (std::pair<std::uint32_t, float>{0, 60.0F}));
  EXPECT_EQ(parts::wheel_step_of(WheelStep{WheelStep::Kind::Points, 25.0F}, 20.0F), (std::pair<std::uint32_t, float>{1, 25.0F}));
}

}  // namespace
}  // namespace collection_parts_test
