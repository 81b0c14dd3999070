/*
 * Draws a row of choice cells and checks their placement, outlines, colours, counts and reaction
 * to clicks. The fixture draws one frame at a time and gathers what it showed: names, bounds and
 * selection from the accessibility nodes, and the painted shapes in order. The chosen value lives
 * in each test and is changed by the widget through a reference. Tests that need the pointer draw
 * a first frame to learn where the cells are, queue a hover or click there, and draw again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <gui/access_tree.hpp>

#include "look_harness.hpp"
#include "widgets/caps.hpp"
#include "widgets/choice.hpp"

namespace choice_test {

namespace {

namespace widgets = palevo_launcher_ui::widgets;
using palevo_launcher_ui::theme::Palette;
using widgets::ChoiceCell;
using widgets::ChoiceCount;

enum class Mode : std::uint8_t { System, Dark, Light };

// The order matters: tests compare cells by index with these entries, and expect them to read in
// this order from left to right.
const std::vector<ChoiceCell<Mode>> MODES = {
    {Mode::System, "Match system", "Follows the desktop"},
    {Mode::Dark, "Dark", "Dark"},
    {Mode::Light, "Light", "Light"},
};

struct Cell {
  std::string name;
  gui::Rect rect;
  bool selected;
};

// What a frame showed: the cells in placement order (from the accessibility tree) and the shapes.
struct Seen {
  std::vector<Cell> cells;
  std::vector<gui::Shape> shapes;
  bool changed = false;

  // Returns a reference into this object, so keep the Seen alive. An unknown name fails the test
  // but still yields the first cell, so cells must not be empty.
  const Cell& cell(std::string_view name) const {
    for (const auto& c : cells) {
      if (c.name == name) return c;
    }
    ADD_FAILURE() << "no cell " << name;
    return cells.front();
  }
  // Copies out the shapes of one kind and keeps their paint order, which lets tests check them by
  // index.
  template <class S>
  std::vector<S> all() const {
    std::vector<S> out;
    for (const auto& s : shapes) {
      if (const auto* v = std::get_if<S>(&s.v)) out.push_back(*v);
    }
    return out;
  }
};

class Choice : public ::testing::Test {
 protected:
  // frame() takes its cells from the accessibility update and does not check that there is one, so
  // this has to come before any frame.
  Choice() { gui::access::set_enabled(f.ctx, true); }

  // The choice in a row from (0, 0), left to right or right to left.
  Seen frame(const std::vector<ChoiceCell<Mode>>& cells, Mode& current, float gap, bool right_to_left = false) {
    // Set inside the drawing callback and read after it, because f.frame() returns the frame's
    // output and not the widget's result.
    bool changed = false;
    auto out = f.frame([&](gui::Ui& ui) {
      const auto row = right_to_left ? gui::Layout::right_to_left(gui::Align::Min) : gui::Layout::left_to_right(gui::Align::Min);
      ui.with_layout(row, [&](gui::Ui& inner) {
        inner.spacing_mut().item_spacing = {50, 50};  // the choice sets its own
        changed = widgets::cells_apart(inner, cells, current, gap);
      });
    });
    Seen seen;
    seen.changed = changed;
    seen.shapes = look_harness::Frames::page_shapes(out);
    for (const auto& [id, node] : out.platform_output.accessibility_update->nodes) {
      if (node.role == gui::access::Role::Button) seen.cells.push_back({*node.label, *node.bounds, node.selected.value_or(false)});
    }
    return seen;
  }

  // Measures in a frame of its own that holds no choice. The font, size and spacing given to
  // caps() must match those the cells draw with, or the width checks in the tests fail.
  float label_width(std::string_view label) {
    float w = 0;
    f.frame([&](gui::Ui& ui) { w = widgets::caps(ui.ctx(), label, "mono", Palette::LIGHT.ink, 11, 1.65F)->rect.width(); });
    return w;
  }

  look_harness::Frames f;
};

TEST_F(Choice, TouchingCellsShareOneOutlineWithSeparators) {
  Mode current = Mode::Dark;
  const auto seen = frame(MODES, current, 0);
  ASSERT_EQ(seen.cells.size(), 3U);
  float x = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    // The text plus 12 points of room on either side.
    const float w = label_width(MODES[i].label) + 24;
    EXPECT_EQ(seen.cells[i].name, MODES[i].label);
    EXPECT_EQ(seen.cells[i].rect, (gui::Rect{{x, 0}, {x + w, 34}})) << i;
    // Each cell starts where the one before it ended; after the loop x is the full width, which
    // the shared outline must span.
    x += w;
  }
  const gui::Stroke line{1, Palette::LIGHT.line};
  const auto outlines = seen.all<gui::shape::Rect>();
  ASSERT_EQ(outlines.size(), 2U);  // the selected cell's fill, then the one outline
  EXPECT_EQ(outlines[1].rect, (gui::Rect{{0, 0}, {x, 34}}));
  EXPECT_EQ(outlines[1].stroke, line);
  // No fill: the outline is painted after the selected cell's fill and would otherwise cover it.
  EXPECT_EQ(outlines[1].fill, gui::Color32{});
  EXPECT_EQ(outlines[1].stroke_kind, gui::StrokeKind::Inside);
  const auto separators = seen.all<gui::shape::LineSegment>();
  ASSERT_EQ(separators.size(), 2U);
  for (std::size_t i = 0; i < 2; ++i) {
    // Only the second and third cells have a separator, at their left edge, so three cells give
    // two lines.
    const float edge = seen.cells[i + 1].rect.min.x;
    EXPECT_EQ(separators[i], (gui::shape::LineSegment{{edge, 0}, {edge, 34}, line}));
  }
}

TEST_F(Choice, CellsApartHaveAnOutlineEach) {
  Mode current = Mode::Dark;
  const auto seen = frame(MODES, current, 6);
  ASSERT_EQ(seen.cells.size(), 3U);
  EXPECT_EQ(seen.cells[1].rect.min.x, seen.cells[0].rect.max.x + 6);
  EXPECT_EQ(seen.cells[2].rect.min.x, seen.cells[1].rect.max.x + 6);
  std::vector<gui::Rect> outlined;
  for (const auto& r : seen.all<gui::shape::Rect>()) {
    // The selected cell's fill is a rectangle too, but without a stroke; skipping it leaves just
    // the outlines.
    if (!r.stroke.is_empty()) outlined.push_back(r.rect);
  }
  EXPECT_EQ(outlined, (std::vector<gui::Rect>{seen.cells[0].rect, seen.cells[1].rect, seen.cells[2].rect}));
  EXPECT_TRUE(seen.all<gui::shape::LineSegment>().empty());
}

TEST_F(Choice, SelectedHoveredAndIdleColours) {
  Mode current = Mode::Dark;
  const auto first = frame(MODES, current, 0);
  for (const std::string over : {"Match system", "Dark"}) {
    f.hover(first.cell(over).rect.center());
    // The first frame with the pointer in its new place is dropped, and the colours are read from
    // the second.
    frame(MODES, current, 0);
    const auto seen = frame(MODES, current, 0);
    // Per cell: its fill when it has one, then its label painted in the state's colour.
    std::vector<std::pair<gui::Color32, gui::Color32>> looks;  // fill, text
    gui::Color32 fill{};
    for (const auto& s : seen.shapes) {
      // Rectangles with a stroke are outlines and say nothing about a cell's state.
      if (const auto* r = std::get_if<gui::shape::Rect>(&s.v); r && r->stroke.is_empty()) fill = r->fill;
      if (const auto* t = std::get_if<gui::shape::Text>(&s.v)) {
        // Relies on a cell's fill being painted before its own label and after the previous one.
        // Clearing fill afterwards makes an idle cell pair with the empty colour: with the pointer
        // on "Match system", the pairs are well, solid and empty. The override colour is set on
        // labels but not on counts, and MODES has no counts.
        looks.emplace_back(fill, *t->override_text_color);
        fill = {};
      }
    }
    const Palette& p = Palette::LIGHT;
    const std::pair<gui::Color32, gui::Color32> idle{{}, p.ink_muted};
    const std::pair<gui::Color32, gui::Color32> hovered{p.well, p.ink_strong};
    const std::pair<gui::Color32, gui::Color32> selected{p.solid, p.on_solid};
    // The selected cell stays solid under the pointer.
    const auto expected = over == "Dark" ? std::vector{idle, selected, idle} : std::vector{hovered, selected, idle};
    EXPECT_EQ(looks, expected) << over;
    EXPECT_TRUE(seen.cell("Dark").selected);
    EXPECT_FALSE(seen.cell("Light").selected);
  }
}

TEST_F(Choice, AClickChangesTheValueOnce) {
  Mode current = Mode::Dark;
  const auto first = frame(MODES, current, 0);
  f.click(first.cell("Light").rect.center());
  // The frame that handles the click reports the change; the next one, with no new input, must not
  // report it again.
  EXPECT_TRUE(frame(MODES, current, 0).changed);
  EXPECT_EQ(current, Mode::Light);
  EXPECT_FALSE(frame(MODES, current, 0).changed);
  // The selected cell again: nothing changes.
  f.click(first.cell("Light").rect.center());
  EXPECT_FALSE(frame(MODES, current, 0).changed);
  EXPECT_EQ(current, Mode::Light);
  // An empty choice draws nothing.
  const auto empty = frame({}, current, 0);
  EXPECT_FALSE(empty.changed);
  EXPECT_TRUE(empty.shapes.empty());
}

TEST_F(Choice, RightToLeftStillReadsLeftToRight) {
  Mode current = Mode::System;
  const auto seen = frame(MODES, current, 0, true);
  ASSERT_EQ(seen.cells.size(), 3U);
  // Placed from the right: the last given cell first.
  EXPECT_EQ(seen.cells[0].name, "Light");
  // Touching cells share an edge, so a strict comparison needs the 1 point of slack.
  EXPECT_LT(seen.cell("Match system").rect.max.x, seen.cell("Dark").rect.min.x + 1);
  EXPECT_LT(seen.cell("Dark").rect.max.x, seen.cell("Light").rect.min.x + 1);
  // Separators at the right edges of the cells placed after the first.
  const auto separators = seen.all<gui::shape::LineSegment>();
  ASSERT_EQ(separators.size(), 2U);
  // Dark is placed second and "Match system" third, so their separators are painted in that order.
  EXPECT_EQ(separators[0].from.x, seen.cell("Dark").rect.max.x);
  EXPECT_EQ(separators[1].from.x, seen.cell("Match system").rect.max.x);
}

TEST_F(Choice, CountsFollowTheLabelInTheirColour) {
  // Given to all three counts, so the expected colours show where it is used and where the
  // selected state or a zero replaces it.
  const gui::Color32 own{0x0a, 0x75, 0x63, 0xff};
  const std::vector<ChoiceCell<Mode>> cells = {
      {Mode::System, "All", "", ChoiceCount{12, own}},
      {Mode::Dark, "Updates", "", ChoiceCount{3, own}},
      {Mode::Light, "Hidden", "", ChoiceCount{0, own}},
  };
  Mode current = Mode::System;
  const auto seen = frame(cells, current, 0);
  ASSERT_EQ(seen.cells.size(), 3U);
  EXPECT_EQ(seen.cells[0].name, "All 12");
  EXPECT_EQ(seen.cells[2].name, "Hidden 0");
  std::vector<std::pair<std::string, gui::Color32>> counts;
  std::vector<gui::Pos2> count_at;
  const auto texts = seen.all<gui::shape::Text>();
  for (const auto& t : texts) {
    // Labels carry an override colour and counts do not, which tells them apart here; a count's
    // colour is read from its laid-out vertices instead.
    if (!t.override_text_color) {
      counts.emplace_back(t.galley->text, t.galley->rows[0].visuals.vertices.front().color);
      count_at.push_back(t.pos);
    }
  }
  // Selected: on_solid × 0.6; a number other than 0: its own colour; 0: faint.
  const std::vector<std::pair<std::string, gui::Color32>> expected = {
      {"12", {0x91, 0x91, 0x8f, 0x99}}, {"3", own}, {"0", Palette::LIGHT.ink_faint}};
  // The selected count's alpha, 0x99, is 153 = 0.6 × 255.
  EXPECT_EQ(counts, expected);
  // Label, 8 points, number, 12 points of room either side.
  const float label = label_width("Updates");
  // The number is measured as if it were a label, so this also holds counts to the same font and
  // spacing.
  const float number = label_width("3");
  EXPECT_EQ(seen.cells[1].rect.width(), label + 24 + number + 8);
  EXPECT_EQ(count_at[1].x, seen.cells[1].rect.min.x + 12 + label + 8);
}

}  // namespace

}  // namespace choice_test
