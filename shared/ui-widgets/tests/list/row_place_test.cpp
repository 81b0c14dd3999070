// The row's placement over a table of rows, each placed left to right with exact slots and again
// right to left, where every slot must be the mirror of its left-to-right place.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "list/row_place.hpp"

namespace row_place_test {
namespace {

namespace row = tovrin_ui_widgets::list::row;
namespace pl = row::placement;
using row::ColumnKey;
using row::RowModel;

// Small round numbers, so that each slot below can be worked out by hand. With them a bare row
// needs 4 + 60 + 8 = 72 points.
row::ListRowStyle style() {
  row::ListRowStyle s;
  s.small_icon = 16.0F;
  s.indent = 12.0F;
  s.start_pad = 4.0F;
  s.gap = 4.0F;
  s.end_pad = 8.0F;
  s.least_label = 60.0F;
  s.thumb_small = 20.0F;
  s.thumb_medium = 32.0F;
  s.top_gap_height = 6.0F;
  s.cell_pad = 4.0F;
  return s;
}

// Takes left and right first, then top and bottom, unlike the corner pairs of Rect. The default is
// a row 24 points high.
gui::Rect rect(float l, float r, float t = 0.0F, float b = 24.0F) { return gui::Rect{{l, t}, {r, b}}; }

// The label is a single byte, which the width test below relies on when it counts ten points a
// byte.
row::Trailing text_item(bool optional = false) {
  row::trailing::Button b;
  b.shows = row::Label::text("x");
  b.optional = optional;
  return b;
}

// Natural and least width are the same, so these items cannot shrink: they fit, are skipped if
// optional, or overflow. Entries match the row's trailing items by index.
pl::Widths widths(std::vector<std::pair<float, bool>> natural_optional) {
  pl::Widths w;
  for (auto [n, o] : natural_optional) w.trailing.push_back({n, n, o});
  return w;
}

// One row of the table. build runs twice, on a fresh model for each direction, so it must produce
// the same row each time; check sees the left-to-right result only.
struct Case {
  std::string name;
  std::function<void(RowModel&)> build;
  pl::Widths w{};
  float width = 400.0F;
  std::function<void(const pl::Placed&)> check;
};

// The columns cover 300 points. In a row of 400 that leaves 100 at the end belonging to no column,
// which tells the end of the columns from the end of the row.
decltype(row::RowModel::columns) three_columns() {
  return {{ColumnKey::named("a"), rect(0, 100)}, {ColumnKey::named("b"), rect(100, 200)},
          {ColumnKey::named("c"), rect(200, 300)}};
}

void expect_rect(const gui::Rect& got, const gui::Rect& want) {
  EXPECT_FLOAT_EQ(got.min.x, want.min.x);
  EXPECT_FLOAT_EQ(got.max.x, want.max.x);
  EXPECT_FLOAT_EQ(got.min.y, want.min.y);
  EXPECT_FLOAT_EQ(got.max.y, want.max.y);
}

// Both slots must be present or both absent; the assertion also guards the dereference below. In a
// row of 400, a slot at 4..392 has to come back as 8..396.
void expect_mirror(const std::optional<gui::Rect>& rtl, const std::optional<gui::Rect>& ltr, float w) {
  ASSERT_EQ(rtl.has_value(), ltr.has_value());
  if (ltr) expect_rect(*rtl, pl::mirrored(*ltr, 0.0F, w));
}

// Every slot of the right-to-left placement mirrors the left-to-right one about the row.
void expect_mirrored(const pl::Placed& rtl, const pl::Placed& ltr, float w) {
  // Plain rectangles convert to filled optionals here, so required and optional slots share one
  // helper.
  expect_mirror(rtl.label_area, ltr.label_area, w);
  expect_mirror(rtl.label_slot, ltr.label_slot, w);
  using Slot = std::optional<gui::Rect> pl::Placed::*;
  for (Slot slot : {&pl::Placed::disclosure_slot, &pl::Placed::clip_slot, &pl::Placed::check_slot,
                    &pl::Placed::lead_slot, &pl::Placed::thumb_slot}) {
    expect_mirror(rtl.*slot, ltr.*slot, w);
  }
  // The sizes are asserted before the loop, which indexes both lists with one counter.
  ASSERT_EQ(rtl.trailing_slots.size(), ltr.trailing_slots.size());
  for (std::size_t i = 0; i < ltr.trailing_slots.size(); ++i) {
    EXPECT_EQ(rtl.trailing_slots[i].shown, ltr.trailing_slots[i].shown);
    // The rectangle of a hidden item is not compared, so nothing here depends on what it holds.
    if (ltr.trailing_slots[i].shown) expect_mirror(rtl.trailing_slots[i].rect, ltr.trailing_slots[i].rect, w);
  }
  ASSERT_EQ(rtl.toggle_slots.size(), ltr.toggle_slots.size());
  for (std::size_t i = 0; i < ltr.toggle_slots.size(); ++i) {
    expect_mirror(rtl.toggle_slots[i].second, ltr.toggle_slots[i].second, w);
  }
  ASSERT_EQ(rtl.text_cell_slots.size(), ltr.text_cell_slots.size());
  ASSERT_EQ(rtl.column_lines.size(), ltr.column_lines.size());
  // A line has a position and no width, so it mirrors to w - x: 100 becomes 300 in a row of 400.
  for (std::size_t i = 0; i < ltr.column_lines.size(); ++i) EXPECT_FLOAT_EQ(rtl.column_lines[i], w - ltr.column_lines[i]);
  ASSERT_EQ(rtl.thumb_slots.size(), ltr.thumb_slots.size());
  for (std::size_t i = 0; i < ltr.thumb_slots.size(); ++i) {
    expect_mirror(rtl.thumb_slots[i].rect, ltr.thumb_slots[i].rect, w);
    // Two absent badges count as mirrored; a badge in one direction only fails.
    expect_mirror(rtl.thumb_slots[i].badge, ltr.thumb_slots[i].badge, w);
  }
  // Direction moves the slots but must not change how much room the row asks for.
  EXPECT_FLOAT_EQ(rtl.least_width, ltr.least_width);
  EXPECT_FLOAT_EQ(rtl.natural_width, ltr.natural_width);
}

TEST(RowPlacement, TableOfRowsLeftToRightAndMirrored) {
  const std::vector<Case> cases{
      {"no columns: the label area is the row",
       [](RowModel&) {},
       {},
       400.0F,
       [](const pl::Placed& p) {
         expect_rect(p.label_area, rect(0, 400));
         // The slot is the area less the pads: 0 + 4 and 400 - 8.
         expect_rect(p.label_slot, rect(4, 392));
         EXPECT_TRUE(p.toggle_slots.empty());
         EXPECT_TRUE(p.text_cell_slots.empty());
         EXPECT_TRUE(p.column_lines.empty());
         EXPECT_FALSE(p.lead_slot.has_value());
         // start pad + least label + end pad
         EXPECT_FLOAT_EQ(p.least_width, 72.0F);
       }},
      {"spill columns both ways",
       [](RowModel& r) {
         r.columns = three_columns();
         r.spill_columns = {ColumnKey::named("a"), ColumnKey::named("c")};
       },
       {},
       400.0F,
       [](const pl::Placed& p) {
         // The label sits in b, the one column not listed for spilling, and takes in the empty
         // columns on both sides. It ends at 300 with the last column, not at the row's end.
         expect_rect(p.label_area, rect(0, 300));
         EXPECT_FLOAT_EQ(p.least_width, 100.0F + 72.0F);
       }},
      {"spill columns only forwards with no_back_span",
       [](RowModel& r) {
         r.columns = three_columns();
         r.spill_columns = {ColumnKey::named("a"), ColumnKey::named("c")};
         r.no_back_span = true;
       },
       {},
       400.0F,
       [](const pl::Placed& p) { expect_rect(p.label_area, rect(100, 300)); }},
      {"a toggle column stops the span and draws a column line",
       [](RowModel& r) {
         r.columns = three_columns();
         r.spill_columns = {ColumnKey::named("a"), ColumnKey::named("c")};
         row::ToggleCell t;
         t.column = ColumnKey::named("a");
         r.toggles.push_back(t);
         row::TextCell lost;
         lost.column = ColumnKey::named("nowhere");
         r.text_cells.push_back(lost);
       },
       {},
       400.0F,
       [](const pl::Placed& p) {
         // Column a is listed for spilling too, but the toggle occupies it, so the label cannot
         // reach back over it. The line stands at their common edge, 100.
         expect_rect(p.label_area, rect(100, 300));
         ASSERT_EQ(p.toggle_slots.size(), 1U);
         expect_rect(p.toggle_slots[0].second, rect(0, 100));
         ASSERT_EQ(p.column_lines.size(), 1U);
         EXPECT_FLOAT_EQ(p.column_lines[0], 100.0F);
         // A cell in an unknown column is not placed.
         EXPECT_TRUE(p.text_cell_slots.empty());
       }},
      {"optional trailing items 1 and 3 shown, 2 skipped",
       [](RowModel& r) {
         for (int i = 0; i < 3; ++i) r.trailing.push_back(text_item(true));
       },
       widths({{100.0F, true}, {200.0F, true}, {50.0F, true}}),
       300.0F,
       [](const pl::Placed& p) {
         ASSERT_EQ(p.trailing_slots.size(), 3U);
         EXPECT_TRUE(p.trailing_slots[0].shown);
         EXPECT_FALSE(p.trailing_slots[1].shown);
         EXPECT_TRUE(p.trailing_slots[2].shown);
         // Items are laid from the end inwards, so the first is outermost: 300 - 8 = 292, less 100
         // is 192. After a gap, 188 is left, too little for the 200 of the second, which is passed
         // over without using up any room. The third takes 188 - 50 = 138, and the label ends a
         // gap before it, at 134.
         expect_rect(p.trailing_slots[0].rect, rect(192, 292));
         expect_rect(p.trailing_slots[2].rect, rect(138, 188));
         expect_rect(p.label_slot, rect(4, 134));
       }},
      {"a narrow row overflows past its end",
       [](RowModel& r) {
         r.depth = 1;
         r.trailing.push_back(text_item());
       },
       widths({{50.0F, false}}),
       100.0F,
       [](const pl::Placed& p) {
         // No indentation left, the label exactly its least width, the item pushed out by 26.
         expect_rect(p.label_slot, rect(4, 64));
         // The row needs 4 + 60 + 4 + 50 + 8 = 126 points and has 100, hence the 26. The item is
         // not optional, so it is neither dropped nor laid over the label.
         expect_rect(p.trailing_slots[0].rect, rect(68, 118));
       }},
      {"depth 2 without a disclosure lines up with its siblings' text",
       [](RowModel& r) { r.depth = 2; },
       {},
       400.0F,
       [](const pl::Placed& p) {
         EXPECT_FALSE(p.disclosure_slot.has_value());
         // Start pad, two indents and the icon width give 44, the same start as in the next case,
         // where a disclosure really stands in that place.
         EXPECT_FLOAT_EQ(p.label_slot.min.x, 4.0F + 2.0F * 12.0F + 16.0F);
       }},
      {"depth 2 with a disclosure",
       [](RowModel& r) {
         r.depth = 2;
         // False is still a value: the row has a disclosure and gets a slot for it. Only a row
         // that leaves it unset has none.
         r.disclosure = false;
       },
       {},
       400.0F,
       [](const pl::Placed& p) {
         ASSERT_TRUE(p.disclosure_slot.has_value());
         expect_rect(*p.disclosure_slot, rect(28, 44));
         EXPECT_FLOAT_EQ(p.label_slot.min.x, 44.0F);
       }},
      {"clip mark, check and lead icon after the disclosure; the lead first when asked",
       [](RowModel& r) {
         r.disclosure = true;
         r.clipped = true;
         r.checked = false;
         r.lead_icon = row::IconSpec{};
       },
       {},
       400.0F,
       [](const pl::Placed& p) {
         // Disclosure, clip mark and check follow each other without gaps, 16 points each. The gap
         // of 4 comes only before the lead icon, 52 + 4 = 56, and again before the label, 72 + 4 =
         // 76.
         expect_rect(*p.disclosure_slot, rect(4, 20));
         expect_rect(*p.clip_slot, rect(20, 36));
         expect_rect(*p.check_slot, rect(36, 52));
         expect_rect(*p.lead_slot, rect(56, 72));
         EXPECT_FLOAT_EQ(p.label_slot.min.x, 76.0F);
       }},
      {"thumbnails with a link badge",
       [](RowModel& r) {
         r.thumb_paint = [](row::PaintUi&) {};
         r.thumb_size = row::ThumbSize::Small;
         r.thumb_aspect = 1.5F;
         r.thumbs.resize(2);
         r.thumbs[1].link = row::Label::text("Link {row}");
       },
       {},
       400.0F,
       [](const pl::Placed& p) {
         ASSERT_TRUE(p.thumb_slot.has_value());
         EXPECT_FALSE(p.lead_slot.has_value());
         // Width is height times aspect, 20 * 1.5 = 30, and the thumbnail is centred in the row:
         // (24 - 20) / 2 = 2 points above and below.
         expect_rect(*p.thumb_slot, rect(4, 34, 2, 22));
         ASSERT_EQ(p.thumb_slots.size(), 2U);
         expect_rect(p.thumb_slots[0].rect, rect(38, 68, 2, 22));
         EXPECT_FALSE(p.thumb_slots[0].badge.has_value());
         // The badge starts right where the previous thumbnail ends, at 68, and its own thumbnail
         // follows at 84, both without the usual gap.
         expect_rect(*p.thumb_slots[1].badge, rect(68, 84));
         expect_rect(p.thumb_slots[1].rect, rect(84, 114, 2, 22));
         EXPECT_FLOAT_EQ(p.label_slot.min.x, 118.0F);
       }},
  };
  const row::ListRowStyle s = style();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowModel r;
    c.build(r);
    const pl::Placed ltr = pl::place(r, s, c.w, rect(0, c.width), false);
    // The exact numbers are checked before the mirroring, so a mismatch further down points to the
    // direction and not to the layout itself.
    c.check(ltr);
    // The list hands a right-to-left row its columns mirrored.
    RowModel m;
    c.build(m);
    // The columns go in already mirrored, a from 0..100 to 300..400. Passed as they are, they
    // would keep their left-to-right places and the comparison would fail.
    for (auto& col : m.columns) col.second = pl::mirrored(col.second, 0.0F, c.width);
    expect_mirrored(pl::place(m, s, c.w, rect(0, c.width), true), ltr, c.width);
  }
}

TEST(RowPlacement, TopGapMovesTopsButNeverBelowTheBottom) {
  RowModel r;
  r.top_gap = true;
  // The column's bottom, 4, lies above the end of the 6 point gap. A cell that took its height
  // from the column would end before it starts.
  r.columns = {{ColumnKey::index(0), rect(0, 100, 0, 4)}};
  row::TextCell cell;
  cell.column = ColumnKey::index(0);
  r.text_cells.push_back(cell);
  const pl::Placed p = pl::place(r, style(), {}, rect(0, 400), false);
  // The cell occupies column 0, so the label begins after it: 100 + 4 = 104.
  expect_rect(p.label_slot, rect(104, 392, 6, 24));
  // Cells span the row's height below the gap.
  expect_rect(p.text_cell_slots[0].rect, rect(0, 100, 6, 24));
  // A NaN bottom stands for a row of unbounded height. Holding the top above the bottom must not
  // pass the NaN on, so the top is still the plain gap of 6.
  const pl::Placed unbounded = pl::place(r, style(), {}, rect(0, 400, 0, std::nanf("")), false);
  EXPECT_FLOAT_EQ(unbounded.label_slot.min.y, 6.0F);
}

TEST(RowPlacement, TreeLevelMovesSpillAndToggleColumnsAfterTheIndentation) {
  RowModel r;
  r.list_level = 2;
  r.columns = {{ColumnKey::named("eye"), rect(0, 20)}, {ColumnKey::named("name"), rect(20, 200)}};
  row::ToggleCell eye;
  eye.column = ColumnKey::named("eye");
  r.toggles.push_back(eye);
  const pl::Placed p = pl::place(r, style(), {}, rect(0, 400), false);
  // The toggle column starts 2 indents into the name column; the name column follows it.
  expect_rect(p.toggle_slots[0].second, rect(44, 64));
  expect_rect(p.label_area, rect(64, 200));
  // Column lines come from the columns as given.
  EXPECT_FLOAT_EQ(p.column_lines[0], 20.0F);
}

TEST(RowPlacement, WidthsOfTrailingItemsAndTheLeadSample) {
  RowModel r;
  r.trailing.push_back(text_item());
  r.trailing.push_back(row::trailing::Icon{});
  row::trailing::Field field;
  // Marks the hosted size as known. The default field added below leaves this unset and counts as
  // zero wide.
  field.hosted.measured = true;
  field.hosted.size = {80.0F, 20.0F};
  // Larger than the natural width of 80 on purpose, to show that the least width is cut down to
  // it.
  field.hosted.least = 120.0F;
  r.trailing.push_back(std::move(field));
  r.trailing.push_back(row::trailing::Field{});
  r.lead_text.emplace(row::Label::text("ab"), row::Label::text("abcd"));
  const tovrin_i18n::words::Words words;
  // Ten points a byte.
  auto width = [](const pl::TextRun& run) { return 10.0F * static_cast<float>(run.spans[0].text.view().size()); };
  const pl::Widths w = pl::widths(r, words, width, 16.0F);
  ASSERT_EQ(w.trailing.size(), 4U);
  EXPECT_FLOAT_EQ(w.trailing[0].natural, 10.0F);
  EXPECT_FLOAT_EQ(w.trailing[1].natural, 16.0F);
  EXPECT_FLOAT_EQ(w.trailing[2].natural, 80.0F);
  EXPECT_FLOAT_EQ(w.trailing[2].least, 80.0F);  // never above the natural width
  EXPECT_FLOAT_EQ(w.trailing[3].natural, 0.0F);
  EXPECT_TRUE(w.lead.has_text);
  // The width comes from the sample "abcd", 4 * 10, and not from the shown "ab", which would give
  // 20.
  EXPECT_FLOAT_EQ(w.lead.sample, 40.0F);
}

TEST(RowPlacement, StatusSlotsIconTextAndAction) {
  std::vector<row::StatusCell> cells(1);
  cells[0].status.text = row::Label::text("abcdef");
  cells[0].status.tone = row::Tone::Warn;
  cells[0].status.action = row::Label::text("Fix");
  const tovrin_i18n::words::Words words;
  auto width = [](const pl::TextRun& run) { return 10.0F * static_cast<float>(run.spans[0].text.view().size()); };
  auto action = [](std::size_t) { return 30.0F; };
  // Both callables are named locals that live as long as m, whether it copies them or refers to
  // them.
  const pl::StatusMeasurer m{width, action};
  const pl::StatusSlots ltr = pl::status_slots(cells, 0, rect(100, 200), style(), false, tovrin_ui_contract::runtime::theme::TextRole::Body, words, m);
  // Inner span 104..196 (92): icon 16 + gap, action 30, text what is left (92 - 20 - 34 = 38).
  expect_rect(*ltr.icon, rect(104, 120));
  // The text would like 60 points but gets the 38 that are left: icon and action keep their widths
  // and the text alone gives way.
  expect_rect(ltr.text, rect(124, 162));
  expect_rect(*ltr.action, rect(166, 196));
  const pl::StatusSlots rtl = pl::status_slots(cells, 0, rect(100, 200), style(), true, tovrin_ui_contract::runtime::theme::TextRole::Body, words, m);
  // The mirror is taken about the cell, 100..200, so x becomes 300 - x: the icon's 104..120 turns
  // into 180..196.
  expect_rect(*rtl.icon, rect(180, 196));
  expect_rect(*rtl.action, rect(104, 134));
  // Narrower than nothing: widths stay at zero.
  const pl::StatusSlots none = pl::status_slots(cells, 0, rect(100, 104), style(), false, tovrin_ui_contract::runtime::theme::TextRole::Body, words, m);
  EXPECT_FLOAT_EQ(none.text.width(), 0.0F);
  EXPECT_FLOAT_EQ(none.action->width(), 0.0F);
}

TEST(RowPlacement, AdoptsOnlyItsOwnRowFacts) {
  RowModel r;
  // Set on the row itself, and different from the default in the facts, so that an overwrite would
  // show.
  r.pressed = row::RowPressed{row::RowPressed::Own{true}};
  row::RowFacts facts;
  facts.owner = gui::Id::make("row");
  facts.spill_columns = {ColumnKey::index(2)};
  facts.pressed = row::RowPressed{};
  facts.reveal = true;
  // The owner does not match, so nothing at all is taken over. The second call passes the same
  // facts under the right id, so the id alone decides.
  pl::adopt_facts(r, &facts, gui::Id::make("other"));
  EXPECT_TRUE(r.spill_columns.empty());
  EXPECT_FALSE(r.reveal);
  pl::adopt_facts(r, &facts, gui::Id::make("row"));
  EXPECT_EQ(r.spill_columns, facts.spill_columns);
  EXPECT_TRUE(r.reveal);
  // The row's own pressed part stays.
  EXPECT_EQ(r.pressed, (row::RowPressed{row::RowPressed::Own{true}}));
}

}  // namespace
}  // namespace row_place_test
