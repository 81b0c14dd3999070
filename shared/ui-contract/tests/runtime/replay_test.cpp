// The pass journal with its switch turned on by the test: what the hooks record on the innermost
// frame, when nothing is recorded, and how notes compare, repeat and move.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::journal {
namespace replay_test {
namespace {

using tovrin_ui_testing::close_journal_frame;
using tovrin_ui_testing::JournalOn;
using tovrin_ui_testing::open_journal_frame;

const gui::Id A = gui::Id::make("a");
const gui::Id B = gui::Id::make("b");

// Every hook once, as a pass would call them.
void call_every_hook(const gui::Context& ctx) {
  // Each hook has its own field in Open or its facts, and `unchanged` tests all of them. A hook
  // added here needs its field added there too, or a stray record would go unnoticed.
  note_input(ctx, inputs::Kind::Pointer);
  note_discard(ctx);
  note_unsettled(ctx);
  block(ctx);
  note_node_owner(ctx, A);
  note_layout_keep(ctx, A);
  note_owner(ctx, A);
  note_instance(ctx, A);
  note_layer(ctx, A);
  note_overlay(ctx, gui::LayerId{gui::Order::Foreground, A}, B, 3);
  note_wake(ctx, 2.0);
  note_read(ctx, reads::key::Record{A});
}

// True for a frame that no hook has touched: no input bits, no flags, no wake time and empty fact
// lists.
bool unchanged(const Open& o) {
  return o.inputs == 0 && !o.discarded && !o.unsettled && !o.blocked && o.facts.owners.empty() &&
         o.facts.node_owners.empty() && o.facts.layout_keeps.empty() && o.facts.instances.empty() &&
         o.facts.layers.empty() && o.facts.overlays.empty() && !o.facts.wake && o.facts.reads.empty();
}

// Note takes its function as a template argument, so that function cannot capture anything and
// reports through this global. A test that reads the list has to clear it first.
std::vector<gui::Rect> called_with;
void remember(const gui::Context&, const gui::Rect& r) { called_with.push_back(r); }
void by_id(const gui::Context&, const gui::Id&) {}
void by_number(const gui::Context&, const int&) {}

using RectNote = Note<gui::Rect, &remember>;
using IdNote = Note<gui::Id, &by_id>;

// Counts the entries of the whole recorder, whichever frame was open when they were journalled.
std::size_t entries(const gui::Context& ctx) {
  return pass_state::with<Recorder>(ctx, [](Recorder& r) noexcept { return r.entries.size(); });
}

TEST(PassJournal, WithTheSwitchOffNothingIsRecordedEvenInAnOpenFrame) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& ctx) {
    // The frame is open and a pass is running, so the switch is the one condition left that can
    // keep the hooks silent.
    open_journal_frame(ctx);
    EXPECT_FALSE(recording(ctx));
    EXPECT_FALSE(journaling(ctx));
    call_every_hook(ctx);
    EXPECT_TRUE(unchanged(close_journal_frame(ctx)));
  });
}

TEST(PassJournal, WithoutAFrameOrOutsideAPassTheHooksChangeNothing) {
  JournalOn on;
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& ctx) {
    EXPECT_FALSE(recording(ctx));
    EXPECT_FALSE(journaling(ctx));
    call_every_hook(ctx);
    // The hooks must not open a frame of their own when none is there.
    EXPECT_TRUE(pass_state::with<Recorder>(ctx, [](Recorder& r) noexcept { return r.opens.empty(); }));
  });
  // Between passes a frame may be open, but no pass runs for the context.
  open_journal_frame(h.ctx());
  // Here the switch is on and a frame is open, so the missing pass is what stops the hooks.
  call_every_hook(h.ctx());
  EXPECT_TRUE(unchanged(close_journal_frame(h.ctx())));
}

TEST(PassJournal, TheHooksRecordOnTheInnermostFrame) {
  JournalOn on;
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& ctx) {
    open_journal_frame(ctx);
    // The second frame lies on top of the first. All notes below go to it, and the outer one is
    // checked at the end to have stayed empty.
    open_journal_frame(ctx);
    EXPECT_TRUE(recording(ctx));
    EXPECT_TRUE(journaling(ctx));
    note_input(ctx, inputs::Kind::Modifiers);
    note_input(ctx, inputs::Kind::Rename);
    // The earliest time wins, whatever the order: 5, then 3, and 4 changes nothing. NaN comes last
    // to show that it cannot replace a time already held.
    for (double t : {5.0, 3.0, 4.0, std::numeric_limits<double>::quiet_NaN()}) note_wake(ctx, t);
    note_owner(ctx, A);
    note_overlay(ctx, gui::LayerId{gui::Order::Tooltip, A}, B, 7);
    note_read(ctx, reads::key::Kept{A});
    note_read(ctx, reads::key::Kept{A});
    note_read(ctx, reads::key::Kept{B});
    note_discard(ctx);
    const Open inner = close_journal_frame(ctx);
    // Inputs are a set of bits, one for each kind: bit 0 for Modifiers and bit 12 for Rename,
    // together 4097. Giving either kind another bit breaks this line.
    EXPECT_EQ(inner.inputs, (1U << 0) | (1U << 12));
    EXPECT_EQ(inner.facts.wake, 3.0);
    EXPECT_EQ(inner.facts.owners, std::vector{A});
    ASSERT_EQ(inner.facts.overlays.size(), 1U);
    EXPECT_EQ(std::get<2>(inner.facts.overlays[0]), 7);
    // The repeated read of Kept{A} is stored once, and the reads keep the order in which they
    // first came.
    EXPECT_EQ(inner.facts.reads, (std::vector<reads::BindKey>{reads::key::Kept{A}, reads::key::Kept{B}}));
    EXPECT_TRUE(inner.discarded);
    EXPECT_TRUE(unchanged(close_journal_frame(ctx)));
  });
}

TEST(PassJournal, PlaceReadsAreSkippedWhileTheFrameSaysSo) {
  JournalOn on;
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& ctx) {
    open_journal_frame(ctx);
    // The flag belongs to a single frame, so it is set on the last of `opens`, the innermost. The
    // Place read is then dropped and the Saved read after it is still recorded.
    pass_state::with<Recorder>(ctx, [](Recorder& r) noexcept { r.opens.back().skip_places = true; });
    note_read(ctx, reads::key::Place{9, type_id::of<int>()});
    note_read(ctx, reads::key::Saved{A});
    EXPECT_EQ(close_journal_frame(ctx).facts.reads, std::vector<reads::BindKey>{reads::key::Saved{A}});
  });
}

TEST(PassJournal, NothingIsJournalledWhileMeasuringOrStopped) {
  JournalOn on;
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& ctx) {
    open_journal_frame(ctx);
    measure::measuring(ctx, [&] { EXPECT_FALSE(journaling(ctx)); });
    // Stopping ends the journalling of entries, yet the frame goes on recording facts. That is why
    // the two questions get different answers below.
    pass_state::with<Recorder>(ctx, [](Recorder& r) noexcept { r.stopped = true; });
    EXPECT_FALSE(journaling(ctx));
    EXPECT_TRUE(recording(ctx));
  });
}

TEST(PassJournal, ADistinctNoteIsComparedOnlyWithTheInnermostFramesNotes) {
  JournalOn on;
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& ctx) {
    journal_distinct(ctx, std::make_shared<IdNote>(A));
    journal_distinct(ctx, std::make_shared<IdNote>(A));
    EXPECT_EQ(entries(ctx), 1U);  // no frame: all entries count
    open_journal_frame(ctx);
    // The search for an equal note starts at the entries made since the frame opened. The equal
    // one from before does not count, so the total goes from 1 to 2.
    journal_distinct(ctx, std::make_shared<IdNote>(A));  // equal to one from before the frame
    EXPECT_EQ(entries(ctx), 2U);
    journal_distinct(ctx, std::make_shared<IdNote>(A));  // equal to one of this frame
    // Notes of different types are never the same, so this one is added, while the IdNote before
    // it was dropped: 2 becomes 3.
    journal_distinct(ctx, std::make_shared<RectNote>(gui::Rect{}));  // another note type
    EXPECT_EQ(entries(ctx), 3U);
    journal(ctx, std::make_shared<IdNote>(A));  // plain journalling keeps everything
    EXPECT_EQ(entries(ctx), 4U);
  });
}

TEST(PassJournal, NotesRepeatWithTheirValueMovedByTheShift) {
  gui::Context ctx;
  // The list is shared by the whole test program, so calls left from elsewhere would spoil the
  // comparison below.
  called_with.clear();
  const RectNote note(gui::Rect{{10, 10}, {20, 20}});
  note.call(ctx, {});
  // The shift applies to this call alone: x goes from 10 to 15 and from 20 to 25, and the note
  // keeps its own value.
  note.call(ctx, {.by = {5, 0}});
  EXPECT_EQ(called_with, (std::vector{gui::Rect{{10, 10}, {20, 20}}, gui::Rect{{15, 10}, {25, 20}}}));
  const auto moved = note.shifted({.by = {1, 2}});
  // as_any gives null for another note type, so this check has to stop the test before the next
  // line dereferences the result.
  ASSERT_NE(moved->as_any<RectNote>(), nullptr);
  EXPECT_EQ(moved->as_any<RectNote>()->value(), (gui::Rect{{11, 12}, {21, 22}}));
  EXPECT_EQ(moved->as_any<IdNote>(), nullptr);
  EXPECT_TRUE(note.same(RectNote(gui::Rect{{10, 10}, {20, 20}})));
  EXPECT_FALSE(note.same(*moved));

  std::string text;
  Note<int, &by_number>(42).describe(text);
  // Just the end is compared, so the scopes written before the function's name may change freely.
  EXPECT_TRUE(text.ends_with("::by_number(42)")) << text;
}

TEST(PassJournal, AClipEqualToTheOldOuterClipBecomesTheNewOne) {
  const shift::Offset o{.from = {{0, 0}, {100, 100}}, .to = {{0, 0}, {50, 50}}, .by = {10, 0}};
  // A clip equal to `from` is replaced by `to` as it stands. Moved and cut like any other clip, it
  // would have begun at x = 10.
  EXPECT_EQ(shift::shifted(shift::Clip{{{0, 0}, {100, 100}}}, o).rect, (gui::Rect{{0, 0}, {50, 50}}));
  // Any other clip is moved and then cut to the new outer clip: x 20 to 80 becomes 30 to 90 and is
  // cut at 50, while y stays 20 to 40.
  EXPECT_EQ(shift::shifted(shift::Clip{{{20, 20}, {80, 40}}}, o).rect, (gui::Rect{{30, 20}, {50, 40}}));
  // Moved by 10 this clip spans x 70 to 80, wholly outside the new outer clip, and the result is
  // the empty rect.
  EXPECT_EQ(shift::shifted(shift::Clip{{{60, 60}, {70, 70}}}, o).rect, gui::Rect::nothing());
  EXPECT_TRUE((shift::Offset{.from = o.from, .to = o.from}.is_identity()));
}

}  // namespace
}  // namespace replay_test
}  // namespace tovrin_ui_contract::runtime::journal
