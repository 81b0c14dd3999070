// Column widths shared across bodies: group frames, barriers, pass-through spans, closing into kept
// widths, and reports taken back when a measure is dropped, in headless frames.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/layout/column_group.hpp"
#include "layout/column_tables.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::layout::column_group {
namespace column_group_test {
namespace {

namespace lm = runtime::layout_memory;
using runtime::measure::measuring;
const gui::Id FORM = gui::Id::make("form");
// The group's id and the pass-through id used further down are both derived from FORM but differ,
// so a report addressed to one is not taken by the other.
const gui::Id G = group_id(FORM);
const ColumnKey LABELS = ColumnKey::named("labels");
const ColumnKey VALUES = ColumnKey::named("values");

// Only the tests that enter frames through ColumnGroup::framed need a Ui; the others reach the
// group through the context alone.
gui::Ui page(const gui::Context& ctx) {
  gui::UiBuilder b;
  b.kind(gui::UiKind::CentralPanel);
  return gui::Ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("columns page")}, gui::Id::make("columns page"), b);
}

// The harness lives only for this call, so one test's state cannot reach the next. A test that
// needs two frames over the same context has to hold its own harness, as the first test does.
template <class F>
void in_frame(F&& f) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) { f(ctx); });
}

// Two frames are needed because a row cannot see widths reported after it. The first frame learns
// the widest label, and the second starts from it.
TEST(ColumnGroups, ThreeFormRowsShareTheWidestLabelWidth) {
  tovrin_ui_testing::Harness h;
  std::vector<float> reads;
  Scoped kept;
  const auto rows = [&](const gui::Context& ctx, std::optional<Widths> from) {
    // Clearing here lets each frame's reads be compared on their own, though the vector outlives
    // both frames.
    reads.clear();
    auto group = ColumnGroup::open_scope(ctx, G, std::move(from));
    // A read also reports: the row's own width goes in and the widest so far comes out. In the
    // first frame 80 gives 80, 120 gives 120, and 100 gives 120.
    for (const float own : {80.0F, 120.0F, 100.0F}) reads.push_back(*ambient_width(ctx, LABELS, own));
    return ColumnGroup::close_scope(std::move(group));
  };
  h.frame([&](const gui::Context& ctx) { measuring(ctx, [&] { kept = rows(ctx, std::nullopt); }); });
  EXPECT_EQ(reads, (std::vector<float>{80, 120, 120}));
  EXPECT_EQ(kept.widths.at(LABELS), 120.0F);
  // Opening with the 120 kept at the first close gives even the first row 120, although its own
  // label is only 80 wide.
  h.frame([&](const gui::Context& ctx) { measuring(ctx, [&] { rows(ctx, kept.widths); }); });
  EXPECT_EQ(reads, (std::vector<float>{120, 120, 120}));
}

TEST(ColumnGroups, AKeptMeasureRaisesTheSharedWidth) {
  in_frame([](const gui::Context& ctx) {
    measuring(ctx, [&] {
      // The measure is emitted under the group's id combined with the column key, the same key a
      // closing group emits under, so the group can find it. Its 150 then beats the 80 asked for
      // below.
      lm::emit(ctx, runtime::memory::sub(G, VALUES), lm::Measured{{150, 0}, {0, 0}, 0});
      auto group = ColumnGroup::open_scope(ctx, G, std::nullopt);
      EXPECT_EQ(shared_width(ctx, G, VALUES, 80), 150.0F);
      EXPECT_EQ(ColumnGroup::close_scope(std::move(group)).widths.at(VALUES), 150.0F);
    });
  });
}

TEST(ColumnGroups, BarriersStopReportsAndQueries) {
  in_frame([](const gui::Context& ctx) {
    auto ui = page(ctx);
    // The answer is empty rather than the caller's own 30, so a caller can tell that no width is
    // shared.
    EXPECT_EQ(ambient_width(ctx, VALUES, 30), std::nullopt);  // outside every group
    auto group = ColumnGroup::open_scope(ctx, G, std::nullopt);
    // A label barrier stops the named label and glyph columns only. Value columns and numbered
    // columns still reach the group outside and get their own widths back as the widest so far.
    ColumnGroup::framed(ui, LabelBarrier{}, [&] {
      EXPECT_EQ(ambient_width(ctx, LABELS, 30), std::nullopt);
      EXPECT_EQ(ambient_width(ctx, ColumnKey::named("glyphs"), 30), std::nullopt);
      EXPECT_EQ(ambient_width(ctx, VALUES, 30), 30.0F);
      EXPECT_EQ(ambient_width(ctx, ColumnKey::index(2), 40), 40.0F);
    });
    // The full barrier also stops the value column that the label barrier let through, and it
    // hides the room.
    ColumnGroup::framed(ui, Barrier{}, [&] {
      EXPECT_EQ(ambient_width(ctx, VALUES, 30), std::nullopt);
      EXPECT_EQ(ambient_room(ctx), std::nullopt);
    });
    // Outside a measuring block nothing is resolved or emitted.
    const Scoped closed = ColumnGroup::close_scope(std::move(group));
    // The 30 and 40 that got past the label barrier above leave no widths here, because resolving
    // at close needs a measuring block.
    EXPECT_TRUE(closed.widths.empty());
    EXPECT_FALSE(closed.widest);
    EXPECT_FALSE(lm::measured(ctx, runtime::memory::sub(G, VALUES)));
  });
}

TEST(ColumnGroups, PassThroughFramesCarrySpansBeyondThemselves) {
  in_frame([](const gui::Context& ctx) {
    auto ui = page(ctx);
    const gui::Id through = through_id(FORM);
    EXPECT_FALSE(open_through(ctx, through, false, 50));  // no group to reach
    measuring(ctx, [&] {
      auto group = ColumnGroup::open_scope(ctx, G, std::nullopt);
      // The offered width is what ambient_room answers until a nearer frame gives its own room, as
      // the pass-through does below with 50.
      ColumnGroup::offer(ctx, G, 300);
      EXPECT_EQ(ambient_room(ctx), 300.0F);
      report(ctx, G, Report::one(LABELS, 40));
      ASSERT_TRUE(open_through(ctx, through, true, 50));
      EXPECT_EQ(ambient_room(ctx), 50.0F);
      // The pair names both the group that holds the column and the pass-through frame standing in
      // front of it, so the caller can address either one.
      EXPECT_EQ(report_beyond(ctx, Keys{LABELS}), (std::pair{G, through}));
      // Had this 90 been taken by the group, the labels column would read 90 instead of 40 when
      // the span is closed below.
      EXPECT_EQ(report(ctx, through, Report::one(LABELS, 90)), std::nullopt);  // one key: not taken here
      EXPECT_EQ(report(ctx, through, Report::span({LABELS, VALUES}, 30)), 30.0F);
      // Closing the pass-through hands its spans back instead of resolving them. Each comes with
      // the sum of the group's current widths for its columns, and a column without a width adds
      // nothing.
      const auto reached = close_through(ctx);
      ASSERT_TRUE(reached);
      ASSERT_EQ(reached->size(), 1U);
      EXPECT_EQ(reached->front().columns, 40.0F);  // labels 40 + values none
      EXPECT_EQ(reached->front().width, 30.0F);
      ColumnGroup::close_scope(std::move(group));
    });
    // A frame with the group's own id that is a pass-through takes no one-key report.
    ColumnGroup::framed(ui, ThroughFrame{G, {}, 0, false}, [&] {
      EXPECT_EQ(add(ctx, G, Report::one(LABELS, 10)), std::nullopt);
    });
  });
}

TEST(ColumnGroups, CloseResolvesWidestSpanAndGrownCopy) {
  in_frame([](const gui::Context& ctx) {
    measuring(ctx, [&] {
      auto group = ColumnGroup::open_scope(ctx, G, std::nullopt);
      EXPECT_EQ(ambient_width(ctx, VALUES, 60), 60.0F);  // least read: 60
      // This report raises the column after a reader was already given 60, and that difference is
      // what produces the grown copy at close.
      EXPECT_EQ(add(ctx, G, Report::one(VALUES, 90)), 90.0F);
      EXPECT_EQ(add(ctx, G, Report::one(VALUES, std::nanf(""))), 90.0F);  // NaN never replaces
      // A NaN report on a column without a width yields 0, so NaN never enters the shared widths.
      EXPECT_EQ(add(ctx, G, Report::one(LABELS, std::nanf(""))), 0.0F);
      add(ctx, G, Report::span({VALUES}, 10));
      add(ctx, G, Report::span({}, 25));
      // No width was ever reported for this column, so its span is left out at close; counted, its
      // 500 would have been the widest.
      add(ctx, G, Report::span({ColumnKey::named("missing")}, 500));
      const Scoped s = ColumnGroup::close_scope(std::move(group));
      // A span's own width is added to the widths of its columns: 90 + 10 = 100 for the values
      // span, against 0 + 25 for the span without columns.
      EXPECT_EQ(s.widest, 100.0F);
      // A grown copy exists because the final 90 is wider than the least width handed to a reader,
      // 60. That reader was laid out too narrow.
      ASSERT_TRUE(s.grown);
      EXPECT_EQ(s.grown->at(VALUES), 90.0F);
      // Closing inside a measuring block also emits each resolved width as a measure, which a
      // later group can pick up as in the kept-measure test.
      EXPECT_EQ(lm::measured(ctx, runtime::memory::sub(G, VALUES))->pair_a.x, 90.0F);
    });
  });
}

TEST(ColumnGroups, AGroupOnHandedBackTablesHoldsOnlyItsOwnReportsAndACopyOfItsKeptWidths) {
  in_frame([](const gui::Context& ctx) {
    measuring(ctx, [&] {
      // A first group fills its width and least tables, which go back for the next group.
      auto first = ColumnGroup::open_scope(ctx, G, std::nullopt);
      (void)ambient_width(ctx, VALUES, 40);
      // Raising the column past the 40 already read makes the first group grown, so its table of
      // least widths holds an entry that must not leak into the next group.
      add(ctx, G, Report::one(VALUES, 200));
      add(ctx, G, Report::one(LABELS, 70));
      Scoped done = ColumnGroup::close_scope(std::move(first));
      ASSERT_TRUE(done.grown);
      give_back(ctx, std::move(done.widths));

      // The next group starts from kept widths copied into a spare table, as a settling body's does.
      Widths seed = spare_table(ctx);
      EXPECT_TRUE(seed.empty()) << "a table comes back emptied";
      seed.insert_or_assign(VALUES, 80.0F);
      const gui::Id other = group_id(gui::Id::make("other form"));
      auto next = ColumnGroup::open_scope(ctx, other, std::move(seed));
      // The outer optional says the group is open, and the empty inner one says the column has no
      // width yet. The first group's 70 would show here if its table had not been emptied.
      EXPECT_EQ(current_width(ctx, other, LABELS), std::make_optional(std::optional<float>{}));
      EXPECT_EQ(ambient_width(ctx, VALUES, 50), 80.0F);
      const Scoped s = ColumnGroup::close_scope(std::move(next));
      EXPECT_EQ(s.widths, (Widths{{VALUES, 80.0F}}));
      EXPECT_FALSE(s.grown) << "the first group's least width of 40 is not this group's";
    });
  });
}

TEST(ColumnGroups, ADroppedMeasureTakesItsReportsBack) {
  in_frame([](const gui::Context& ctx) {
    measuring(ctx, [&] {
      auto group = ColumnGroup::open_scope(ctx, G, std::nullopt);
      report(ctx, G, Report::one(VALUES, 50));
      // The dropped round has to come first: it must leave the 50 reported above in place, while
      // the kept round changes both columns for good.
      for (const bool keep : {false, true}) {
        // The draft runs its body first and then asks the second callable whether to keep the
        // result. On false, the reports made inside are undone.
        lm::draft(
            ctx,
            [&] {
              report(ctx, G, Report::one(VALUES, 200));
              report(ctx, G, Report::one(LABELS, 70));
            },
            [&] { return keep; });
        EXPECT_EQ(current_width(ctx, G, VALUES), std::optional<std::optional<float>>(keep ? 200.0F : 50.0F));
        // Dropping removes the labels column altogether rather than setting it to 0, hence the
        // empty inner optional.
        EXPECT_EQ(current_width(ctx, G, LABELS),
                  keep ? std::optional<std::optional<float>>(70.0F) : std::make_optional(std::optional<float>{}));
      }
      ColumnGroup::close_scope(std::move(group));
    });
  });
}

TEST(ColumnGroups, GridCellsReachTheirColumnsLabelGroupPastTheBarrier) {
  in_frame([](const gui::Context& ctx) {
    measuring(ctx, [&] {
      std::vector<std::optional<Widths>> kept(2);
      // Only the first column starts with a kept width; the second has to build its width from its
      // cell alone.
      kept[0] = Widths{{LABELS, 20.0F}};
      const auto scoped = ColumnGroup::grid(ctx, FORM, kept, 2, [&] {
        EXPECT_EQ(ambient_width(ctx, LABELS, 99), std::nullopt);  // the barrier
        // Column 1 is entered before column 0 on purpose: a cell picks its group by index, not by
        // the order in which cells are shown.
        ColumnGroup::cell(ctx, FORM, 1, false, [&] { EXPECT_EQ(ambient_width(ctx, LABELS, 70), 70.0F); });
        ColumnGroup::cell(ctx, FORM, 0, false, [&] { EXPECT_EQ(ambient_width(ctx, LABELS, 10), 20.0F); });
      });
      ASSERT_EQ(scoped.size(), 2U);
      EXPECT_EQ(scoped[0].widths.at(LABELS), 20.0F);
      EXPECT_EQ(scoped[1].widths.at(LABELS), 70.0F);
    });
  });
}

TEST(ColumnGroups, AShownGridsColumnTablesComeBackEmptiedAndKeptWidthsAreCopiedIntoThem) {
  in_frame([](const gui::Context& ctx) {
    // A shown grid fills its columns' tables from its cells' reports; they go back for the next groups.
    std::vector<std::optional<Widths>> none(1);
    (void)ColumnGroup::grid(ctx, FORM, none, 1, [&] {
      ColumnGroup::cell(ctx, FORM, 0, false, [&] { EXPECT_EQ(ambient_width(ctx, VALUES, 200), 200.0F); });
    });
    const gui::Id other = gui::Id::make("other form");
    std::vector<std::optional<Widths>> kept(1);
    kept[0] = Widths{{LABELS, 20.0F}};
    // Two passes use the same kept widths. If the first pass took them instead of copying, the
    // second would read 10 for the labels rather than 20.
    for (int pass = 0; pass < 2; ++pass) {
      (void)ColumnGroup::grid(ctx, other, kept, 1, [&] {
        ColumnGroup::cell(ctx, other, 0, false, [&] {
          EXPECT_EQ(ambient_width(ctx, VALUES, 50), 50.0F) << "the first grid's width of 200 is not this grid's";
          EXPECT_EQ(ambient_width(ctx, LABELS, 10), 20.0F);
        });
      });
    }
    EXPECT_EQ(kept[0], (Widths{{LABELS, 20.0F}})) << "the kept widths are copied, not taken";
    Widths spare = spare_table(ctx);
    EXPECT_TRUE(spare.empty()) << "a table comes back emptied";
  });
}

}  // namespace
}  // namespace column_group_test
}  // namespace tovrin_ui_contract::layout::column_group
