// Text values: the resolver's decisions per signal, the value operations that drop a stale edit,
// and whether an edit is open.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/text/state.hpp>
#include <tovrin_ui_contract/contract/text/value.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::contract::text {
namespace text_values_test {
namespace {

using primitives::text_adapter::Outcome;
using Kind = TextEvent::Kind;
using Number = std::optional<double>;

// Feeds hand-set text states to a resolver and to the value operations, and checks both what comes
// back and what changes in the state. Values travel as shared boxes of any type, so a test can
// offer the wrong type or an equal value in a new box. Where both are used in a pass, the
// operations run first and may drop the edit, the resolver then turns the text and its signal into
// events, and the test records the bound value as the one last seen. The last test checks that a
// held value counts as an open edit.
template <class V>
SharedValue boxed(V v) {
  return std::make_shared<const runtime::AnyBox>(runtime::AnyBox::of(std::move(v)));
}

// The value, when there is one, must hold a std::string, because the pointer from get() is read
// without a check.
std::string text_of(const TextEvent& e) { return e.value ? *e.value->get<std::string>() : "<none>"; }

// An absent pending text means nothing was typed. The expected fields default to "nothing
// happens", so a case names only what it changes; for a Cancel the string beside the kind is not
// compared.
struct Case {
  const char* name;
  std::optional<std::string> pending;
  Outcome signal;
  // The two Escape choices reach the resolver by different ways: this one is an argument of each
  // call, while escape_clears is fixed in the settings when the resolver is made.
  bool escape_keeps = false;
  bool escape_clears = false;
  // Expected.
  std::vector<std::pair<Kind, std::string>> events{};
  std::optional<std::string> pending_after{};
  std::optional<std::string> committed_text{};
  bool escaped = false;
  bool left_by_tab = false;
  bool tab_or_cut = false;
};

TEST(TextResolver, DecidesPerSignal) {
  const std::vector<Case> cases = {
      {.name = "focus loss commits the typed text", .pending = "abc", .signal = Outcome::FocusLost,
       .events = {{Kind::Commit, "abc"}}, .committed_text = "abc"},
      {.name = "nothing ended: the typed text stays and is proposed", .pending = "abc", .signal = Outcome::None,
       .events = {{Kind::Propose, "abc"}}, .pending_after = "abc"},
      {.name = "Escape reverts and cancels", .pending = "abc", .signal = Outcome::Escaped,
       .events = {{Kind::Cancel, ""}}, .escaped = true},
      {.name = "Escape keeps and commits", .pending = "abc", .signal = Outcome::Escaped, .escape_keeps = true,
       .events = {{Kind::Commit, "abc"}}, .committed_text = "abc", .escaped = true},
      {.name = "Escape clears even when nothing was typed", .pending = std::nullopt, .signal = Outcome::Escaped,
       .escape_clears = true, .events = {{Kind::Commit, ""}}, .committed_text = "", .escaped = true},
      {.name = "cleared cancels", .pending = "abc", .signal = Outcome::Reverted, .events = {{Kind::Cancel, ""}}},
      {.name = "cleared under escape-clears is quiet", .pending = "abc", .signal = Outcome::Reverted,
       .escape_clears = true},
      {.name = "Tab keeps the text uncommitted", .pending = "abc", .signal = Outcome::Tab,
       .events = {{Kind::Propose, "abc"}}, .pending_after = "abc", .left_by_tab = true, .tab_or_cut = true},
      {.name = "a key commit", .pending = "x", .signal = Outcome::Committed, .events = {{Kind::Commit, "x"}},
       .committed_text = "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResolverSettings<std::string> settings;
    settings.escape_clears = c.escape_clears;
    const Resolver resolve = resolver(tovrin_behavior::codec::PlainText{}, settings);
    TextState s;
    s.edit_text = c.pending;
    s.edited = c.pending.has_value();
    s.outcome = c.signal;
    // The binding holds "start" in every case, so a pending "abc" always differs from it and is
    // worth proposing.
    const Resolved r = resolve(s, boxed(std::string("start")), false, c.escape_keeps);
    ASSERT_EQ(r.events.size(), c.events.size());
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      EXPECT_EQ(r.events[i].kind, c.events[i].first);
      // A Cancel carries a reason where the other kinds carry a text. The reason is Escaped for
      // the Reverted signal as well.
      if (c.events[i].first == Kind::Cancel) {
        EXPECT_EQ(r.events[i].reason, tovrin_behavior::value::CancelReason::Escaped);
      } else {
        EXPECT_EQ(text_of(r.events[i]), c.events[i].second);
      }
    }
    EXPECT_EQ(s.edit_text, c.pending_after);
    EXPECT_EQ(s.held_value != nullptr, c.pending_after.has_value()) << "the edit stays open while text is pending";
    EXPECT_EQ(s.pending_text, c.committed_text);
    // Clearing by Escape is the exception: it sends a Commit of "" and sets pending_text, yet the
    // outcome does not count as Committed.
    EXPECT_EQ(r.outcome.kind == TextOutcome::Kind::Committed, c.committed_text.has_value() && !c.escape_clears);
    EXPECT_EQ(r.escaped, c.escaped);
    EXPECT_EQ(r.left_by_tab, c.left_by_tab);
    EXPECT_EQ(r.tab_or_cut, c.tab_or_cut);
    EXPECT_EQ(s.outcome, Outcome::None) << "the signal lives one pass";
  }
}

// Typing proposes the text in every pass the binding does not hold it yet, and the binding then
// holding the typed text does not end the edit.
TEST(TextResolver, APlainTextIsProposedWhileTypedAndItsOwnProposalKeepsTheEdit) {
  // In the first pass "s" is proposed over "start" and becomes the binding. In the second the
  // operations find "s" where "start" was last seen, yet keep the edit, because that value is its
  // own proposal. In the third the binding already holds "st", so nothing is proposed.
  const Resolver resolve = resolver(tovrin_behavior::codec::PlainText{}, {});
  const ValueOps ops = ValueOps::of<std::string>();
  TextState s;
  s.synced_value = boxed(std::string("start"));
  SharedValue bound = s.synced_value;
  std::vector<std::string> proposed;
  for (const char* typed : {"s", "st", "st", "sto"}) {
    ops(s, bound);
    if (s.edit_text != std::string(typed)) {
      s.edit_text = typed;
      s.edited = true;
    }
    const Resolved r = resolve(s, bound, false, false);
    // Has to come before the loop that moves bound on. Recorded after it, the next pass would find
    // no change at all and the case under test would not arise.
    s.synced_value = bound;  // what the text saw before the binding took the proposal
    for (const TextEvent& e : r.events) {
      ASSERT_EQ(e.kind, Kind::Propose);
      proposed.push_back(text_of(e));
      bound = e.value;
    }
  }
  EXPECT_EQ(proposed, (std::vector<std::string>{"s", "st", "sto"})) << "nothing new to propose in the third pass";
  EXPECT_EQ(s.edit_text, std::optional<std::string>("sto")) << "the edit went on";
  // Here too the value differs from the one last seen, but it is not the "sto" that the edit
  // proposed, so the typed text goes.
  ops(s, boxed(std::string("elsewhere")));
  EXPECT_FALSE(s.edit_text) << "a text set from elsewhere still ends the edit";
}

TEST(TextResolver, EnterWithoutTypingReportsTheModifiersOnly) {
  const Resolver resolve = resolver(tovrin_behavior::codec::PlainText{}, {});
  TextState s;
  // No edit_text is set, so there is nothing to commit: the submit is reported with its modifiers
  // and without events. The state's own modifiers are cleared, so they cannot show up in a later
  // submit.
  s.outcome = Outcome::Submitted;
  s.submit_mods = {.primary = true, .shift = true};
  const Resolved r = resolve(s, boxed(std::string("v")), false, false);
  EXPECT_TRUE(r.events.empty());
  EXPECT_TRUE(r.submitted);
  EXPECT_TRUE(r.submit_mods.primary && r.submit_mods.shift);
  EXPECT_EQ(s.submit_mods, SubmitMods{});
}

TEST(TextResolver, AValueSetFromOutsideIsCutAtACharacterAndCommitted) {
  ResolverSettings<std::string> settings;
  settings.max_chars = 4;
  const Resolver resolve = resolver(tovrin_behavior::codec::PlainText{}, settings);
  TextState s;
  // Four characters are "abcé", which is five bytes. A limit counted in bytes would cut through
  // the middle of é.
  s.edit_text = "abcéfg";
  s.replaced_externally = true;
  s.outcome = Outcome::Committed;
  const Resolved r = resolve(s, boxed(std::string("old")), false, false);
  // The shortened text is proposed and then committed in the same pass, both times as the cut
  // "abcé".
  ASSERT_EQ(r.events.size(), 2U);
  EXPECT_EQ(r.events[0].kind, Kind::Propose);
  EXPECT_EQ(text_of(r.events[0]), "abcé");
  EXPECT_EQ(r.events[1].kind, Kind::Commit);
  EXPECT_EQ(text_of(r.events[1]), "abcé");
  EXPECT_TRUE(r.tab_or_cut) << "reported as cut";
  EXPECT_FALSE(s.replaced_externally);
}

// NaN is unequal to itself, so comparing with == would see a new value in every pass and drop what
// was typed. The box is made anew each time too, so comparing pointers would not help either.
TEST(TextResolver, ANaNBindingKeepsTypingUntilEnterCommitsTwelve) {
  const ValueOps ops = ValueOps::of<Number>();
  const Resolver resolve = resolver(tovrin_behavior::codec::NumberCodec{}, {});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TextState s;
  s.synced_value = boxed(Number(nan));
  s.edit_text = "12";
  s.edited = true;
  for (int pass = 0; pass < 3; ++pass) {
    const SharedValue bound = boxed(Number(nan));  // rebuilt every pass
    ops(s, bound);
    const Resolved r = resolve(s, bound, false, false);
    // Unlike the plain text above, a number is not proposed while it is typed; "12" stays pending
    // until Enter.
    EXPECT_TRUE(r.events.empty());
    ASSERT_EQ(s.edit_text, std::optional<std::string>("12")) << "pass " << pass;
    s.synced_value = bound;
  }
  s.outcome = Outcome::Submitted;
  const SharedValue bound = boxed(Number(nan));
  ops(s, bound);
  const Resolved r = resolve(s, bound, false, false);
  ASSERT_EQ(r.events.size(), 1U);
  EXPECT_EQ(r.events[0].kind, Kind::Commit);
  EXPECT_EQ(*r.events[0].value->get<Number>(), Number(12.0));
}

TEST(TextValueOps, DropTheEditOnlyWhenTheValueChangedFromOutside) {
  struct Case {
    const char* name;
    SharedValue seen;
    SharedValue now;
    bool dropped;
  };
  // Shared by several cases: the first compares this box with itself, the second with another box
  // of equal text. Neither may end the edit.
  const SharedValue same = boxed(std::string("a"));
  for (const Case& c : {Case{"one object", same, same, false}, Case{"equal texts", boxed(std::string("a")), same, false},
                        Case{"another text", boxed(std::string("b")), same, true},
                        Case{"another type", boxed(Number(1.0)), same, false},
                        Case{"nothing seen yet", nullptr, same, false}}) {
    SCOPED_TRACE(c.name);
    TextState s;
    s.synced_value = c.seen;
    s.edit_text = "typed";
    s.held_value = boxed(std::string("start"));
    s.pending_text = "committed";
    s.replaced_externally = true;
    ValueOps::of<std::string>()(s, c.now);
    // The typed text, the held value and the committed text go together or stay together, so no
    // half of an edit is left behind.
    EXPECT_EQ(!s.edit_text.has_value(), c.dropped);
    EXPECT_EQ(s.held_value == nullptr, c.dropped);
    EXPECT_EQ(!s.pending_text.has_value(), c.dropped);
  }
  TextState n;
  n.synced_value = boxed(Number(std::nullopt));
  n.edit_text = "3";
  ValueOps::of<Number>()(n, boxed(Number(std::nullopt)));
  EXPECT_TRUE(n.edit_text) << "two absent numbers are equal";
  // The state still remembers an absent number, so 3 counts as a change from outside and ends the
  // edit, even though the pending text is "3".
  ValueOps::of<Number>()(n, boxed(Number(3.0)));
  EXPECT_FALSE(n.edit_text);
}

TEST(TextRunOpen, LooksAtTheStagedStateThenMemory) {
  tovrin_ui_testing::Harness h;
  const gui::Id id = gui::Id::make("field");
  h.frame([&](const gui::Context& ctx) {
    runtime::memory::MemoryStage stage(ctx, id, id, false);
    EXPECT_FALSE(run_open(stage, id)) << "a missing state is closed";
    // This writes to the stage alone. The check that follows runs before write_back, so it has to
    // find the held value there and not in memory.
    stage.slot<runtime::memory::TRANSIENT, TextState>(id).held_value = boxed(std::string("start"));
    EXPECT_TRUE(run_open(stage, id));
    std::move(stage).write_back();
  });
  h.frame([&](const gui::Context& ctx) {
    // A new stage in a new frame with nothing put into its slots, so the open edit can only come
    // from what the first frame wrote back.
    runtime::memory::MemoryStage stage(ctx, id, id, false);
    EXPECT_TRUE(run_open(stage, id)) << "kept in widget memory";
    std::move(stage).write_back();
  });
}

}  // namespace
}  // namespace text_values_test
}  // namespace tovrin_ui_contract::contract::text
