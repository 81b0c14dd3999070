// The layout memory of one viewport on its own: where pushed items land, what a draft records and
// restores, how kept drafts hand their records on, which kept measures `changed` marks, and what
// survives the end of a pass.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "runtime/layout_memory/entries.hpp"

namespace tovrin_ui_contract::runtime::layout_memory {
namespace layout_memory_entries_test {
namespace {

using tovrin_behavior::flow::Axis;

// Drives Entries by hand, without toolkit frames: each test fills its public state and calls one
// operation on it. Much of it turns on the draft, whose `mark` is compared with positions in
// `opens` to tell which opens began before it. A draft's undo records are either replayed
// backwards by `take_back` or handed on and checked by `keep`. `changed` and `ask_discard` note
// that a discard is wanted, and `end_hook` reports that and clears the state of the pass.
const gui::Id A = gui::Id::make("a");
const gui::Id B = gui::Id::make("b");
const gui::Id LEAF = gui::Id::make("leaf");

// Each number fills both coordinates of its pair. The 7 stands in the Measured and again in the
// Found, and the "other digest" case further down changes both to 8. Without an owner the value
// belongs to no kept measure, so `kept_differs` has nothing to mark.
Found plain(float a, float b, std::optional<gui::Id> owner = std::nullopt, std::uint64_t pass = 0) {
  return Found{Measured{{a, a}, {b, b}, 7}, 7, pass, owner};
}

float pair_b_x(const Found& f) { return std::get<Measured>(f.value).pair_b.x; }

// `std::get` throws for an open of another kind, so callers check the kind first or have built the
// open themselves.
std::size_t items_in(const Open& o) { return std::get<open::Measure>(o).items.size(); }

// `push` looks from the innermost open outwards, steps over Calling, and stops at the first open
// of another kind. A Measure there takes the item; a Boundary or Probe there means that no measure
// gets it. Measure, Calling, Calling gives index 0, while Measure, Boundary, Measure gives 2 and
// leaves the outer one empty.
TEST(LayoutMemoryEntries, PushLandsInTheInnermostMeasurePastCallingOpens) {
  const struct {
    const char* name;
    std::vector<Open> opens;
    std::optional<std::size_t> lands_in;
  } cases[] = {
      {"nothing open", {}, std::nullopt},
      {"only calling", {open::Calling{}, open::Calling{}}, std::nullopt},
      {"boundary innermost", {open::Measure{}, open::Boundary{}}, std::nullopt},
      {"probe innermost", {open::Measure{}, open::Probe{}, open::Calling{}}, std::nullopt},
      {"measure under calling", {open::Measure{}, open::Calling{}, open::Calling{}}, 0},
      {"inner measure", {open::Measure{}, open::Boundary{}, open::Measure{}}, 2},
  };
  for (const auto& c : cases) {
    Entries e;
    for (const auto& o : c.opens) e.opens.push_back(std::visit([](const auto& v) -> Open { return v; }, o));
    e.push(item::Value{Measured{}, 0, A});
    for (std::size_t i = 0; i < e.opens.size(); ++i) {
      if (!std::holds_alternative<open::Measure>(e.opens[i])) continue;
      // Comparing an empty optional with an index is false, so the cases without a landing place
      // require each measure to stay empty.
      EXPECT_EQ(items_in(e.opens[i]), c.lands_in == i ? 1U : 0U) << c.name << ", open " << i;
    }
  }
}

// `mark` is the number of opens when the draft began, so an open is older than the draft when its
// index is below the mark. The leaf's measure has index 1: mark 2 needs a copy for the undo, marks
// 0 and 1 don't, because that measure began inside the draft.
TEST(LayoutMemoryEntries, ALeafChangedInADraftIsCopiedOnlyWhenItsMeasureBeganBeforeTheDraft) {
  for (const std::size_t mark : {0U, 1U, 2U}) {
    Entries e;
    e.opens.emplace_back(open::Measure{});
    e.opens.emplace_back(open::Measure{});  // the leaf's measure, index 1
    std::get<open::Measure>(e.opens[1]).leaves[LEAF].fill = Axis::Vertical;
    e.drafts.push_back(Draft{.mark = mark});
    // The change is made through the returned pointer, after the call. `leaf` therefore has to
    // save the old state before it returns, or the copy would already show Horizontal.
    Leaf* leaf = e.leaf(LEAF);
    ASSERT_NE(leaf, nullptr);
    leaf->fill = Axis::Horizontal;
    const auto& undo = e.drafts.back().undo;
    ASSERT_EQ(undo.size(), mark > 1 ? 1U : 0U) << "mark " << mark;
    if (mark > 1) {
      const auto& copy = std::get<undo::Leaf>(undo[0]);
      EXPECT_EQ(copy.open, 1U);
      EXPECT_EQ(copy.prev->fill, Axis::Vertical);  // the leaf before the change
      auto taken = e.take_back(std::move(e.drafts.back()));
      EXPECT_TRUE(taken.empty());
      EXPECT_EQ(std::get<open::Measure>(e.opens[1]).leaves[LEAF].fill, Axis::Vertical);
    }
  }
  Entries none;
  none.opens.emplace_back(open::Boundary{});
  // With a Boundary innermost there is no measure to hold the leaf, so callers must expect null.
  EXPECT_EQ(none.leaf(LEAF), nullptr);
}

TEST(LayoutMemoryEntries, ChangedMarksTheOwnerAndScopesUpToTheFirstClosedOneAndAlwaysAsks) {
  Entries e;
  e.changed(3, std::nullopt);  // nothing to mark, still a discard
  EXPECT_TRUE(e.asked);
  EXPECT_EQ(e.discards, 1U);

  const gui::Id outer = gui::Id::make("outer"), closed = gui::Id::make("closed"), inner = gui::Id::make("inner");
  for (auto id : {A, outer, closed, inner}) e.kept[id] = Kept{.transcript = std::make_shared<Transcript>()};
  e.scopes.push_back(Scope{.id = outer});
  e.scopes.push_back(Scope{.id = closed, .closed = true});
  e.scopes.push_back(Scope{.id = gui::Id{}});  // no component: skipped
  e.scopes.push_back(Scope{.id = inner});
  // A is marked as the owner although it is in no scope. The scopes are then walked from the
  // innermost outwards: `inner` is marked, the one without an id is skipped, `closed` is marked
  // and ends the walk, and `outer` stays valid.
  e.changed(9, A);
  for (auto [id, marked] : {std::pair{A, true}, {inner, true}, {closed, true}, {outer, false}}) {
    EXPECT_EQ(e.kept[id].valid, !marked);
    EXPECT_EQ(e.kept[id].changed, marked ? std::optional<std::uint64_t>(9) : std::nullopt);
  }
  // One discard is counted per call, not per marked measure: the second call marked three and
  // added one.
  EXPECT_EQ(e.discards, 2U);

  // The innermost scope is marked even when it is the closed one.
  e.scopes.resize(2);
  // The call before already marked this entry with 9. A fresh one makes sure that the 10 below
  // comes from the next call.
  e.kept[closed] = Kept{.transcript = std::make_shared<Transcript>()};
  e.changed(10, std::nullopt);
  EXPECT_EQ(e.kept[closed].changed, 10U);
  EXPECT_EQ(e.kept[outer].changed, std::nullopt);
}

TEST(LayoutMemoryEntries, ANestedKeepMovesRecordsButThoseOfOpensThatBeganAfterTheOuterDraft) {
  Entries e;
  // Gives the open indices 0 to 3 used in the records something to refer to.
  e.opens.resize(4, open::Calling{});
  // With mark 2, records on opens 0 and 1 still matter if the outer draft is taken back, while
  // opens 2 and 3 began inside it. Records that name no open, Found and KeptAlso, always move.
  e.drafts.push_back(Draft{.mark = 2});  // the enclosing draft
  Draft inner{.mark = 4};
  inner.undo.push_back(undo::Leaf{std::nullopt, A, 1});       // began before the outer draft: moved
  inner.undo.push_back(undo::ReadInput{1.0F, A, 2});          // began after it: dropped
  inner.undo.push_back(undo::Found{std::nullopt, B});         // moved
  inner.undo.push_back(undo::Leaf{std::nullopt, B, 3});       // dropped
  inner.undo.push_back(undo::ReadInput{std::nullopt, B, 0});  // moved
  inner.undo.push_back(undo::KeptAlso{A});                    // moved
  e.keep(std::move(inner), 1, 1, 0.25F);
  const auto& moved = e.drafts.back().undo;
  // The moved records keep their order. That matters because `take_back` replays them from the
  // last to the first.
  ASSERT_EQ(moved.size(), 4U);
  EXPECT_TRUE(std::holds_alternative<undo::Leaf>(moved[0]));
  EXPECT_TRUE(std::holds_alternative<undo::Found>(moved[1]));
  EXPECT_TRUE(std::holds_alternative<undo::ReadInput>(moved[2]));
  EXPECT_TRUE(std::holds_alternative<undo::KeptAlso>(moved[3]));
}

TEST(LayoutMemoryEntries, AnOuterKeepChecksRestoredValuesThatWereEmittedAgain) {
  Entries e;
  e.kept[B] = Kept{.transcript = std::make_shared<Transcript>()};
  e.found[A] = plain(1, 5);
  Draft d;
  // No draft encloses this one, so `keep` compares the recorded value with the one found now.
  // Owner B, pass 4 and the first pair fit, but the second pair went from 2 to 5, beyond the
  // tolerance of 0.25. B's kept measure is stale, is marked with 11, and a discard is asked.
  d.undo.push_back(undo::Found{plain(1, 2, B, 4), A});  // restored from B's measure in pass 4
  e.keep(std::move(d), 11, 4, 0.25F);
  EXPECT_FALSE(e.kept[B].valid);
  EXPECT_EQ(e.kept[B].changed, 11U);
  EXPECT_TRUE(e.asked);
}

TEST(LayoutMemoryEntries, TakeBackRestoresAValueOverwrittenTwiceAndHandsBackCallbacksInOrder) {
  Entries e;
  e.opens.emplace_back(open::Measure{});
  e.found[A] = plain(1, 1);
  // Records that the measure at index 0 had 0 items when the draft began. The items are raised to
  // 3 below, and `take_back` cuts them to that count again.
  e.drafts.push_back(Draft{.open = std::pair<std::size_t, std::size_t>{0, 0}, .mark = 1});
  // Refers into `e.drafts`, so it must not be used once the draft is popped below.
  Draft& d = e.drafts.back();
  std::vector<std::string> ran;
  d.undo.push_back(undo::Callback{[&](const gui::Context&) { ran.push_back("first"); }});
  // Each record holds the value from before the write that follows it. Replayed backwards, A goes
  // from 3 to 2 to 1; replayed forwards it would end at 2.
  d.undo.push_back(undo::Found{e.found[A], A});
  e.found[A] = plain(2, 2);
  d.undo.push_back(undo::Contributed{[&](const gui::Context&) { ran.push_back("second"); }});
  d.undo.push_back(undo::Found{e.found[A], A});
  e.found[A] = plain(3, 3);
  // An empty record means there was no value before, so undoing it erases the entry.
  d.undo.push_back(undo::Found{std::nullopt, B});  // B was new in the draft
  e.found[B] = plain(4, 4);
  std::get<open::Measure>(e.opens[0]).items.resize(3, item::Value{Measured{}, 0, A});

  Draft taken = std::move(e.drafts.back());
  e.drafts.pop_back();
  auto callbacks = e.take_back(std::move(taken));
  EXPECT_EQ(pair_b_x(e.found[A]), 1.0F);
  EXPECT_FALSE(e.found.contains(B));
  EXPECT_EQ(items_in(e.opens[0]), 0U);  // what the draft recorded is gone
  ASSERT_EQ(callbacks.size(), 2U);
  // The flag tells a Contributed record from a plain Callback.
  EXPECT_TRUE(callbacks[0].second);   // the contribution's, recorded last, comes first
  EXPECT_FALSE(callbacks[1].second);
  const gui::Context ctx;
  // `take_back` only hands the callbacks over, and the caller runs them. Had it run them itself,
  // `ran` would hold more than two entries.
  for (auto& [fn, contributed] : callbacks) fn(ctx);
  EXPECT_EQ(ran, (std::vector<std::string>{"second", "first"}));
}

// A record may outlive the open it names. Both the index and the kind have to be checked before
// the undo touches the open; here index 0 is a Boundary, and 3 and 5 are past the end of a list of
// one.
TEST(LayoutMemoryEntries, TakeBackSkipsRecordsWhoseOpenIsGoneOrOfAnotherKind) {
  Entries e;
  e.opens.emplace_back(open::Boundary{});
  Draft d;
  d.undo.push_back(undo::Leaf{Leaf{}, A, 0});            // a boundary now: skipped
  d.undo.push_back(undo::ReadInput{1.0F, A, 5});          // out of range: skipped
  d.open = std::pair<std::size_t, std::size_t>{3, 1};   // gone: nothing truncated
  EXPECT_TRUE(e.take_back(std::move(d)).empty());
  EXPECT_EQ(e.opens.size(), 1U);
}

// The steps share one transcript, so their order matters. After the drop even B agrees, though it
// was never recorded. Recording B ends that state, and A's former value doesn't come back: A now
// disagrees even at 10, 10.
TEST(LayoutMemoryEntries, ATranscriptsDroppedBackstopsAgreeWithAnythingAndComeBackOnlyAsRecordedAgain) {
  Transcript t;
  constexpr float TOL = 0.25F;
  const struct {
    const char* step;
    std::optional<std::pair<gui::Id, gui::Vec2>> record;  // none: drop them all
    std::vector<std::pair<std::pair<gui::Id, gui::Vec2>, bool>> agrees;
  } steps[] = {
      {"recorded", std::pair{A, gui::Vec2{10, 10}}, {{{A, {10, 10.2F}}, true}, {{A, {11, 10}}, false}, {{B, {10, 10}}, false}}},
      {"dropped", std::nullopt, {{{A, {11, 10}}, true}, {{B, {1, 1}}, true}}},
      {"another recorded", std::pair{B, gui::Vec2{5, 5}}, {{{B, {5, 5}}, true}, {{A, {10, 10}}, false}}},
  };
  for (const auto& s : steps) {
    if (s.record) {
      t.set_backstop(s.record->first, s.record->second);
    } else {
      t.drop_backstops();
    }
    for (const auto& [at, want] : s.agrees) {
      EXPECT_EQ(t.backstop_agrees(at.first, at.second, TOL), want) << s.step << " at " << at.second.x << "," << at.second.y;
    }
  }
}

TEST(LayoutMemoryEntries, EndOfPassKeepsWhatWasUsedInTheLastFrameAndPassesOneDiscardPerFrame) {
  Entries e;
  e.kept[A] = Kept{.transcript = std::make_shared<Transcript>(), .last_frame = 10};
  e.placed[B] = Entry{.touched_frame = 10};
  e.found[A] = plain(1, 1);
  e.opens.emplace_back(open::Measure{});
  e.drafts.push_back(Draft{});

  e.ask_discard();
  auto first = e.end_hook(10);
  // The first discard of a frame is passed on at once. A second pass in frame 10 still reports
  // that one was asked, but without `request_now`.
  EXPECT_TRUE(first.asked && first.request_now);
  e.ask_discard();  // a second discard in the same frame waits
  auto second = e.end_hook(10);
  EXPECT_TRUE(second.asked);
  EXPECT_FALSE(second.request_now);
  EXPECT_TRUE(e.found.empty() && e.opens.empty() && e.drafts.empty());

  // Nothing was asked since the last call, so this also shows that `end_hook` clears the flag.
  EXPECT_FALSE(e.end_hook(11).asked);
  EXPECT_TRUE(e.kept.contains(A) && e.placed.contains(B));  // unused for one frame: kept
  e.ask_discard();
  EXPECT_TRUE(e.end_hook(12).request_now);  // a new frame: passed on again
  // Last used in frame 10, the entries survive the end of frame 11 and go at the end of frame 12.
  EXPECT_FALSE(e.kept.contains(A));
  EXPECT_FALSE(e.placed.contains(B));
}

TEST(LayoutMemoryEntries, KeptDiffersOnlyForASameInputValueRestoredInThisPass) {
  const gui::Id owner = gui::Id::make("owner");
  // The first pair and the pass stay fixed, so only the second pair, the first given flag and the
  // owner can make a difference.
  const auto shrunk = [&](float b, bool dropped, std::optional<gui::Id> o) {
    return Found{Shrunk{Measured{{1, 1}, {b, b}, 7}, {dropped, false}}, 7, 4, o};
  };
  // A null `t` stands for an absent text, which equals another absent text.
  const auto text = [&](const char* t, std::optional<gui::Id> o) {
    return Found{Text{t ? std::make_shared<const std::string>(t) : nullptr}, 0, 4, o};
  };
  // A difference needs an owner, the pass asked about, an equal digest and an equal first pair,
  // and then a second pair off by more than 0.25; exactly 1.25 against 1 still agrees. Another
  // kind of value differs outright, even though its digest is also another. A comparison with NaN
  // is false, so NaN marks nothing.
  const struct {
    const char* name;
    Found kept;
    Found now;
    bool differs;
  } cases[] = {
      {"no owner", plain(1, 1), plain(1, 9), false},
      {"second pair moved", plain(1, 1, owner, 4), plain(1, 9), true},
      {"within tolerance", plain(1, 1, owner, 4), plain(1, 1.25F), false},
      {"first pair moved too", plain(1, 1, owner, 4), plain(2, 9), false},
      {"another pass", plain(1, 1, owner, 3), plain(1, 9), false},
      {"other digest", plain(1, 1, owner, 4), Found{Measured{{1, 1}, {9, 9}, 8}, 8, 4}, false},
      {"shrink given differs", shrunk(1, true, owner), shrunk(1, false, std::nullopt), true},
      {"kinds differ", plain(1, 1, owner, 4), text("x", std::nullopt), true},
      {"texts differ", text("x", owner), text("y", std::nullopt), true},
      {"both absent", text(nullptr, owner), text(nullptr, std::nullopt), false},
      {"NaN second pair", plain(1, 1, owner, 4), plain(1, std::numeric_limits<float>::quiet_NaN()), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kept_differs(c.kept, c.now, 4, 0.25F).has_value(), c.differs) << c.name;
  }
}

}  // namespace
}  // namespace layout_memory_entries_test
}  // namespace tovrin_ui_contract::runtime::layout_memory
