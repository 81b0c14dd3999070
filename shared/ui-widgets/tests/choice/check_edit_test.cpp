// The check box's edit operations over its own context: the events each leaves, the value it then
// shows, and refused environments recording nothing.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/steps/apply.hpp>
#include <tovrin_ui_contract/runtime/edit.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/choice/check.hpp>

namespace check_edit_test {
namespace {

using tovrin_behavior::value::CancelReason;

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace values = contract::values;
using tovrin_ui_widgets::choice::check::Checkbox;
using tovrin_ui_widgets::choice::check::CheckboxStyle;
using Event = values::EditEvent<bool>;

// All cases share this id and one harness, so an edit gesture left open by one case would still be
// there for the next.
constexpr gui::Id BOX = gui::Id::from_hash(0xc4ec);

// One run of the box's context inside a frame; its memory is written back after.
struct BoxRun {
  // Holds pointers to the `stage`, `facts` and `env` members beside it, which is why copying is
  // deleted below: a copy would point into the object it came from.
  contract::CxCore core;
  contract::run::RunFacts facts{};
  runtime::env::Env env;
  std::optional<runtime::memory::MemoryStage> stage{};
  std::optional<contract::Cx<Checkbox>> cx{};

  // The order matters: the environment is changed first, the stage is opened, `core` is pointed at
  // all three parts, and `cx` is built last because it takes `core` as its way to them.
  BoxRun(gui::Ui& ui, std::optional<bool> shown, std::uint8_t lock, bool enabled) : core{ui.ctx()} {
    facts.id = BOX;
    env = runtime::env::Env::of(ui);
    // This byte carries the lock; the read-only case sets it to 1 and the others leave it at 0.
    env.local_mut().cascade_bytes[1] = lock;
    env.local_mut().enabled = enabled;
    stage.emplace(runtime::memory::MemoryStage::open_after(ui.ctx(), BOX, BOX));
    core.stage = &*stage;
    core.facts = &facts;
    core.env = &env;
    // A missing value becomes a null pointer, and the mixed flag passed with it is then true; a
    // single value gives a pointer to it and a false flag.
    std::shared_ptr<const bool> s = shown ? std::make_shared<const bool>(*shown) : nullptr;
    cx.emplace(core, std::make_shared<const CheckboxStyle>(), &s, !shown);
  }
  ~BoxRun() {
    // Goes before the write-back, because `cx` works through `core.stage` and the next line moves
    // the stage away.
    cx.reset();
    std::move(*stage).write_back();
  }
  BoxRun(const BoxRun&) = delete;
  BoxRun& operator=(const BoxRun&) = delete;
};

char yn(bool v) { return v ? 'y' : 'n'; }

// B begin (its start: y, n or - for none), P propose, C commit (end/start), X cancel
// (reason/restore: k keep, m mixed, or the value), S set (new/old).
std::string kinds(const std::vector<Event>& events) {
  std::string out;
  // Prints a start value that may be missing: `y`, `n`, or `-` for a box that was mixed.
  const auto opt = [](const std::optional<bool>& v) { return v ? yn(*v) : '-'; };
  for (const Event& e : events) {
    if (!out.empty()) out += ' ';
    if (const auto* b = std::get_if<Event::Begin>(&e.kind)) {
      out += std::string("B") + opt(b->start);
    } else if (const auto* p = std::get_if<Event::Propose>(&e.kind)) {
      out += std::string("P") + yn(p->value.get());
    } else if (const auto* c = std::get_if<Event::Commit>(&e.kind)) {
      // The new value comes first and the start second, so a box taken from unchecked to checked
      // gives "Cy/n".
      out += std::string("C") + yn(c->value.get()) + "/" + opt(c->from);
    } else if (const auto* x = std::get_if<Event::Cancel>(&e.kind)) {
      // The reason is printed as its enumerator's number, so the expected strings depend on the
      // order of `CancelReason`: Escaped prints 2, HostMoved 5 and Removed 6.
      out += "X" + std::to_string(static_cast<int>(x->reason)) + "/";
      if (const auto* back = std::get_if<Event::BackTo>(&x->restore)) {
        out += yn(back->value);
      } else {
        out += std::holds_alternative<Event::Keep>(x->restore) ? 'k' : 'm';
      }
    } else if (const auto* s = std::get_if<Event::Set>(&e.kind)) {
      out += std::string("S") + yn(s->value.get()) + "/" + opt(s->from);
    }
  }
  return out;
}

// Reports "mixed" when the flag is set and also when there is no current value, so the dereference
// below it always has a value.
std::string shown_of(const contract::Cx<Checkbox>& cx) {
  const auto& s = cx.edit_state();
  if (s.mixed || !s.current) return "mixed";
  return std::string(1, yn(*s.current));
}

// Runs `body` in one frame and then moves time on. Everything the body builds has to end inside
// the frame, as it uses that frame's ui.
void in_frame(tovrin_ui_testing::Harness& h, const std::function<void(gui::Ui&)>& body) {
  bool ran = false;
  h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      // The frame's closure may be called more than once, and a second run of the body would
      // repeat the operations and record their events again.
      if (!ran) body(ui);
      ran = true;
    });
  });
  h.advance(0.05);
}

// The same harness serves all cases in turn. Each case plays its operations on a new `BoxRun` and
// compares the recorded events and the value then shown.
TEST(CheckboxEdits, EachOperationLeavesItsEventsAndShownValue) {
  struct Case {
    const char* name;
    std::optional<bool> start;  // none: mixed
    std::uint8_t lock = 0;
    bool enabled = true;
    std::function<void(contract::Cx<Checkbox>&)> ops;
    // Compared in full, so an extra event fails as surely as a missing one.
    std::string events;
    std::string shown;
    bool outer = false;  // a dialog's outer edit runs
  };
  // The first proposal opens the gesture and records "Bn Py"; an equal one adds nothing, a
  // different one adds "Pn". A commit without a proposal keeps a single value ("Cy/y"), but a
  // mixed box has no value to commit, so the gesture ends as a cancel that restores mixed.
  const std::vector<Case> cases = {
      {"two equal proposals", false, 0, true, [](auto& cx) { cx.propose(true), cx.propose(true); }, "Bn Py", "y"},
      {"a third, different proposal", false, 0, true,
       [](auto& cx) { cx.propose(true), cx.propose(true), cx.propose(false); }, "Bn Py Pn", "n"},
      {"commit after a proposal", false, 0, true, [](auto& cx) { cx.propose(true), cx.commit(); }, "Bn Py Cy/n",
       "y"},
      {"commit from a single value without a proposal", true, 0, true, [](auto& cx) { cx.begin(), cx.commit(); },
       "By Cy/y", "y"},
      {"commit from mixed without a proposal cancels", std::nullopt, 0, true,
       [](auto& cx) { cx.begin(), cx.commit(); }, "B- X1/m", "mixed"},
      {"a host cancel keeps the proposal", false, 0, true, [](auto& cx) { cx.propose(true), cx.cancel(CancelReason::HostMoved); },
       "Bn Py X5/k", "y"},
      {"a removal cancel keeps the proposal", false, 0, true, [](auto& cx) { cx.propose(true), cx.cancel(CancelReason::Removed); },
       "Bn Py X6/k", "y"},
      {"an escape cancel reverts", false, 0, true, [](auto& cx) { cx.propose(true), cx.cancel(CancelReason::Escaped); }, "Bn Py X2/n", "n"},
      {"an escape cancel from mixed reverts to mixed", std::nullopt, 0, true,
       [](auto& cx) { cx.propose(true), cx.cancel(CancelReason::Escaped); }, "B- Py X2/m", "mixed"},
      {"commit and cancel with nothing open", true, 0, true, [](auto& cx) { cx.commit(), cx.cancel(CancelReason::Escaped); }, "", "y"},
      {"set from mixed has no old value", std::nullopt, 0, true, [](auto& cx) { cx.set(true); }, "Sy/-", "y"},
      {"read-only records nothing", false, 1, true, [](auto& cx) { cx.set(true), cx.propose(true), cx.commit(); },
       "", "n"},
      {"disabled records nothing", false, 0, false, [](auto& cx) { cx.set(true), cx.propose(true), cx.commit(); },
       "", "n"},
      {"a proposal after a cancel opens a new gesture", false, 0, true,
       [](auto& cx) { cx.propose(true), cx.cancel(CancelReason::Escaped), cx.propose(true); }, "Bn Py X2/n Bn Py", "y"},
      // Last: the held gesture stays held, as no gate runs here.
      {"a cancel during an outer edit holds the gesture", false, 0, true,
       [](auto& cx) { cx.propose(true), cx.cancel(CancelReason::Escaped), cx.propose(true); }, "Bn Py X2/n", "n", true},
  };
  tovrin_ui_testing::Harness h;
  for (const Case& c : cases) {
    in_frame(h, [&](gui::Ui& ui) {
      BoxRun r(ui, c.start, c.lock, c.enabled);
      const gui::Id dialog = gui::Id::make("check_edit_test.dialog");
      // The outer edit covers the operations and nothing else: it starts before them and has ended
      // before the checks and the closing cancel.
      if (c.outer) runtime::edit::outer_began(ui.ctx(), dialog);
      c.ops(*r.cx);
      if (c.outer) runtime::edit::outer_ended(ui.ctx(), dialog);
      // Has to be read before the cancel at the end, which would append its own event wherever the
      // case leaves a gesture open.
      EXPECT_EQ(kinds(r.cx->edit_state().events), c.events) << c.name;
      EXPECT_EQ(shown_of(*r.cx), c.shown) << c.name;
      r.cx->cancel(CancelReason::Escaped);  // leave no gesture open for the next case
    });
  }
}

}  // namespace
}  // namespace check_edit_test
