// The list view's own value steps: it edits no value, so its gestures carry none. What each edit
// operation leaves, what a cancel restores, what counts as a change, and what the apply step keeps
// in a locked or disabled list.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/steps/apply.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_widgets/list/view.hpp"

namespace view_values_test {
namespace {

using tovrin_behavior::value::CancelReason;

namespace view = tovrin_ui_widgets::list::view;
namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace values = contract::values;
namespace apply = contract::steps::apply;
using ListT = view::List<std::size_t>;
using Event = values::EditEvent<values::NoValue>;
using G = values::Gesture<values::NoValue>;
using tovrin_ui_testing::Harness;

constexpr gui::Id LIST = gui::Id::from_hash(0x5a11);

void in_frame(Harness& h, const std::function<void(gui::Ui&)>& body) {
  bool ran = false;
  h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      if (!ran) body(ui);
      ran = true;
    });
  });
  h.advance(0.05);
}

// One run's context of the list over its memory; `present` is whether the run starts with a value.
struct ListRun {
  contract::CxCore core;
  contract::run::RunFacts facts{};
  runtime::env::Env env;
  std::optional<runtime::memory::MemoryStage> stage{};
  std::optional<contract::Cx<ListT>> cx{};

  ListRun(gui::Ui& ui, bool present, std::uint8_t lock = 0, bool enabled = true) : core{ui.ctx()} {
    facts.id = LIST;
    env = runtime::env::Env::of(ui);
    env.local_mut().cascade_bytes[1] = lock;
    env.local_mut().enabled = enabled;
    stage.emplace(runtime::memory::MemoryStage::open_after(ui.ctx(), LIST, LIST));
    core.stage = &*stage;
    core.facts = &facts;
    core.env = &env;
    std::shared_ptr<const values::NoValue> shown = present ? std::make_shared<const values::NoValue>() : nullptr;
    cx.emplace(core, std::make_shared<const view::ListStyle>(), &shown, !present);
  }
  ~ListRun() {
    cx.reset();
    std::move(*stage).write_back();
  }
  ListRun(const ListRun&) = delete;
  ListRun& operator=(const ListRun&) = delete;

  apply::EditState<values::NoValue>& edit() { return cx->edit_state(); }
};

// Event kinds as one line: B begin (with "-" when it started absent), P propose, C commit (with
// "-" when it came from nothing), X cancel with reason and restore (0 keep, 1 back to absent,
// 2 back to the start), S set.
std::string kinds(const std::vector<Event>& events) {
  std::string out;
  for (const Event& e : events) {
    if (!out.empty()) out += ' ';
    if (const auto* b = std::get_if<Event::Begin>(&e.kind)) {
      out += b->start ? "B" : "B-";
    } else if (std::holds_alternative<Event::Propose>(e.kind)) {
      out += 'P';
    } else if (const auto* c = std::get_if<Event::Commit>(&e.kind)) {
      out += c->from ? "C" : "C-";
    } else if (const auto* x = std::get_if<Event::Cancel>(&e.kind)) {
      out += "X" + std::to_string(static_cast<int>(x->reason)) + "/" + std::to_string(x->restore.index());
    } else {
      out += 'S';
    }
  }
  return out;
}

TEST(ListValue, EditsWithoutAValueLeaveTheirKindsAndRestoreBytes) {
  struct Case {
    const char* name;
    bool present;  // the run starts with a value
    std::function<void(contract::Cx<ListT>&)> ops;
    std::string events;
    bool shown_after;  // a value is shown after the operations
    bool changed;      // what the pipeline's changed step answers
  };
  const values::NoValue none{};
  const std::vector<Case> cases = {
      {"the first proposal opens the gesture, later ones add nothing", true,
       [&](auto& cx) { cx.propose(none), cx.propose(none), cx.propose(none); }, "B P", true, false},
      {"commit after a proposal from an absent start is a change", false,
       [&](auto& cx) { cx.propose(none), cx.commit(); }, "B- P C-", true, true},
      {"commit after a proposal from a present start changes nothing", true,
       [&](auto& cx) { cx.propose(none), cx.commit(); }, "B P C", true, false},
      {"commit with nothing proposed from an absent start cancels back to absent", false,
       [](auto& cx) { cx.begin(), cx.commit(); }, "B- X1/1", false, false},
      {"commit with nothing proposed from a present start", true, [](auto& cx) { cx.begin(), cx.commit(); }, "B C",
       true, false},
      {"commit without a gesture does nothing", false, [](auto& cx) { cx.commit(); }, "", false, false},
      {"cancel without a gesture does nothing", true, [](auto& cx) { cx.cancel(CancelReason::Escaped); }, "", true, false},
      {"a user cancel restores absence", false, [&](auto& cx) { cx.propose(none), cx.cancel(CancelReason::Escaped); }, "B- P X2/1",
       false, false},
      {"a user cancel restores presence", true, [&](auto& cx) { cx.propose(none), cx.cancel(CancelReason::Lost); }, "B P X3/2", true,
       false},
      {"a host cancel keeps what was proposed", false, [&](auto& cx) { cx.propose(none), cx.cancel(CancelReason::HostMoved); },
       "B- P X5/0", true, false},
      {"so does a removal cancel", false, [&](auto& cx) { cx.propose(none), cx.cancel(CancelReason::Removed); }, "B- P X6/0", true,
       false},
  };
  Harness h;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    in_frame(h, [&](gui::Ui& ui) {
      ListRun r(ui, c.present);
      c.ops(*r.cx);
      EXPECT_EQ(kinds(r.edit().events), c.events);
      EXPECT_EQ(r.cx->value() != nullptr, c.shown_after);
      EXPECT_EQ(contract::detail::edits_changed<values::NoValue>(r.edit().events), c.changed);
      r.cx->cancel(CancelReason::Escaped);  // leave no gesture open for the next case
    });
  }
}

// Edits queued before the run stay; of those made during it a locked or disabled list keeps only
// the cancels, and the step writes nothing anywhere: the list has no binding.
TEST(ListValue, ALockedListKeepsOnlyCancelsOfItsRun) {
  struct Case {
    const char* name;
    std::uint8_t lock;
    bool enabled;
    std::string kept;
  };
  const Case cases[] = {
      {"editable", 0, true, "S B- P X2/1 S"},
      {"locked", 3, true, "S X2/1"},
      {"disabled", 0, false, "S X2/1"},
  };
  Harness h;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    in_frame(h, [&](gui::Ui& ui) {
      ListRun r(ui, false, c.lock, c.enabled);
      auto& s = r.edit();
      s.events = {Event{Event::Set{{}, std::nullopt, {}}}};
      s.applied = 1;  // queued before the run
      s.events.push_back(Event{Event::Begin{7, std::nullopt, {}}});
      s.events.push_back(Event{Event::Propose{7, {}}});
      s.events.push_back(Event{Event::Cancel{7, CancelReason::Escaped, Event::BackToMixed{}}});
      s.events.push_back(Event{Event::Set{{}, std::nullopt, {}}});
      const ListT list;
      const contract::ApplyOutcome out = apply::apply_values(list, r.core, s);
      EXPECT_EQ(kinds(s.events), c.kept);
      EXPECT_EQ(s.applied, s.events.size());
      EXPECT_FALSE(out.written);
      EXPECT_FALSE(out.key);
    });
  }
}

}  // namespace
}  // namespace view_values_test
