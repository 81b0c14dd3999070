// Values and bindings: a check box bound to a host flag through whole runs (what it shows, its
// shown pointer, the cancels of an open gesture whose ground moved), mixed and kept sources, the
// value bits and validity of a pass, changed edits, memo keys and choice entries.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/containers.hpp>

#include <bit>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_hash/siphash13.hpp>
#include <tovrin_host/host.hpp>
#include <tovrin_settings/remember.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "leaves.hpp"
#include "settings_tree.hpp"
#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/contract/memo.hpp"
#include "tovrin_ui_contract/contract/values.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/edit.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace values_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace values = contract::values;
using Event = values::EditEvent<bool>;
using G = values::Gesture<bool>;
using tovrin_ui_testing::Harness;

// One fixed id for every bound component in these tests. The helpers below open memory and build
// the gesture key from this same id, so a gesture seeded by hand lands in the slot that the check
// box's own run reads.
constexpr gui::Id TICK = gui::Id::from_hash(0x71c4);

// A check box: a boolean bound to the host.
struct Tick : contract::Component<Tick> {
  static constexpr contract::TypeFacts FACTS{.type_name = "values_test::Tick", .role = gui::access::Role::Window};
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  using Value = bool;
  static tovrin_ui_contract::style::cache::Styled<Style> style(const StyleKey& k,
                                                               const tovrin_ui_contract::style::cx::StyleCx& c) {
    return contract_leaves::TipText::style(k, c);
  }

  values::Bind<bool> bound{};
  // The binding is made anew from `bound` at each call, so whichever source a test puts into
  // `bound` (a host variable, a held value, a mixed or a kept one) reaches the run without further
  // code here.
  values::BindMut<bool> binding() const { return bound.binding(); }
  // The fixed size is what the read-noting test below expects back as `took`, so changing it means
  // changing that test too.
  gui::Vec2 measure(contract::MeasureCx<Tick>&) const { return {16, 16}; }

  struct Out {
    std::optional<bool> shown;
    bool mixed = false;
  };
  // Copies the value out while the context is still alive. A null `cx.value()` turns into
  // `nullopt`, which keeps "no value to show" apart from a shown `false`; `mixed` is reported
  // separately, because an empty value can also come from a kept source that holds nothing.
  Out finish(contract::Cx<Tick>&& cx) && {
    return {cx.value() != nullptr ? std::optional<bool>(*cx.value()) : std::nullopt, cx.mixed()};
  }
};

// What one run of the check box gave, copied out so that the assertions can look at it after the
// frame has ended. `pointer` shares ownership of the shown value, which also keeps its address
// from being reused while two frames are compared.
struct Shown {
  std::optional<bool> value;
  bool mixed = false;
  std::vector<Event> edits;
  std::shared_ptr<const bool> pointer;
};

// Runs the check box by hand through the typed holder instead of `show`, because the holder gives
// access to the edits and the shown pointer, which `Tick::finish` doesn't return. A source made
// with `Bind::value` refers to the caller's variable by address, so that variable must live
// through the call.
Shown show_tick(gui::Ui& ui, values::Bind<bool> bound) {
  Tick t;
  t.bound = std::move(bound);
  std::optional<Tick> slot(std::move(t).id(TICK));
  contract::LeafHooks hooks;
  contract::Typed<Tick> holder(slot, hooks);
  contract::run::run(holder, ui, contract::Placement::in_flow(), std::nullopt);
  Shown out;
  // Edits and pointer are taken before `output()`, which is called on the moved holder and
  // consumes it.
  for (const Event& e : holder.edits()) out.edits.push_back(e);
  out.pointer = holder.shown();
  const Tick::Out o = std::move(holder).output();
  out.value = o.shown;
  out.mixed = o.mixed;
  return out;
}

// The result of the first pass of a frame; later passes of the same frame see it shown already.
Shown frame_of(Harness& h, const std::function<Shown(gui::Ui&)>& body) {
  // The frame may call the body more than once, so only the first result is kept. The body has to
  // run at least once, since the result is dereferenced without a check at the end.
  std::optional<Shown> first;
  h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      Shown s = body(ui);
      if (!first) first = std::move(s);
    });
  });
  // The clock moves on after the frame, so that the next call of this helper is a later moment and
  // not a repeat of the same one.
  h.advance(0.1);
  return *first;
}

// Replaces the whole gesture in the transient slot of TICK, as if an earlier pass had left it
// there. It must come before `show_tick` in the same pass, and the stage must be written back, or
// the run would not find the seeded state.
void seed_gesture(gui::Ui& ui, const G& g) {
  auto stage = runtime::memory::MemoryStage::open_after(ui.ctx(), TICK, TICK);
  stage.slot<runtime::memory::TRANSIENT, G>(values::gesture_id(TICK)) = g;
  std::move(stage).write_back();
}

// Reads the gesture back through a stage of its own. Called after `show_tick`, it sees what the
// run left behind, not what was seeded.
G gesture_now(gui::Ui& ui) {
  auto stage = runtime::memory::MemoryStage::open_after(ui.ctx(), TICK, TICK);
  G g = stage.recall<G>(values::gesture_id(TICK));
  std::move(stage).write_back();
  return g;
}

// Publishes a cancel-all in the state of the current pass. An open gesture compares `serial` with
// its own `cancel_mark`: with mark 2 a serial of 3 is news and cancels, with mark 3 it has been
// dealt with already.
void cancel_all(gui::Ui& ui, std::uint64_t serial, std::optional<values::CancelReason> reason) {
  runtime::pass_state::with<runtime::edit::CancelAll>(ui.ctx(), [&](runtime::edit::CancelAll& c) noexcept {
    c.serial = serial;
    c.reason = reason;
  });
}

// Builds a gesture in mid-flight. `expected` is what the gesture believes the host holds by now,
// and `nullopt` means it makes no such claim. For a mixed gesture `start` is left empty and the
// argument is ignored, as there is no single value to go back to.
G open_gesture(bool start, std::optional<bool> expected, std::uint64_t mark = 0, bool mixed = false) {
  G g;
  g.state = mixed ? G::State::Mixed : G::State::Single;
  g.id = 9;
  g.cancel_mark = mark;
  if (!mixed) g.start = start;
  g.expected = expected;
  return g;
}

// The expected cancel event. Its 9 has to match the id given by `open_gesture`, because events are
// compared as a whole.
Event cancel(values::CancelReason reason, Event::Restore restore) { return Event{Event::Cancel{9, reason, restore}}; }

// Each case plays the same script: show the check box once, possibly leave it out for a frame,
// change the host, then seed an open gesture and run again. The second run must notice by itself
// that the gesture's ground has moved and emit exactly one cancel, or leave the gesture alone.
TEST(ValueStep, AnOpenGestureIsCancelledWhenItsGroundMoved) {
  struct Case {
    const char* name;
    bool skip_a_frame;                     // the check box was not shown in the pass before
    bool read_only;                        // the host's value is held by the component (form 0)
    bool host;                             // the host's value when the gesture is looked at
    G gesture;
    std::optional<std::pair<std::uint64_t, values::CancelReason>> cancel_all;
    // Empty means that the gesture survives: no edit is emitted and its state stays `Single`.
    std::optional<Event> want;
  };
  // The restore part tells the cases apart. A check box that was not shown goes back to its start
  // (`BackTo{true}`, or `BackToMixed` when it began mixed), while a cancel-all or a moved host
  // gives `Keep`. For the moved host, the gesture expects true and finds false; when it expects
  // true and finds true, nothing happens.
  const std::vector<Case> cases = {
      {"not shown last pass: the start comes back", true, false, false, open_gesture(true, std::nullopt), {},
       cancel(values::CancelReason::Gone, Event::BackTo{true})},
      {"not shown last pass, started mixed", true, false, false, open_gesture(false, std::nullopt, 0, true), {},
       cancel(values::CancelReason::Gone, Event::BackToMixed{})},
      {"a newer cancel-all", false, false, true, open_gesture(false, true, 2), std::pair{std::uint64_t{3}, values::CancelReason::Removed},
       cancel(values::CancelReason::Removed, Event::Keep{})},
      {"a cancel-all the gesture has seen", false, false, true, open_gesture(false, true, 3), std::pair{std::uint64_t{3}, values::CancelReason::Removed},
       std::nullopt},
      {"the host moved under a writable binding", false, false, false, open_gesture(false, true), {},
       cancel(values::CancelReason::HostMoved, Event::Keep{})},
      {"the host holds what the gesture wrote", false, false, true, open_gesture(false, true), {}, std::nullopt},
      {"the host moved under a read-only binding", false, true, false, open_gesture(false, true), {},
       cancel(values::CancelReason::HostMoved, Event::Keep{})},
  };
  for (const Case& c : cases) {
    // A new harness for each case, so that no gesture, cancel mark or "shown last pass" record
    // carries over from the case before.
    Harness h;
    bool host = true;
    // Called again for every run, so a held value is taken from `host` as it is at that moment,
    // while a writable one refers to the variable itself.
    const auto bind = [&] { return c.read_only ? values::Bind<bool>::held(host) : values::Bind<bool>::value(host); };
    (void)frame_of(h, [&](gui::Ui& ui) { return show_tick(ui, bind()); });
    // A frame that draws nothing in place of the check box. This gap alone is what makes the
    // gesture count as gone in the next frame.
    if (c.skip_a_frame) (void)frame_of(h, [&](gui::Ui&) { return Shown{}; });
    // Changed between the runs and not inside one, so the second run meets a host that differs
    // from what the first run showed.
    host = c.host;
    G after;
    const Shown s = frame_of(h, [&](gui::Ui& ui) {
      // The order matters: the gesture and the cancel-all must be in place before the run looks at
      // them, and the gesture is read back only afterwards.
      seed_gesture(ui, c.gesture);
      if (c.cancel_all) cancel_all(ui, c.cancel_all->first, c.cancel_all->second);
      Shown out = show_tick(ui, bind());
      after = gesture_now(ui);
      return out;
    });
    if (c.want) {
      ASSERT_EQ(s.edits.size(), 1U) << c.name;
      EXPECT_EQ(s.edits[0], *c.want) << c.name;
      EXPECT_EQ(after.state, G::State::None) << c.name;
      // Held off by the cancel, and let go by the gesture gate of the same run: nothing is pressed.
      EXPECT_FALSE(after.held) << c.name;
      // `start` is an optional, so this checks that it was emptied, not that it holds false.
      EXPECT_FALSE(after.start) << c.name;
      EXPECT_EQ(after.id, 9U) << c.name << ": the id stays";
    } else {
      EXPECT_TRUE(s.edits.empty()) << c.name;
      EXPECT_EQ(after.state, G::State::Single) << c.name;
    }
    if (c.cancel_all) {
      // The mark ends at the serial in both cancel-all cases: it moves from 2 to 3 where the
      // gesture was cancelled and stays at 3 where it had seen the serial. That keeps one
      // cancel-all from cancelling a later gesture again.
      EXPECT_EQ(after.cancel_mark, c.cancel_all->first) << c.name;
    }
  }
}

TEST(ValueStep, ACheckBoxShowsItsHostFlagAndADragsProposalKeepingItsPointerWhileUnchanged) {
  Harness h;
  bool host = true;
  // `a` stays alive to the end of the test and holds its pointer. Without that, a new value could
  // be allocated at the old address and the inequality check below would mean nothing.
  const Shown a = frame_of(h, [&](gui::Ui& ui) { return show_tick(ui, values::Bind<bool>::value(host)); });
  const Shown b = frame_of(h, [&](gui::Ui& ui) { return show_tick(ui, values::Bind<bool>::value(host)); });
  EXPECT_EQ(a.value, true);
  EXPECT_EQ(b.pointer, a.pointer) << "an unchanged value keeps its pointer";
  host = false;
  const Shown c = frame_of(h, [&](gui::Ui& ui) { return show_tick(ui, values::Bind<bool>::value(host)); });
  EXPECT_EQ(c.value, false);
  EXPECT_NE(c.pointer, a.pointer);
  const Shown d = frame_of(h, [&](gui::Ui& ui) {
    // The gesture expects false and the host holds false, so its ground has not moved and no
    // cancel gets in the way. What remains to be seen is that the proposed true is shown in place
    // of the host's false.
    G g = open_gesture(false, false);
    g.proposed = true;  // dragged over: the drag proposes
    seed_gesture(ui, g);
    return show_tick(ui, values::Bind<bool>::value(host));
  });
  EXPECT_EQ(d.value, true) << "the proposal shows during the drag";
  EXPECT_TRUE(d.edits.empty());
  EXPECT_FALSE(host) << "the host is not written by the value step";
}

// A run that measures a bound component must record which data the size depended on. The record is
// looked up by the address and type of the host variable together with the id of the component
// that read it.
TEST(ValueStep, AMeasureOfABoundValueNotesTheRead) {
  Harness h;
  bool host = true;
  runtime::reads::EarlierReads earlier;
  h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      (void)show_tick(ui, values::Bind<bool>::value(host));
      // Asked inside the pass, after the component has run, because the lookup goes through the
      // context of the running frame. If the body runs again, the later answer replaces the
      // earlier one.
      earlier = runtime::reads::earlier(
          ui.ctx(), runtime::reads::key::Place{reinterpret_cast<std::uintptr_t>(&host), runtime::type_id::of<bool>()},
          TICK);
    });
  });
  ASSERT_EQ(earlier.samples.size(), 1U);
  EXPECT_EQ(earlier.samples[0].took, (std::array<float, 2>{16.0F, 16.0F}));
  EXPECT_FALSE(earlier.measured) << "measured in the run, not in a measuring run";
}

TEST(ValueStep, MixedAndKeptSources) {
  Harness h;
  // An empty `Mixed` stands for sources that disagree; assigning a value, as done further down,
  // makes it a single one. The binding refers to `several`, and the same variable serves both
  // frames.
  values::Mixed<bool> several{};
  const Shown mixed = frame_of(h, [&](gui::Ui& ui) { return show_tick(ui, values::Bind<bool>::mixed(several)); });
  EXPECT_TRUE(mixed.mixed);
  // This checks that the optional is empty. The check after the second frame uses `EXPECT_EQ`
  // instead, because there an actual false is wanted.
  EXPECT_FALSE(mixed.value);
  several = false;
  const Shown one = frame_of(h, [&](gui::Ui& ui) { return show_tick(ui, values::Bind<bool>::mixed(several)); });
  EXPECT_FALSE(one.mixed);
  EXPECT_EQ(one.value, false);

  // Builds a kept source whose keeper answers with a fixed value, or with a null pointer when
  // `keeper` is empty. The default is set only when one is given, so each step of the fallback can
  // be tried alone.
  const auto kept = [](std::optional<bool> keeper, std::optional<bool> fallback) {
    values::Bind<bool> b = values::Bind<bool>::kept_value();
    if (fallback) b.default_value = std::make_shared<const bool>(*fallback);
    b.keeper = std::make_shared<const values::Keeper<bool>>(
        [keeper](runtime::memory::MemoryStage&, gui::Id) -> std::shared_ptr<const bool> {
          return keeper ? std::make_shared<const bool>(*keeper) : nullptr;
        });
    return b;
  };
  struct Case {
    const char* name;
    values::Bind<bool> bind;
    std::optional<bool> want;
  };
  // The order of precedence is keeper, then default, then nothing. In the third case the keeper
  // says false and the default says true, and false is shown: a kept false counts as a value and
  // does not fall through to the default.
  const std::vector<Case> cases = {
      {"a keeper with nothing and no default", kept(std::nullopt, std::nullopt), std::nullopt},
      {"a keeper with nothing and a default", kept(std::nullopt, true), true},
      {"a keeper's value", kept(false, true), false},
      {"no keeper and nothing kept", values::Bind<bool>::kept_value(), std::nullopt},
  };
  for (const Case& c : cases) {
    // A harness of its own for each case, since a kept value lives in memory under TICK and the
    // cases all use that id.
    Harness hk;
    EXPECT_EQ(frame_of(hk, [&](gui::Ui& ui) { return show_tick(ui, c.bind); }).value, c.want) << c.name;
  }

  // Written from outside a run, a kept value lives in its slot and shows from the next run.
  Harness hw;
  (void)frame_of(hw, [&](gui::Ui& ui) {
    auto stage = runtime::memory::MemoryStage::open_after(ui.ctx(), TICK, TICK);
    // The write needs an open stage and the component's id, because a kept value has no host
    // variable to go to. The `Bind` used for writing and the one shown in the next frame are
    // separate objects; they meet only through the slot of TICK.
    values::BindMut<bool> m = values::Bind<bool>::kept_value().binding();
    EXPECT_EQ(m.write(Event{Event::Set{true, std::nullopt, {}}}, stage, TICK), values::Applied::Changed);
    // Without the write-back the staged value would not reach the memory that the next frame
    // reads.
    std::move(stage).write_back();
    return Shown{};
  });
  EXPECT_EQ(frame_of(hw, [&](gui::Ui& ui) { return show_tick(ui, values::Bind<bool>::kept_value()); }).value, true);

  // With a save key the kept value goes to the host's settings and shows in the next session.
  auto host = std::make_shared<tovrin_host::Host>();
  // Settings sections held in memory, so the round trip through the host needs no file. The host
  // is shared by both sessions and is the only thing that passes from one to the other.
  host->sections = std::make_shared<tovrin_host::MemorySections>();
  const auto saved = [] {
    values::Bind<bool> b = values::Bind<bool>::kept_value();
    // The name takes over from the component's id as the address of the value, so a later session
    // finds it under the same name.
    b.save_key = runtime::memory::SaveKey::named("values_test.flag");
    return b;
  };
  {
    // The block ends the first session: its harness, and with it the interface memory, is gone
    // before the settings are read.
    Harness first;
    first.frame_input().host = host;
    (void)frame_of(first, [&](gui::Ui& ui) {
      auto stage = runtime::memory::MemoryStage::open_after(ui.ctx(), TICK, TICK);
      values::Bind<bool> b = saved();
      EXPECT_EQ(b.binding().write(Event{Event::Set{true, std::nullopt, {}}}, stage, TICK), values::Applied::Changed);
      std::move(stage).write_back();
      return Shown{};
    });
  }
  // Looks at the stored form directly, so a failure here points at the writing side, and a failure
  // in the session after it at the reading side.
  const auto section = host->setting<tovrin_settings::remember::RememberedSection>();
  const toml::node* stored = section.get("values_test.flag");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->value<bool>(), true);
  // Starts with empty interface memory. A shown true can therefore only have come from the host's
  // settings.
  Harness next;
  next.frame_input().host = host;
  EXPECT_EQ(frame_of(next, [&](gui::Ui& ui) { return show_tick(ui, saved()); }).value, true);
}

TEST(BindMut, ApplyCountsRevisionsAndKeysNameTheData) {
  int n = 1;
  std::uint64_t revision = 0;
  values::BindMut<int> counted;
  counted.source = values::bind::Counted<int>{&n, &revision, {11, 12}};
  // In `Set` the new value comes first and the old one second. The same event is applied twice:
  // the first turns 1 into 2 and raises the revision from 0 to 1, the second finds 2 already there
  // and reports `Unchanged`, although the event still names 1 as the old value. The comparison is
  // with the data, not with the event.
  EXPECT_EQ(counted.apply(values::EditEvent<int>{values::EditEvent<int>::Set{2, 1, {}}}), values::Applied::Changed);
  EXPECT_EQ(counted.apply(values::EditEvent<int>{values::EditEvent<int>::Set{2, 1, {}}}), values::Applied::Unchanged);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(revision, 1U) << "only a change counts";

  values::Mixed<int> view = 4;
  values::BindMut<int> read_only;
  read_only.source = values::bind::View<int>{&view};
  // A view takes no writes. The edit is turned down with `Unchanged`, the same answer as for a
  // write that made no difference, and the source keeps its 4.
  EXPECT_EQ(read_only.apply(values::EditEvent<int>{values::EditEvent<int>::Set{5, 4, {}}}), values::Applied::Unchanged);
  EXPECT_EQ(view, 4);

  namespace key = runtime::reads::key;
  EXPECT_FALSE(values::Bind<int>::held(3).bind_key(TICK)) << "a value the component holds has no key";
  const auto place = values::Bind<int>::value(n).bind_key(TICK);
  ASSERT_TRUE(place);
  EXPECT_EQ(std::get<key::Place>(*place).place, reinterpret_cast<std::uintptr_t>(&n));
  // The key of a counted source is built from the pair 11, 12 given with it and from the type, not
  // from the address of `n` or from the current revision. It therefore stays the same while the
  // value changes.
  EXPECT_EQ(counted.bind_key(TICK), (runtime::reads::BindKey{key::Tracked{11, 12, 0, runtime::type_id::of<int>()}}));
  // A kept value without a save key is named by its component. With one, as below, the key comes
  // from the name alone and TICK drops out, so components using the same name have the same key.
  EXPECT_EQ(values::Bind<int>::kept_value().bind_key(TICK), (runtime::reads::BindKey{key::Record{TICK}}));
  values::Bind<int> saved = values::Bind<int>::kept_value();
  saved.save_key = runtime::memory::SaveKey::named("zoom");
  EXPECT_EQ(saved.bind_key(TICK), (runtime::reads::BindKey{key::Kept{runtime::memory::memory_id("zoom")}}));
}

// ---- The pass's value slots ----

TEST(PassValues, ValueBitsValidityAndChangedEdits) {
  Harness h;
  h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      bool host = true;
      // This test builds the context and the pass by hand and calls the value queries directly,
      // without running the component. The pass works on `w`, `hooks` and `cx`, and the context is
      // given the address of `shown`, so all of them are declared first and outlive it.
      Tick w;
      w.bound = values::Bind<bool>::value(host);
      w.bound.check.fn = std::make_shared<const values::CheckFn<bool>>(values::CheckFn<bool>{
          [](const bool&) {
            // Warns whatever the value is, so the verdict below depends on the check being asked
            // at all and not on what is shown.
            return values::Validity<bool>{values::Validity<bool>::Warned{{runtime::env::label::Label::text("hm")}}};
          },
          1});
      contract::CxCore core{ui.ctx()};
      std::shared_ptr<const bool> shown = std::make_shared<const bool>(true);
      contract::Cx<Tick> cx(core, std::make_shared<const contract_leaves::TipStyle>(), &shown, false);
      contract::LeafHooks hooks;
      contract::TypedPass<Tick> pass(w, hooks, cx);
      // A reference to the context's own event list. Filling it here is what `pass.changed()` sees
      // further down.
      auto& edits = cx.edit_state().events;
      runtime::env::Env env = runtime::env::Env::of(ui);
      // Any nonzero lock byte sets the read-only bit alone, never the focus bits beside it.
      env.local_mut().cascade_bytes = {0, 7, 1};
      // The expected word has bits 0, 1, 6 and 8 set, which is 1 + 2 + 64 + 256 = 323. A byte of 7
      // joined in unchanged would set three neighbouring bits at once, so the exact comparison
      // catches a byte that was not reduced to one bit.
      EXPECT_EQ(pass.value_flags(env), 1U | 2U | (1U << 6U) | (1U << 8U));
      const auto [message, flag] = pass.validity();
      EXPECT_TRUE(message);
      EXPECT_EQ(flag, contract::ValidityKind::Warned);
      EXPECT_EQ(pass.shown_bool(), true);

      struct Case {
        const char* name;
        std::optional<Event> edit;
        bool changed;
      };
      // Changed means that the new value differs from the old one, not that there was an edit.
      // Setting true over true is an edit without a change; setting true where there was no single
      // value is a change.
      const std::vector<Case> cases = {
          {"no edits", std::nullopt, false},
          {"a set that changed", Event{Event::Set{true, false, {}}}, true},
          {"a set to the same value", Event{Event::Set{true, true, {}}}, false},
          {"a set from nothing", Event{Event::Set{true, std::nullopt, {}}}, true},
          {"a commit to the same value", Event{Event::Commit{3, true, true}}, false},
      };
      for (const Case& k : cases) {
        // Cleared for each case, so the answer rests on one edit and not on those of earlier
        // cases.
        edits.clear();
        if (k.edit) edits.push_back(*k.edit);
        EXPECT_EQ(pass.changed(), k.changed) << k.name;
      }

      // Components without a value.
      contract_leaves::TipText tip;
      contract::Cx<contract_leaves::TipText> tip_cx(core, std::make_shared<const contract_leaves::TipStyle>());
      contract::TypedPass<contract_leaves::TipText> tip_pass(tip, hooks, tip_cx);
      auto& none = tip_cx.edit_state().events;
      EXPECT_FALSE(tip_pass.value_text());
      EXPECT_FALSE(tip_pass.shown_bool());
      EXPECT_FALSE(tip_pass.changed());
      EXPECT_EQ(tip_pass.validity().second, contract::ValidityKind::None) << "no message of its own or of the text step";
      using NoEvent = values::EditEvent<values::NoValue>;
      // A component without a value has just one possible value, so going from `NoValue` to
      // `NoValue` is no change. The second event has no old value at all, and that counts as a
      // change as it does for a bool.
      none.push_back(NoEvent{NoEvent::Set{{}, values::NoValue{}, {}}});
      EXPECT_FALSE(tip_pass.changed());
      none.clear();
      none.push_back(NoEvent{NoEvent::Set{{}, std::nullopt, {}}});
      EXPECT_TRUE(tip_pass.changed()) << "from a mixed value";
    });
  });
}

// ---- Memo keys and entries ----

// A switch whose default is off, worded as a reader hears it.
template <bool WORDED>
struct Defaulted : contract::Component<Defaulted<WORDED>> {
  // The facts and style are those of the other small components here. The difference lies in the
  // two reset methods, and in `WORDED`, which decides whether the second of them exists.
  static constexpr contract::TypeFacts FACTS{.type_name = "values_test::Defaulted", .role = gui::access::Role::Window};
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  using Value = bool;
  static tovrin_ui_contract::style::cache::Styled<Style> style(const StyleKey& k,
                                                               const tovrin_ui_contract::style::cx::StyleCx& c) {
    return contract_leaves::TipText::style(k, c);
  }
  values::Bind<bool> bound{};
  values::BindMut<bool> binding() const { return bound.binding(); }
  // The default that the bound value is compared with: a host holding true differs from it, a host
  // holding false is at its default.
  std::optional<bool> reset_value() const { return false; }
  // With `WORDED` false the constraint removes the method, so the framework finds no words to use
  // instead of receiving an empty text. The "(unbound)" suffix is a probe: the test expects a
  // plain "off", which holds only if the context already carries the bound value when the words
  // are asked for.
  std::optional<std::string> reset_text(bool reset, contract::Cx<Defaulted>& cx) const
    requires WORDED
  {
    return std::string(reset ? "on" : "off") + (cx.value() != nullptr ? "" : " (unbound)");
  }
  gui::Vec2 measure(contract::MeasureCx<Defaulted>&) const { return {16, 16}; }
  contract::Response finish(contract::Cx<Defaulted>&& cx) && { return std::move(cx).response(); }
};

// A component inside a labelled field leaves a note about its reset value with the field. The note
// holds the words, if the component has them, the id of the component, and whether the current
// value differs from the default.
TEST(ResetFact, TheLabelledFieldKeepsTheResetValueInTheComponentsWords) {
  const gui::Id field = gui::Id::make("values_test.field");
  struct Case {
    const char* name;
    bool worded;
    bool host;
    tovrin_ui_contract::runtime::access::scope::ResetFact want;
  };
  // The default is false, so the words are "off" in both worded cases, whatever the host holds;
  // only the last flag follows the host. Without words the note is still made, with an empty text.
  const Case cases[] = {
      {"worded, differs", true, true, {std::string("off"), TICK, true}},
      {"worded, at its default", true, false, {std::string("off"), TICK, false}},
      {"no words", false, true, {std::nullopt, TICK, true}},
  };
  for (const Case& c : cases) {
    Harness h;
    bool host = c.host;
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        settings_tree::Node n = settings_tree::field_node(0);
        (void)std::move(n).id(field).show(ui, [&](gui::Ui& body, contract::body::BodyCx&) {
          // The two variants are separate types, so the choice has to be a branch and can't be
          // passed along as a value.
          if (c.worded) {
            Defaulted<true> d;
            d.bound = values::Bind<bool>::value(host);
            (void)std::move(d).id(TICK).show(body);
          } else {
            Defaulted<false> d;
            d.bound = values::Bind<bool>::value(host);
            (void)std::move(d).id(TICK).show(body);
          }
        });
      });
    });
    // Looked up by the id of the field, not of the check box, and after the frame is over, so the
    // note must outlast the pass that made it.
    EXPECT_EQ(tovrin_ui_contract::runtime::access::scope::last_reset(h.ctx(), field), c.want) << c.name;
  }
}

// A check box answering the framework's edit response; its update runs the case's edits.
struct Checked : contract::Component<Checked> {
  static constexpr contract::TypeFacts FACTS{.type_name = "values_test::Checked", .role = gui::access::Role::Window};
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  using Value = bool;
  static tovrin_ui_contract::style::cache::Styled<Style> style(const StyleKey& k,
                                                               const tovrin_ui_contract::style::cx::StyleCx& c) {
    return contract_leaves::TipText::style(k, c);
  }
  values::Bind<bool> bound{};
  // Borrowed, not owned: the function must outlive the run. Null means that the component makes no
  // edits.
  const std::function<void(contract::Cx<Checked>&)>* edits = nullptr;
  values::BindMut<bool> binding() const { return bound.binding(); }
  gui::Vec2 measure(contract::MeasureCx<Checked>&) const { return {16, 16}; }
  // The edits run inside the component's own update, so they take the same way through the context
  // as those of a real component.
  void update(gui::Ui&, contract::Cx<Checked>& cx) const {
    if (edits != nullptr) (*edits)(cx);
  }
  // The response is built from the component as well as from its context, so both are still whole
  // at this point.
  contract::EditResponse<bool> finish(contract::Cx<Checked>&& cx) && { return std::move(cx).edit_response(*this); }
};

TEST(EditResponse, ValueValidityChangedAndMergedEvents) {
  using Edits = std::function<void(contract::Cx<Checked>&)>;
  const Edits none = [](contract::Cx<Checked>&) {};
  const Edits flip = [](contract::Cx<Checked>& cx) { cx.set(true); };
  // Sets the value that the host already has. The table below expects the event to be reported all
  // the same, with `changed()` false.
  const Edits same = [](contract::Cx<Checked>& cx) { cx.set(false); };
  // There is no explicit begin; proposing opens the gesture. Since it also ends in the same pass,
  // the response should hold a single `Set` and not the separate steps.
  const Edits gesture = [](contract::Cx<Checked>& cx) {
    cx.propose(true);
    cx.commit();
  };
  // The verdict depends on the value: true is warned about, false is valid. With a host that
  // starts at false, a warning shows that the check saw the value after the edit.
  const auto warn = std::make_shared<const values::CheckFn<bool>>(values::CheckFn<bool>{
      [](const bool& v) {
        return v ? values::Validity<bool>{values::Validity<bool>::Warned{{runtime::env::label::Label::text("on")}}}
                 : values::Validity<bool>{values::Validity<bool>::Valid{}};
      },
      1});
  struct Case {
    const char* name;
    bool mixed;
    const Edits* edits;
    bool checked;
    // Two layers, because an engaged outer optional with an empty inner one says "mixed", as in
    // the last case. That is not the same as an empty outer one.
    std::optional<std::optional<bool>> value;
    bool changed;
    std::size_t events;
    std::size_t validity;  // the verdict's alternative
  };
  // The check is attached only in the case of the warned value. There the edit turns false into
  // true and the verdict has index 2; the plain flip makes the same edit without a check and stays
  // at index 0, which is valid.
  const Case cases[] = {
      {"untouched", false, &none, false, std::optional<bool>(false), false, 0, 0},
      {"set to another value", false, &flip, false, std::optional<bool>(true), true, 1, 0},
      {"set to the same value", false, &same, false, std::optional<bool>(false), false, 1, 0},
      {"a gesture in one pass is one set", false, &gesture, false, std::optional<bool>(true), true, 1, 0},
      {"a warned value", false, &flip, true, std::optional<bool>(true), true, 1, 2},
      {"mixed", true, &none, false, std::optional<bool>(), false, 0, 0},
  };
  for (const Case& c : cases) {
    Harness h;
    bool host = false;
    values::Mixed<bool> several;
    std::optional<contract::EditResponse<bool>> out;
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        Checked w;
        w.bound = c.mixed ? values::Bind<bool>::mixed(several) : values::Bind<bool>::value(host);
        if (c.checked) w.bound.check.fn = warn;
        w.edits = c.edits;
        std::optional<Checked> slot(std::move(w).id(TICK));
        auto r = contract::show_leaf_in_flow(slot, ui);
        // The first pass counts. A later pass of the same frame could start from a host that
        // already has the edit, and would then report no change.
        if (!out) out = std::move(r);
      });
    });
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(out->value, c.value) << c.name;
    EXPECT_EQ(out->mixed(), c.mixed) << c.name;
    EXPECT_EQ(out->changed(), c.changed) << c.name;
    EXPECT_EQ(out->events.size(), c.events) << c.name;
    // Compares addresses to find the gesture case in the table. The guard against an empty list
    // keeps a failed count above from turning into an access out of range.
    if (c.edits == &gesture && !out->events.empty()) {
      EXPECT_TRUE(std::holds_alternative<Event::Set>(out->events[0].kind)) << "begin, propose and commit merge";
    }
    EXPECT_EQ(out->validity.kind.index(), c.validity) << c.name;
    EXPECT_EQ(out->id(), TICK) << c.name;
  }
}

// A form row: its footer notes the message its body handed up, as a field shows it over its help.
struct Row : contract::Component<Row> {
  static constexpr contract::TypeFacts FACTS{.type_name = "values_test::Row", .role = gui::access::Role::Group};
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  static tovrin_ui_contract::style::cache::Styled<Style> style(const StyleKey& k,
                                                               const tovrin_ui_contract::style::cx::StyleCx& c) {
    return contract_leaves::TipText::style(k, c);
  }
  // The lambda is called on the spot, so every row starts with a label at its side and a footer.
  // Without the footer there would be no place where the message of the body is noted.
  contract::container::ContainerProps props = [] {
    contract::container::ContainerProps p;
    p.label = contract::props::Label::text("Size");
    p.side_label = contract::label::props::SideLabel{};
    p.with_footer({});
    return p;
  }();
  // Set by the test before the row is shown; the footer writes through it without asking whether
  // it is null.
  std::optional<std::string>* footer_saw = nullptr;
  void header(gui::Ui&, contract::body::BodyCx&) {}
  void footer(gui::Ui&, contract::body::BodyCx& b) {
    // A measuring run is skipped, so the note comes from a run that really shows the row.
    if (b.measuring) return;
    // Emptied first, so that a pass without a message wipes what an earlier pass noted. The second
    // half of the test relies on this.
    footer_saw->reset();
    // The tone is added to the text as a suffix, so one string carries both and the test can check
    // them separately.
    if (b.message) *footer_saw = std::string(b.message->first.label.debug()) + (b.message->second == tovrin_theme::variant::Tone::Warn ? " warn" : "");
  }
  contract::Response finish(contract::Cx<Row>&& cx) && { return std::move(cx).response(); }
};

TEST(BodyMessage, ARowsFooterGetsTheMessageItsContentHandedUp) {
  Harness h;
  const auto warn_on = std::make_shared<const values::CheckFn<bool>>(values::CheckFn<bool>{
      [](const bool& v) {
        return v ? values::Validity<bool>{values::Validity<bool>::Warned{{runtime::env::label::Label::text("Too big")}}}
                 : values::Validity<bool>{values::Validity<bool>::Valid{}};
      },
      1});
  bool host = true;
  std::optional<std::string> saw;
  // Shows the row with the check box as its content. The check sits on the inner component and the
  // footer belongs to the outer one, so the text can only get there by being handed up.
  const auto frame = [&] {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        Row row;
        row.footer_saw = &saw;
        (void)std::move(row).id(gui::Id::make("values_test.row")).show(ui, [&](gui::Ui& body, contract::body::BodyCx&) {
          Tick t;
          t.bound = values::Bind<bool>::value(host);
          t.bound.check.fn = warn_on;
          (void)std::move(t).id(TICK).show(body);
        });
      });
    });
    h.advance(0.1);
  };
  // Two frames before looking, so the test asks only for the settled state and not in which of the
  // frames the message first reaches the footer.
  frame();
  frame();
  ASSERT_TRUE(saw) << "the message of the last pass";
  EXPECT_NE(saw->find("Too big"), std::string::npos) << *saw;
  EXPECT_TRUE(saw->ends_with(" warn")) << *saw;
  // The check box is now valid. `saw` still holds the warning from before, so it ends up empty
  // only if the footer ran again and got no message.
  host = false;
  frame();
  frame();
  EXPECT_FALSE(saw) << "a valid value hands nothing up";
}

TEST(MemoKey, StreamsSipHashAndChangesEveryPassOnlyWithAContext) {
  contract::memo::MemoKey plain;
  plain.write(std::string_view("abc"));
  // The key of a text equals the plain hash of its bytes, which means that no length or end mark
  // is written along with it.
  EXPECT_EQ(plain.finish(), tovrin_hash::siphash13::hash("abc"));
  const std::uint64_t before = plain.finish();
  plain.changes_every_pass();
  EXPECT_EQ(plain.finish(), before) << "without a context nothing is written";

  Harness h;
  std::vector<std::uint64_t> keys;
  for (int i = 0; i < 2; ++i) {
    h.frame([&](const gui::Context& c) {
      // Given a context, the key takes in something that differs from pass to pass. The key itself
      // is made anew each time, so the difference can't come from earlier writes.
      contract::memo::MemoKey k(c);
      k.changes_every_pass();
      keys.push_back(k.finish());
    });
  }
  // A frame may run its body more than once, hence at least two keys and not exactly two. The
  // first and the last come from different frames.
  ASSERT_GE(keys.size(), 2U);
  EXPECT_NE(keys.front(), keys.back());

  const auto fn = std::make_shared<const values::CheckFn<int>>(
      values::CheckFn<int>{[](const int&) { return values::Validity<int>{values::Validity<int>::Valid{}}; }, 42});
  // Takes the base `Checker`, so the key is asked for through the interface that a component would
  // use.
  const auto key_of = [](const values::Checker<int>& c) {
    contract::memo::MemoKey k;
    c.key(k);
    return k.finish();
  };
  // The checks share one function and vary in the input stored beside it. The key must tell apart
  // 1.5 from 2.5, a present input from an absent one and a check from none; otherwise a remembered
  // result would be used again for a check that now judges differently.
  const values::WithInputs<int> a({fn}, 1.5);
  const values::WithInputs<int> same({fn}, 1.5);
  const values::WithInputs<int> other({fn}, 2.5);
  const values::WithInputs<int> unchecked({}, 1.5);
  const values::WithInputs<int> absent({fn}, std::optional<double>{});
  EXPECT_EQ(key_of(a), key_of(same));
  EXPECT_NE(key_of(a), key_of(other));
  EXPECT_NE(key_of(a), key_of(unchecked));
  EXPECT_NE(key_of(a), key_of(absent));
  contract::memo::MemoKey marker;
  marker.push(0);
  // The input goes in by its bit pattern, so the expected key is built from the same 8 bytes and
  // no rounding or text form is involved.
  marker.push64(std::bit_cast<std::uint64_t>(1.5));
  EXPECT_EQ(key_of(unchecked), marker.finish()) << "a 4-byte marker 0, then the 8 bytes of the input";
  EXPECT_EQ(unchecked.validity(3).kind.index(), 0U) << "without a check every value is valid";
}

TEST(Entries, StepStopsAreTheEnabledItemsThatStop) {
  // Five entries, each but the first and last left out for a reason of its own: "two" is disabled,
  // the third is text and no item, and "three" is enabled but marked as no stop.
  std::vector<values::Entry<int>> entries;
  entries.push_back(values::Entry<int>::make("one", 1));
  entries.push_back(values::Entry<int>::make("two", 2));
  entries.back().item->enabled = false;
  entries.emplace_back();
  entries.back().kind = values::Entry<int>::Kind::Text;
  entries.push_back(values::Entry<int>::make("three", 3));
  entries.back().item->stop = false;
  entries.push_back(values::Entry<int>::make("four", 4));
  // The results are positions in the whole list, not among the items or the stops: "four" is
  // reported as 4 although it is only the second stop.
  EXPECT_EQ(values::step_stops<int>(entries), (std::vector<std::size_t>{0, 4}));
  // What `make` gives without further settings: enabled and not flagged. The changes made to other
  // entries have not touched this one.
  EXPECT_TRUE(entries[0].item->enabled);
  EXPECT_FALSE(entries[0].item->flag);
}

}  // namespace
}  // namespace values_test
