/*
 * Follows an edited value through its stages: events are pushed to a list that folds finished
 * gestures, then applied to a plain or possibly mixed value; drag reports are turned into values,
 * and typed text goes through a run that opens, commits and closes. Push order matters for the
 * folding, and a typing run must be open before a commit yields anything. Most cases sit in tables
 * whose row name is printed on failure.
 */
#include "tovrin_behavior/value.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <type_traits>

#include "tovrin_behavior/selection.hpp"
#include "typing.hpp"
#include "tovrin_behavior/value_drag.hpp"

namespace tovrin_behavior::value {
namespace value_test {

using E = EditEvent<double>;
using Events = EditEvents<double>;

// Used by both begin and set, so the set wanted from a folded gesture carries the source its begin
// had.
const EditSource SOURCE{std::make_shared<const std::string>("volume"), 1, 2};

E begin(GestureId g, std::optional<double> start) { return {E::Begin{g, start, SOURCE}}; }
E propose(GestureId g, double v) { return {E::Propose{g, v}}; }
E commit(GestureId g, double v) { return {E::Commit{g, v, std::nullopt}}; }
// Reason and way back are fixed here; rows that need another way back build the Cancel by hand.
E cancel(GestureId g) { return {E::Cancel{g, CancelReason::Rejected, E::Keep{}}}; }
E set(double v, std::optional<double> from) { return {E::Set{v, from, SOURCE}}; }

TEST(EditEventsPush, Table) {
  struct Case {
    const char* name;
    std::vector<E> pushed;
    std::vector<E> want;
  };
  // A commit folds with its begin into a set: begin(1, 0.5), proposals 1 and 2, commit 3 become
  // set(3, 0.5), with the value of the commit and the start of the begin. Without that begin in
  // the list the commit stays, though it still replaces its own gesture's proposal. The last row
  // does not fold: there a proposal of gesture 2 lies between the last proposal and the commit of
  // gesture 1.
  const Case cases[] = {
      {"a whole gesture folds into one set", {begin(1, 0.5), propose(1, 1), propose(1, 2), commit(1, 3)}, {set(3, 0.5)}},
      {"begun and cancelled leaves nothing", {begin(1, 0.5), propose(1, 1), cancel(1)}, {}},
      {"proposals of different gestures both stay", {propose(1, 1), propose(2, 2)}, {propose(1, 1), propose(2, 2)}},
      {"only the newest proposal of a gesture", {begin(1, 0), propose(1, 1), propose(1, 2)}, {begin(1, 0), propose(1, 2)}},
      {"commit of an earlier list's gesture stays", {propose(1, 1), commit(1, 3)}, {commit(1, 3)}},
      {"commit after another gesture's begin", {begin(2, 0), commit(1, 3)}, {begin(2, 0), commit(1, 3)}},
      {"cancel of an earlier list's gesture stays", {cancel(1)}, {cancel(1)}},
      {"sets are appended", {set(1, 0), set(2, 1)}, {set(1, 0), set(2, 1)}},
      {"begin with no start folds to a set from none", {begin(4, std::nullopt), commit(4, 7)}, {set(7, std::nullopt)}},
      {"more than two events", {set(1, 0), begin(1, 0), propose(1, 1), propose(2, 5), commit(1, 2)},
       {set(1, 0), begin(1, 0), propose(1, 1), propose(2, 5), commit(1, 2)}},
  };
  for (const Case& c : cases) {
    Events list;
    // Pushed one by one, since the folding happens inside push.
    for (const E& e : c.pushed) list.push(e);
    EXPECT_EQ(std::vector<E>(list.begin(), list.end()), c.want) << c.name;
  }
}

TEST(EditEventsPush, SpillsToTheHeapPastTwoAndStaysCopyable) {
  Events list{set(1, 0), set(2, 1)};
  // Two events fit inside the list itself; the third moves the list to the heap.
  EXPECT_FALSE(list.on_heap());
  list.push(set(3, 2));
  EXPECT_TRUE(list.on_heap());
  const Events copy = list;
  ASSERT_EQ(copy.size(), 3U);
  EXPECT_EQ(copy[2], set(3, 2));
  // A fold right after spilling works on the heap.
  list.push(begin(9, 1));
  // The list holds four events before this commit, which turns the begin of gesture 9 into set(4,
  // 1), so the size stays at 4.
  list.push(commit(9, 4));
  EXPECT_EQ(list.back(), set(4, 1));
  EXPECT_EQ(list.size(), 4U);
}

TEST(EditEventApply, Table) {
  struct Case {
    const char* name;
    E event;
    double before;
    double after;
    // Tells a restored value from a changed one: a cancel that takes 3 back to 1 is Restored,
    // while one back to the 3 already held is Unchanged.
    Applied want;
  };
  const Case cases[] = {
      {"begin never changes", begin(1, 9), 3, 3, Applied::Unchanged},
      {"propose changes", propose(1, 4), 3, 4, Applied::Changed},
      {"commit equal", commit(1, 3), 3, 3, Applied::Unchanged},
      {"set changes", set(5, 3), 3, 5, Applied::Changed},
      {"cancel keep", cancel(1), 3, 3, Applied::Unchanged},
      {"cancel back to mixed on a plain value", {E::Cancel{1, CancelReason::Rejected, E::BackToMixed{}}}, 3, 3, Applied::Unchanged},
      {"cancel back to a value", {E::Cancel{1, CancelReason::Rejected, E::BackTo{1}}}, 3, 1, Applied::Restored},
      {"cancel back to the same value", {E::Cancel{1, CancelReason::Rejected, E::BackTo{3}}}, 3, 3, Applied::Unchanged},
  };
  for (const Case& c : cases) {
    // apply writes into its argument, so it gets a copy, and both the verdict and the value left
    // behind are compared.
    double v = c.before;
    EXPECT_EQ(c.event.apply(v), c.want) << c.name;
    EXPECT_EQ(v, c.after) << c.name;
  }
}

TEST(EditEventApplyMixed, Table) {
  using S = std::optional<std::string>;
  using ES = EditEvent<S>;
  struct Case {
    const char* name;
    ES event;
    std::optional<S> before;
    std::optional<S> after;
    Applied want;
  };
  // An empty outer optional means mixed.
  const std::optional<S> mixed;
  // Here the outer optional is filled and the inner one is empty: a definite choice of nothing,
  // which must not compare equal to mixed.
  const std::optional<S> none_chosen = S{};
  const std::optional<S> a = S{"a"};
  // Leaving mixed counts as a change even though no earlier value is there to compare with:
  // Changed by a proposal, Restored by a cancel.
  const Case cases[] = {
      {"begin on mixed", {ES::Begin{1, std::nullopt, {}}}, mixed, mixed, Applied::Unchanged},
      {"propose onto mixed", {ES::Propose{1, S{"a"}}}, mixed, a, Applied::Changed},
      {"set the held value", {ES::Set{S{"a"}, std::nullopt, {}}}, a, a, Applied::Unchanged},
      {"set none over a value", {ES::Set{S{}, std::nullopt, {}}}, a, none_chosen, Applied::Changed},
      {"cancel back to mixed on mixed", {ES::Cancel{1, CancelReason::Rejected, ES::BackToMixed{}}}, mixed, mixed, Applied::Unchanged},
      {"cancel back to mixed on a value", {ES::Cancel{1, CancelReason::Rejected, ES::BackToMixed{}}}, a, mixed, Applied::Restored},
      {"cancel back to a value from mixed", {ES::Cancel{1, CancelReason::Rejected, ES::BackTo{S{"a"}}}}, mixed, a, Applied::Restored},
      {"cancel back to the held value", {ES::Cancel{1, CancelReason::Rejected, ES::BackTo{S{"a"}}}}, a, a, Applied::Unchanged},
      {"cancel keep on mixed", {ES::Cancel{1, CancelReason::Rejected, ES::Keep{}}}, mixed, mixed, Applied::Unchanged},
  };
  for (const Case& c : cases) {
    std::optional<S> v = c.before;
    EXPECT_EQ(c.event.apply_mixed(v), c.want) << c.name;
    EXPECT_EQ(v, c.after) << c.name;
  }
}

TEST(EditEvent, OtherValueKinds) {
  using Sel = selection::Selection<std::size_t>;
  Sel picked;
  picked.keys = {3, 4};
  picked.anchor = 3;
  picked.focus = 4;
  Sel shown;
  EXPECT_EQ((EditEvent<Sel>{EditEvent<Sel>::Set{picked, std::nullopt, {}}}.apply(shown)), Applied::Changed);
  EXPECT_EQ(shown, picked);

  const AxisSettings wide{{{'w', 'd', 't', 'h'}, 125.0F}};
  AxisSettings axes{{{'w', 'g', 'h', 't'}, 700.0F}};
  EditEvents<AxisSettings> list;
  list.push({EditEvent<AxisSettings>::Begin{5, axes, {}}});
  list.push({EditEvent<AxisSettings>::Commit{5, wide, std::nullopt}});
  // The begin holds the old axes as its start, and the commit folds with it into one set.
  ASSERT_EQ(list.size(), 1U);
  EXPECT_EQ(list[0].apply(axes), Applied::Changed);
  // The set replaces the whole list of settings, so the wght entry is gone and only wdth remains.
  EXPECT_EQ(axes, wide);
}

// ---- drags ----

using value_drag::DragReport;
using value_drag::ValueDrag;

DragReport dragged(geom::Pos2 pos, geom::Pos2 origin, bool fine = false, bool coarse = false) {
  return {DragReport::Phase::Dragging, pos, origin, fine, coarse};
}

TEST(ValueShifted, Table) {
  ValueDrag relative;
  // Half a unit per pixel: 20 px from a start of 10 gives 20. The fine factor 0.1 makes that 11;
  // the coarse factor 10 makes it 110, which is clamped to 100.
  relative.mode = ValueDrag::Relative{0.5};
  relative.min = 0;
  relative.max = 100;
  relative.fine = 0.1;
  relative.coarse = 10;
  ValueDrag narrow = relative;
  narrow.min = 5;
  narrow.max = 0;  // either order
  ValueDrag upward = relative;
  // Moving up lowers y but raises the value: from 50 to 30 is 20 px up, so 10 becomes 20.
  upward.vertical = true;
  ValueDrag track;
  // A track maps the position itself to the range: 150 on 100 to 300 is a quarter, so 2.5 of 10,
  // whatever the start was. Fine mode moves from the start instead: 100 px is half the track, or 5
  // units, times 0.1, so 4 becomes 4.5.
  track.mode = ValueDrag::Track{100, 300};
  track.min = 0;
  track.max = 10;
  track.fine = 0.1;
  ValueDrag flat = track;
  // A track without length has nothing to divide by, so min is wanted wherever the pointer is.
  flat.mode = ValueDrag::Track{100, 100};
  flat.min = 2;
  ValueDrag no_coarse = relative;
  no_coarse.coarse.reset();

  struct Case {
    const char* name;
    ValueDrag drag;
    DragReport report;
    bool mirrored;
    double start;
    // Pointer movement that is taken off before scaling: 120 px with a shift of 100 leaves 20 px.
    geom::Vec2 shift;
    std::optional<double> want;
  };
  const geom::Pos2 o{50, 50};
  const Case cases[] = {
      {"relative 20 px right", relative, dragged({70, 50}, o), false, 10, {}, 20.0},
      {"relative fine", relative, dragged({70, 50}, o, true), false, 10, {}, 11.0},
      {"fine wins over coarse", relative, dragged({70, 50}, o, true, true), false, 10, {}, 11.0},
      {"relative coarse", relative, dragged({70, 50}, o, false, true), false, 10, {}, 100.0},
      {"coarse unset means 1", no_coarse, dragged({70, 50}, o, false, true), false, 10, {}, 20.0},
      {"relative mirrored", relative, dragged({70, 50}, o), true, 10, {}, 0.0},
      {"mirrored and clamped", narrow, dragged({90, 50}, o), true, 4, {}, 0.0},
      {"clamped to the larger end", narrow, dragged({90, 50}, o), false, 4, {}, 5.0},
      {"warp shift taken off", relative, dragged({170, 50}, o), false, 10, {100, 0}, 20.0},
      {"vertical upwards is positive", upward, dragged({50, 30}, o), false, 10, {}, 20.0},
      {"track absolute", track, dragged({150, 0}, {300, 0}), false, 99, {}, 2.5},
      {"track mirrored", track, dragged({150, 0}, {300, 0}), true, 99, {}, 7.5},
      {"track beyond its end", track, dragged({400, 0}, o), false, 0, {}, 10.0},
      {"track fine moves from the start", track, dragged({200, 0}, {100, 0}, true), false, 4, {}, 4.5},
      {"track fine mirrored", track, dragged({200, 0}, {100, 0}, true), true, 4, {}, 3.5},
      {"flat track gives min", flat, dragged({500, 0}, o), false, 0, {}, 2.0},
      {"pressed is no drag", relative, {DragReport::Phase::Pressed, {70, 50}, o}, false, 10, {}, std::nullopt},
      {"released is no drag", relative, {DragReport::Phase::Released, {70, 50}, o}, false, 10, {}, std::nullopt},
      {"drag end", relative, {DragReport::Phase::DragEnded, {70, 50}, o}, false, 10, {}, 20.0},
  };
  for (const Case& c : cases) {
    const auto got = c.drag.value_shifted(c.report, c.mirrored, c.start, c.shift);
    // Presence is asserted first because both optionals are read below; a mismatch ends the whole
    // test, so later rows do not run.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (got) {
      // Factors such as 0.1 have no exact binary form, hence the tolerance.
      EXPECT_NEAR(*got, *c.want, 1e-9) << c.name;
    }
  }
}

TEST(ValueShifted, NaNPassesTheClampAndOneNaNEndStillClamps) {
  ValueDrag d;
  d.mode = ValueDrag::Relative{1};
  d.min = 0;
  d.max = 10;
  const auto nan = d.value_shifted(dragged({60, 0}, {50, 0}), false, std::numeric_limits<double>::quiet_NaN(), {});
  ASSERT_TRUE(nan);
  // A NaN start has to come out as NaN, not as one of the ends.
  EXPECT_TRUE(std::isnan(*nan));
  d.max = std::numeric_limits<double>::quiet_NaN();
  // 10 px to the left takes 5 to -5, and the lower end still holds it at 0.
  EXPECT_EQ(d.value_shifted(dragged({40, 0}, {50, 0}), false, 5, {}), 0.0);
}

// ---- typing runs ----

TEST(TypingRun, OpenCommitAndEscape) {
  codec::NumberCodec number;
  number.decimals = 2;
  typing::TypingRun<codec::NumberCodec> run;
  EXPECT_EQ(run.commit_tagged(number), std::nullopt);  // nothing open

  run.open(number, 1.5);
  // Two decimals are an upper limit here: 1.5 is not padded to 1.50.
  EXPECT_EQ(run.text, "1.5");
  *run.text = "2*3";
  run.open(number, 9.0);  // already open: the typed text stays
  EXPECT_EQ(run.text, "2*3");
  EXPECT_EQ(run.start, 1.5);

  *run.text = "abc";
  // A refused text leaves the run open and marked as edited, and escaped keeps that text together
  // with the start value.
  EXPECT_EQ(run.commit_tagged(number), codec::Parsed{codec::Parsed::Invalid{}});
  EXPECT_TRUE(run.is_open());
  EXPECT_TRUE(run.edited);
  EXPECT_EQ(run.escaped, (typing::Escaped<std::optional<double>>{"abc", 1.5}));

  *run.text = "+1";  // relative to the value the run opened with
  // The start of 1.5 outlives the failed commit, so +1 gives 2.5, and this time the run closes.
  EXPECT_EQ(run.commit_tagged(number), (codec::Parsed{codec::Parsed::Value{2.5, std::nullopt, std::nullopt, false}}));
  EXPECT_FALSE(run.is_open());
  EXPECT_FALSE(run.edited);

  run.open(number, std::nullopt);
  // No start value gives an empty text, which then commits as Empty and not as Invalid.
  EXPECT_EQ(run.text, "");
  // The refused text of the run before must not carry over.
  EXPECT_FALSE(run.escaped);
  EXPECT_EQ(run.commit_tagged(number), codec::Parsed{codec::Parsed::Empty{}});
}

TEST(TypingRun, PlainTextOpensWithTheTextItself) {
  typing::TypingRun<codec::PlainText> run;
  // With plain text the value is its own text, so text and start are equal.
  run.open(codec::PlainText{}, "hello");
  EXPECT_EQ(run.text, "hello");
  EXPECT_EQ(run.start, "hello");
}

// A pointer to a value is not a value: taking it for one made a shared false read as true.
TEST(SharedValue, APointerToFalseHoldsFalse) {
  // Checked at compile time: neither kind of pointer may turn into a Shared on its own, only
  // through the explicit construction below.
  static_assert(!std::is_convertible_v<std::shared_ptr<const bool>, Shared<bool>>);
  static_assert(!std::is_convertible_v<std::shared_ptr<bool>, Shared<bool>>);
  const Shared<bool> held(std::make_shared<const bool>(false));
  EXPECT_FALSE(held.get());
  const Shared<bool> lit(std::make_shared<bool>(true));
  EXPECT_TRUE(lit.get());
  // A plain value, unlike a pointer, does convert implicitly.
  const Shared<bool> plain = false;
  EXPECT_FALSE(plain.get());
}

}  // namespace value_test
}  // namespace tovrin_behavior::value
