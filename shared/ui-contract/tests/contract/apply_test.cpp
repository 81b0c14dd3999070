// Edits of a value: the gesture each edit operation keeps, the apply step's outcome over every
// binding form, validity verdicts, refused edits and the settle step's deferred edits.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "steps_fixture.hpp"
#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/steps/apply.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/edit.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace apply_test {
namespace {

using tovrin_behavior::value::CancelReason;

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace values = contract::values;
namespace apply = contract::steps::apply;
using Event = values::EditEvent<int>;
using G = values::Gesture<int>;
using steps_fixture::in_frame;
using tovrin_ui_testing::Harness;

// Every run in these tests opens its memory under this one id, so a gesture left open by one run
// is still there for the next run on the same harness.
constexpr gui::Id FIELD = gui::Id::from_hash(0xa991);

// A number field bound to the host.
struct Number : contract::Component<Number>, steps_fixture::Styled {
  static constexpr contract::TypeFacts FACTS{.type_name = "apply_test::Number", .role = gui::access::Role::Window};
  using Value = int;
  values::Bind<int> bound{};
  // The method is const yet hands out a mutable binding, so the apply step can write to the host's
  // variable through a `Number` it only reads.
  values::BindMut<int> binding() const { return bound.binding(); }
  gui::Vec2 measure(contract::MeasureCx<Number>&) const { return {40, 20}; }
};

// One run's context over the field's memory, inside a frame; memory is written back after.
struct EditRun {
  // `core` keeps raw pointers to `facts`, `env` and `stage` below, and `cx` is built over `core`.
  // These members therefore have to live together and stay at fixed addresses for the whole run.
  contract::CxCore core;
  contract::run::RunFacts facts{};
  runtime::env::Env env;
  std::optional<runtime::memory::MemoryStage> stage{};
  std::optional<contract::Cx<Number>> cx{};

  // An empty `shown` starts the run mixed: the context gets a null value and a true mixed flag.
  // `lock` and `enabled` go into this run's own environment, which is how a test makes the field
  // refuse edits. Memory is opened and hooked into `core` before the context is built over it.
  EditRun(gui::Ui& ui, std::optional<int> shown, std::uint8_t lock = 0, bool enabled = true) : core{ui.ctx()} {
    facts.id = FIELD;
    env = runtime::env::Env::of(ui);
    env.local_mut().cascade_bytes[1] = lock;
    env.local_mut().enabled = enabled;
    stage.emplace(runtime::memory::MemoryStage::open_after(ui.ctx(), FIELD, FIELD));
    core.stage = &*stage;
    core.facts = &facts;
    core.env = &env;
    std::shared_ptr<const int> s = shown ? std::make_shared<const int>(*shown) : nullptr;
    cx.emplace(core, std::make_shared<const contract_leaves::TipStyle>(), &s, !shown);
  }
  // The context goes first, since it works through `core`, which points at the stage that is moved
  // from on the next line. Writing back is what lets the next run see this run's gesture,
  // including its held flag.
  ~EditRun() {
    cx.reset();
    std::move(*stage).write_back();
  }
  // A copy's `core` would still point at the facts, environment and stage of the object it was
  // copied from.
  EditRun(const EditRun&) = delete;
  EditRun& operator=(const EditRun&) = delete;

  apply::EditState<int>& edit() { return cx->edit_state(); }
  // Reads the gesture record from the memory stage rather than asking the context, so a test can
  // check what would be carried to the next run.
  G gesture() const { return stage->recall<G>(values::gesture_id(FIELD)); }
};

// Event kinds as one line: B begin, P propose, C commit, X cancel (with reason and restore), S set.
std::string kinds(const std::vector<Event>& events) {
  std::string out;
  for (const Event& e : events) {
    if (!out.empty()) out += ' ';
    // The cases follow the order of the event's alternatives, so reordering them would silently
    // change the letters. In a cancel, the number after the slash is the restore alternative: 0
    // keeps the value, 1 brings back the mix, 2 goes back to a start value. `X2/2` is thus an
    // escape that returns to the start.
    switch (e.kind.index()) {
      case 0: out += 'B'; break;
      case 1: out += "P" + std::to_string(std::get<Event::Propose>(e.kind).value); break;
      case 2: out += "C" + std::to_string(std::get<Event::Commit>(e.kind).value); break;
      case 3: {
        const auto& c = std::get<Event::Cancel>(e.kind);
        out += "X" + std::to_string(static_cast<int>(c.reason)) + "/" + std::to_string(c.restore.index());
        break;
      }
      default: out += "S" + std::to_string(std::get<Event::Set>(e.kind).value); break;
    }
  }
  return out;
}

// Testing `current` as well as the flag keeps the dereference below from reading an empty value.
std::string shown_of(const apply::EditState<int>& s) {
  if (s.mixed || !s.current) return "mixed";
  return std::to_string(*s.current);
}

TEST(EditGesture, EachOperationLeavesItsEventsAndValue) {
  struct Case {
    const char* name;
    std::optional<int> start;  // none: a mixed start
    std::function<void(contract::Cx<Number>&)> ops;
    std::string events;
    std::string shown;
  };
  // A first proposal opens the gesture itself, hence `B` before `P2` without a call to `begin`.
  // Repeating the same value adds no event. A commit with no proposal takes the start value,
  // giving `C1`, but a mixed start has no single value to commit, so that gesture ends as a cancel
  // that restores the mix, `X1/1`.
  const std::vector<Case> cases = {
      {"two different proposals", 1, [](auto& cx) { cx.propose(2), cx.propose(3); }, "B P2 P3", "3"},
      {"two equal proposals", 1, [](auto& cx) { cx.propose(2), cx.propose(2); }, "B P2", "2"},
      {"commit from a single value without a proposal", 1, [](auto& cx) { cx.begin(), cx.commit(); }, "B C1", "1"},
      {"commit from a mixed start without a proposal", std::nullopt, [](auto& cx) { cx.begin(), cx.commit(); },
       "B X1/1", "mixed"},
      {"commit after proposals", 1, [](auto& cx) { cx.propose(4), cx.commit(); }, "B P4 C4", "4"},
      {"cancel by the host keeps the value", 1, [](auto& cx) { cx.propose(4), cx.cancel(CancelReason::HostMoved); }, "B P4 X5/0", "4"},
      {"cancel by the user restores the start", 1, [](auto& cx) { cx.propose(4), cx.cancel(CancelReason::Escaped); }, "B P4 X2/2", "1"},
      {"cancel from a mixed start restores the mix", std::nullopt, [](auto& cx) { cx.propose(4), cx.cancel(CancelReason::Lost); },
       "B P4 X3/1", "mixed"},
      {"cancel with nothing open does nothing", 1, [](auto& cx) { cx.cancel(CancelReason::Escaped); }, "", "1"},
      {"set outside a gesture", 1, [](auto& cx) { cx.set(8); }, "S8", "8"},
      {"a second begin while open does nothing", 1, [](auto& cx) { cx.begin(), cx.begin(); }, "B", "1"},
  };
  // One harness serves the whole table, so field memory outlives each case.
  Harness h;
  for (const Case& c : cases) {
    in_frame(h, [&](gui::Ui& ui) {
      EditRun r(ui, c.start);
      c.ops(*r.cx);
      EXPECT_EQ(kinds(r.edit().events), c.events) << c.name;
      EXPECT_EQ(shown_of(r.edit()), c.shown) << c.name;
      r.cx->cancel(CancelReason::Escaped);  // leave no gesture open for the next case
    });
  }
}

// The three frames form one sequence over the same memory: the first cancels during a press and
// leaves the held flag set, the second shows the flag blocking a new gesture, and the third clears
// it by releasing. They can't be reordered or split across harnesses.
TEST(EditGesture, PhasesAndTheHeldFlag) {
  Harness h;
  in_frame(h, [](gui::Ui& ui) {
    EditRun r(ui, 1);
    EXPECT_EQ(r.cx->gesture(), apply::GesturePhase::None);
    r.cx->begin();
    EXPECT_EQ(r.cx->gesture(), apply::GesturePhase::Began);
    r.cx->propose(2);
    EXPECT_EQ(r.cx->gesture(), apply::GesturePhase::Changing);
    // Cancelled while its part is still pressed: held off.
    r.core.press.phase = tovrin_ui_contract::runtime::sensing::Phase::Held;
    r.cx->cancel(CancelReason::Escaped);
    EXPECT_EQ(r.cx->gesture(), apply::GesturePhase::Cancelled);
    EXPECT_TRUE(r.gesture().held);
  });
  in_frame(h, [](gui::Ui& ui) {
    EditRun r(ui, 1);
    // Each run builds a new `core`, so the press has to be set again; only the gesture record
    // comes over from the frame before. The gate reads this phase, so it must be set before the
    // gate runs.
    r.core.press.phase = tovrin_ui_contract::runtime::sensing::Phase::Held;
    apply::gesture_gate<int>(r.core);
    r.cx->propose(5);
    EXPECT_EQ(kinds(r.edit().events), "") << "ignored while the press lasts";
  });
  in_frame(h, [](gui::Ui& ui) {
    EditRun r(ui, 1);
    // The phase is left at its default here, which the gate takes as a release and clears the
    // flag. Without this call the proposal below would meet the flag stored by the first frame.
    apply::gesture_gate<int>(r.core);  // released
    EXPECT_FALSE(r.gesture().held);
    r.cx->propose(5);
    EXPECT_EQ(kinds(r.edit().events), "B P5") << "a new gesture after the release";
    r.cx->commit();
    // The commit has closed the stored gesture, not just added its event.
    EXPECT_EQ(r.gesture().state, G::State::None);
  });
}

TEST(EditGesture, RefusedEnvironmentsDropEveryEditButCancel) {
  Harness h;
  struct Case {
    const char* name;
    std::uint8_t lock;
    bool enabled;
  };
  // Each case trips one condition alone: a lock byte on an enabled field, then a disabled field
  // without a lock.
  for (const Case c : {Case{"locked", 3, true}, Case{"disabled", 0, false}}) {
    int host = 1;
    in_frame(h, [&](gui::Ui& ui) {
      EditRun r(ui, 1, c.lock, c.enabled);
      // None of the three calls leaves an event, so the refusal already takes effect at the
      // operation, before any apply step runs.
      r.cx->set(2);
      r.cx->propose(3);
      r.cx->begin();
      EXPECT_TRUE(r.edit().events.empty()) << c.name;
      // Events that reached the list before the refusal: the apply step keeps the cancels only.
      r.edit().events = {Event{Event::Set{7, 1, {}}}, Event{Event::Cancel{4, CancelReason::Escaped, Event::BackTo{1}}}};
      Number n;
      n.bound = values::Bind<int>::value(host);
      // The set of 7 is removed from the list and only the cancel is left, so the host still holds
      // 1 after the frame.
      const contract::ApplyOutcome out = apply::apply_values(n, r.core, r.edit());
      EXPECT_EQ(kinds(r.edit().events), "X2/2") << c.name;
      EXPECT_FALSE(out.written) << c.name;
      EXPECT_FALSE(out.key) << c.name;
    });
    EXPECT_EQ(host, 1) << c.name;
  }
}

TEST(EditGesture, BeginAndSetCarryTheEnvironmentsEditOrigin) {
  Harness h;
  in_frame(h, [](gui::Ui& ui) {
    EditRun r(ui, 1);
    const runtime::edit::EditOrigin origin{std::make_shared<const std::string>("typed"), 7, 9};
    // The origin has to be in the environment before the first edit, because the proposal opens
    // the gesture and its begin event takes the source at that moment.
    r.env.local_mut().inherited_mut().values.set(origin);
    r.cx->propose(2);
    r.cx->commit();
    r.cx->set(3);
    const auto& events = r.edit().events;
    // This assertion stops the test on a mismatch, so the fixed indices 0 and 3 below do refer to
    // a begin and a set.
    ASSERT_EQ(kinds(events), "B P2 C2 S3");
    const tovrin_behavior::value::EditSource expected{origin.text, 7, 9};
    EXPECT_EQ(std::get<Event::Begin>(events[0].kind).source, expected);
    EXPECT_EQ(std::get<Event::Set>(events[3].kind).source, expected);
  });
  in_frame(h, [](gui::Ui& ui) {
    EditRun r(ui, 1);
    r.cx->set(3);
    EXPECT_EQ(std::get<Event::Set>(r.edit().events[0].kind).source, tovrin_behavior::value::EditSource{})
        << "no origin: empty";
  });
}

TEST(ApplyStep, OutcomesOverTheBindingForms) {
  struct Case {
    const char* name;
    // Takes the case's host value and revision by reference, so a binding can write to the locals
    // that are checked after the frame.
    std::function<values::Bind<int>(int&, std::uint64_t&)> bind;
    std::function<void(contract::Cx<Number>&)> ops;
    int host;
    std::uint64_t revision;
    bool written;
    bool shown_changed;  // the operations already show their value: only the step's own changes count
    bool repaint_only;
  };
  const auto plain = [](int& v, std::uint64_t&) { return values::Bind<int>::value(v); };
  const auto counted = [](int& v, std::uint64_t& rev) {
    return values::Bind<int>{values::bind::Counted<int>{&v, &rev, {1, 2}}};
  };
  const auto commit_only = [](int& v, std::uint64_t&) {
    auto b = values::Bind<int>::value(v);
    b.commit_only = true;
    return b;
  };
  // This binding holds its own 1 and ignores the host variable. With nowhere to write, a set of 5
  // leaves the host at 1 and the outcome asks only for a repaint.
  const auto view = [](int&, std::uint64_t&) { return values::Bind<int>::held(1); };
  // `written` reports that a write took place, not that the end value differs: in "changed back"
  // the host goes 1, 6, 1 and the flag is still true. The counted case moves 1 to 2 to 3 for two
  // revisions, and its commit of 3 adds none because the value is already there. In the
  // commit-only case the proposal of 4 is shown while the host stays at 1.
  const std::vector<Case> cases = {
      {"unchanged", plain, [](auto& cx) { cx.set(1); }, 1, 0, false, false, false},
      {"changed", plain, [](auto& cx) { cx.set(6); }, 6, 0, true, false, false},
      {"changed back", plain, [](auto& cx) { cx.propose(6), cx.cancel(CancelReason::Escaped); }, 1, 0, true, false, false},
      {"counted: one revision per change", counted, [](auto& cx) { cx.propose(2), cx.propose(3), cx.commit(); },
       3, 2, true, false, false},
      {"counted: a kept cancel counts nothing", counted, [](auto& cx) { cx.propose(2), cx.cancel(CancelReason::HostMoved); }, 2, 1, true,
       false, false},
      {"commit only: proposals show, the commit writes", commit_only, [](auto& cx) { cx.propose(4); }, 1, 0, false,
       false, false},
      {"read only: the host must take it", view, [](auto& cx) { cx.set(5); }, 1, 0, false, false, true},
  };
  Harness h;
  for (const Case& c : cases) {
    int host = 1;
    std::uint64_t revision = 0;
    in_frame(h, [&](gui::Ui& ui) {
      EditRun r(ui, 1);
      Number n;
      n.bound = c.bind(host, revision);
      c.ops(*r.cx);
      const contract::ApplyOutcome out = apply::apply_values(n, r.core, r.edit());
      EXPECT_EQ(out.written, c.written) << c.name;
      EXPECT_EQ(out.shown_changed, c.shown_changed) << c.name;
      EXPECT_EQ(out.repaint_only, c.repaint_only) << c.name;
      // A second apply walks nothing new.
      const contract::ApplyOutcome again = apply::apply_values(n, r.core, r.edit());
      EXPECT_FALSE(again.written || again.shown_changed) << c.name;
      // The commit-only case still has its gesture open here. The cancel closes it for the next
      // case, and as no apply follows, it can't alter the host value checked below.
      r.cx->cancel(CancelReason::Escaped);
    });
    EXPECT_EQ(host, c.host) << c.name;
    EXPECT_EQ(revision, c.revision) << c.name;
  }
}

TEST(ApplyStep, ValidityCorrectsRejectsAndReports) {
  // Builds a binding whose accepted range is 0 to 100 inclusive: 500 is corrected to 100, -4 is
  // rejected with a message, and 100 itself passes unchanged.
  const auto checked = [](int& host) {
    auto b = values::Bind<int>::value(host);
    b.check.fn = std::make_shared<const values::CheckFn<int>>(values::CheckFn<int>{
        [](const int& v) {
          using Vd = values::Validity<int>;
          if (v > 100) return Vd{Vd::Corrected{100}};
          if (v < 0) return Vd{Vd::Rejected{{runtime::env::label::Label::text("no")}}};
          return Vd{Vd::Valid{}};
        },
        1});
    return b;
  };
  Harness h;
  int host = 1;
  in_frame(h, [&](gui::Ui& ui) {
    EditRun r(ui, 1);
    Number n;
    n.bound = checked(host);
    r.cx->set(500);
    // The set had already put 500 on show, so the correction to 100 is a change made by the step
    // itself, and that is what the flag reports.
    EXPECT_TRUE(apply::apply_values(n, r.core, r.edit()).shown_changed);
    EXPECT_EQ(kinds(r.edit().events), "S100") << "corrected before it reaches the binding";
    EXPECT_EQ(shown_of(r.edit()), "100");
  });
  EXPECT_EQ(host, 100);
  in_frame(h, [&](gui::Ui& ui) {
    EditRun r(ui, 100);
    Number n;
    n.bound = checked(host);
    r.cx->set(-4);
    const auto out = apply::apply_values(n, r.core, r.edit());
    EXPECT_EQ(kinds(r.edit().events), "") << "a rejected set is dropped";
    EXPECT_FALSE(out.written);
    EXPECT_EQ(shown_of(r.edit()), "100") << "and the field shows what it showed before";
    // A rejected commit becomes a cancel back to the start; the rejected proposal never stays.
    n.bound.commit_only = true;
    // The earlier set was dropped from the list, so these events start from an empty one. The
    // proposal of -3 stays recorded as `P-3`, but the commit is replaced by a cancel with restore
    // form 2, which puts 100 back on show.
    r.cx->propose(-3);
    r.cx->commit();
    (void)apply::apply_values(n, r.core, r.edit());
    EXPECT_EQ(kinds(r.edit().events), "B P-3 X0/2");
    EXPECT_EQ(shown_of(r.edit()), "100");
  });
  EXPECT_EQ(host, 100) << "a rejected value never reaches the host";
  // The message reaches the pass's validity.
  in_frame(h, [&](gui::Ui& ui) {
    // The run shows -2 while the host still holds 100, which the check would accept. The rejected
    // verdict therefore comes from the shown value.
    EditRun r(ui, -2);
    Number n;
    n.bound = checked(host);
    contract::LeafHooks hooks;
    contract::TypedPass<Number> pass(n, hooks, *r.cx);
    EXPECT_EQ(pass.validity().second, contract::ValidityKind::Rejected);
    EXPECT_TRUE(pass.validity().first);
  });
}

TEST(SettleStep, DeferredEditsOfTheRightTypeOnly) {
  Harness h;
  int host = 1;
  in_frame(h, [&](gui::Ui& ui) {
    EditRun r(ui, 1);
    Number n;
    n.bound = values::Bind<int>::value(host);
    // The box holds an edit of a string value, which doesn't match this field's `int`, so settling
    // must pass over it rather than convert "9".
    apply::defer_edit(r.core, runtime::AnyBox::of(values::EditEvent<std::string>{
                                  values::EditEvent<std::string>::Set{"9", std::nullopt, {}}}));
    apply::defer_edit(r.core, runtime::AnyBox::of(Event{Event::Cancel{0, CancelReason::Escaped, Event::Keep{}}}));
    auto out = apply::settle_values(n, r.core, r.edit());
    EXPECT_EQ(kinds(r.edit().events), "") << "another type and a cancel without a gesture change nothing";
    EXPECT_FALSE(out.written);
    // A whole gesture is queued in order before one settle. The commit is deferred without a start
    // value; settling fills it from the gesture's begin, so `from` becomes 1, and the same call
    // writes 3 to the host.
    apply::defer_edit(r.core, runtime::AnyBox::of(Event{Event::Begin{0, 1, {}}}));
    apply::defer_edit(r.core, runtime::AnyBox::of(Event{Event::Propose{0, 3}}));
    apply::defer_edit(r.core, runtime::AnyBox::of(Event{Event::Commit{0, 3, std::nullopt}}));
    out = apply::settle_values(n, r.core, r.edit());
    EXPECT_EQ(kinds(r.edit().events), "B P3 C3");
    const auto& commit = std::get<Event::Commit>(r.edit().events[2].kind);
    EXPECT_EQ(commit.from, 1) << "the commit's start follows the gesture it closed";
    EXPECT_TRUE(out.written);
    // Deferred events go through the same gesture record as direct edits, so the deferred commit
    // leaves nothing open in memory.
    EXPECT_EQ(r.gesture().state, G::State::None);
  });
  EXPECT_EQ(host, 3);
}

}  // namespace
}  // namespace apply_test
