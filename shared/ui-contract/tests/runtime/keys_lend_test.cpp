// Lent intents and the window-level cancel: submit and cancel lent to a borrowing component and
// given back once, a scope's Escape outcomes, the window offer with a canvas and with a text entry,
// and the cancels handed on to the window that takes them.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/response.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/frame/per_viewport.hpp>
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_contract/runtime/keys/stage.hpp>
#include <tovrin_ui_contract/runtime/toolkit/pass.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::keys::intents {
namespace keys_lend_test {
namespace {

// The tests speak of submit and cancel; the intents behind these words are Confirm and Dismiss.
const Intent SUBMIT{Intent::Confirm{}};
const Intent CANCEL{Intent::Dismiss{}};
const Intent ACTIVATE{Intent::Activate{}};

gui::Id id(const char* name) { return gui::Id::make(name); }

// Puts intents straight into a node's bundle without running the routing pass, creating the bundle
// if needed. Repeated calls append, so what an earlier step of a test left behind still counts. An
// empty NodeKey stands for the window level.
void seed(const gui::Context& ctx, const NodeKey& node, std::vector<Intent> items) {
  with_stage(ctx, [&](Stage& s) noexcept {
    for (auto& i : items) s.routed[node].items.push_back(Item{std::move(i), std::nullopt, false});
  });
}

std::size_t count(const gui::Context& ctx, const NodeKey& node, const Intent& intent) {
  return with_stage(ctx, [&](Stage& s) noexcept {
    // A lookup with find keeps counting free of side effects; indexing the map would add an empty
    // bundle for a node that has none.
    const auto it = s.routed.find(node);
    if (it == s.routed.end()) return std::size_t{0};
    return static_cast<std::size_t>(std::count_if(it->second.items.begin(), it->second.items.end(),
                                                  [&](const Item& i) { return i.intent == intent; }));
  });
}

// The borrower's run: lend, read, take what `takes` names, settle, give back.
void borrow(const gui::Context& c, const NodeKey& borrower, const NodeKey& source, bool window_too,
            const std::vector<Intent>& takes) {
  // The same Lent must go to both lend and give_back, because it carries what was moved and from
  // which node. Lending comes before the read so that the borrowed intents are in it, and settling
  // comes before giving back so that taken ones do not return.
  Lent lent;
  lend(c, borrower, source, window_too, lent);
  Intents in = intents_of(c, borrower, 0);
  // The flags are set on a local bundle, and the stage learns of them only through settle. Every
  // item equal to a wanted intent is marked, not just the first.
  for (auto& [intent, taken] : in.items) {
    if (std::find(takes.begin(), takes.end(), intent) != takes.end()) taken = true;
  }
  settle(c, borrower, in);
  give_back(c, borrower, lent);
}

TEST(KeyLend, WhatTheBorrowerLeavesGoesBackOnce) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& c) {
    const NodeKey dialog = id("dialog");
    const NodeKey field = id("field");
    // A submit at window level lent and left: back where it was, once.
    seed(c, NodeKey{}, {SUBMIT, ACTIVATE});
    // The field has no intents here; passing true for window_too is what lets the borrower reach
    // the submit at window level.
    borrow(c, dialog, field, true, {});
    EXPECT_EQ(count(c, NodeKey{}, SUBMIT), 1U);
    EXPECT_EQ(count(c, NodeKey{}, ACTIVATE), 1U) << "only submit and cancel are lent";
    EXPECT_EQ(count(c, dialog, SUBMIT), 0U);
    // A taken cancel does not come back; the left submit does.
    seed(c, field, {CANCEL, SUBMIT});
    // With window_too false only the field is a source, so the submit still lying at window level
    // from the step before plays no part.
    borrow(c, dialog, field, false, {CANCEL});
    EXPECT_EQ(count(c, field, CANCEL), 0U);
    EXPECT_EQ(count(c, field, SUBMIT), 1U);
    // The borrower's own equal intent is returned first and its lent one stays with it.
    seed(c, dialog, {SUBMIT});
    // The field still holds the submit left by the previous step. The dialog therefore sees two
    // equal submits while borrowing, and one must end up on each side.
    borrow(c, dialog, field, false, {});
    EXPECT_EQ(count(c, field, SUBMIT), 1U);
    EXPECT_EQ(count(c, dialog, SUBMIT), 1U);
  });
}

TEST(KeyLend, AScrollStepLentIsReturnedWhenLeft) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& c) {
    with_stage(c, [](Stage& s) noexcept { s.routed[NodeKey{}].scroll_step = ScrollStep{{}, 0, 1, {}}; });
    Lent lent;
    lend(c, id("list"), id("field"), true, lent);
    ASSERT_TRUE(lent.lent_scroll);
    // Two levels of optional meet here: the outer one says whether a scroll step was lent, the
    // inner one is the source node, which is empty for the window. The field had no step, so the
    // window was the source.
    EXPECT_EQ(*lent.lent_scroll, NodeKey{});
    give_back(c, id("list"), lent);
    with_stage(c, [](Stage& s) noexcept {
      EXPECT_TRUE(s.routed[NodeKey{}].scroll_step);
      EXPECT_FALSE(s.routed[NodeKey{id("list")}].scroll_step);
    });
  });
}

TEST(KeyLend, ScopeEscapeOutcomes) {
  using Escape = tovrin_ui_contract::runtime::focus::policy::EscapeMode;
  struct Case {
    const char* name;
    tovrin_ui_contract::runtime::focus::policy::EscapeMode policy;
    bool captured;
    bool alternate;
    // The outcome is a small number, and an empty value means there was no cancel to act on. A
    // captured press wins over the policy: Eager gives 4 on its own but 0 when captured. The
    // alternate flag turns the 4 of Inside into 3.
    std::optional<std::uint8_t> want;
  };
  const std::vector<Case> cases = {
      {"captured press", Escape::Eager, true, false, 0}, {"policy 0 dismisses", Escape::Eager, false, false, 4},
      {"policy 2", Escape::Off, false, false, 5},          {"other policy", Escape::Inside, false, false, 4},
      {"other, alternate", Escape::Inside, false, true, 3},
  };
  for (const auto& k : cases) {
    // Each case gets its own harness, so a cancel or a focus state from one row cannot reach the
    // next.
    tovrin_ui_testing::Harness h;
    h.frame([&](const gui::Context& c) {
      seed(c, NodeKey{}, {CANCEL});
      EXPECT_EQ(scope_escape(c, k.policy, k.captured, k.alternate), k.want) << k.name;
      EXPECT_EQ(count(c, NodeKey{}, CANCEL), 0U) << k.name << ": the cancel is consumed";
      EXPECT_EQ(scope_escape(c, k.policy, k.captured, k.alternate), std::nullopt) << k.name << ": nothing left";
    });
  }
}

// Two passes: the stops register, then the focus request lands.
template <class F>
void with_focus(tovrin_ui_testing::Harness& h, focus::registration::Stop stop, F&& check) {
  // Runs `check` in a frame where the given stop has focus. The widget and the stop are registered
  // again in every frame, and the check comes after them, so intents it seeds are read in that
  // same pass.
  const gui::LayerId base{gui::Order::Middle, id("keys_lend.base")};
  const auto ui = [&](const gui::Context& c) {
    c.set_area_state(base, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 400}});
    const auto r = gui::Rect::from_min_size({10, 10}, {100, 20});
    c.create_widget(gui::WidgetRect{stop.widget, std::nullopt, base, r, r, gui::Sense::click(), true, true});
    focus::register_stop(c, stop);
  };
  h.frame([&](const gui::Context& c) {
    ui(c);
    (void)focus::request(c, focus::policy::bare(stop.id));
  });
  h.frame(ui);
  h.frame([&](const gui::Context& c) {
    ui(c);
    check(c);
  });
}

TEST(KeyLend, TheWindowCancelFromACanvasButNotFromATextEntry) {
  {
    tovrin_ui_testing::Harness h;
    focus::registration::Stop entry;
    entry.id = entry.widget = id("entry");
    entry.key_facts.key_kind = tovrin_ui_contract::runtime::focus::registration::KeyOwner::Text;
    with_focus(h, entry, [](const gui::Context& c) {
      ASSERT_TRUE(focus::focused_rec(c));
      // The cancel sits at window level, yet the call refuses it while a text entry has focus and
      // leaves it in place: the count stays at 1.
      seed(c, NodeKey{}, {CANCEL});
      EXPECT_FALSE(take_window_cancel(c));
      EXPECT_EQ(count(c, NodeKey{}, CANCEL), 1U);
    });
  }
  {
    tovrin_ui_testing::Harness h;
    focus::registration::Stop canvas;
    canvas.id = canvas.widget = id("canvas");
    canvas.key_facts.canvas = true;
    with_focus(h, canvas, [](const gui::Context& c) {
      ASSERT_TRUE(focus::focused_rec(c));
      // Here the cancel is seeded on the canvas's own node, not at window level, and the call
      // still finds it. The second call returns false because the first removed the only one.
      seed(c, id("canvas"), {CANCEL});
      EXPECT_TRUE(take_window_cancel(c)) << "the canvas's untaken cancel is borrowed";
      EXPECT_EQ(count(c, id("canvas"), CANCEL), 0U);
      EXPECT_FALSE(take_window_cancel(c));
    });
  }
  {
    tovrin_ui_testing::Harness h;
    h.frame([](const gui::Context& c) {
      seed(c, NodeKey{}, {CANCEL, CANCEL});
      EXPECT_TRUE(take_window_cancel(c));
      EXPECT_EQ(count(c, NodeKey{}, CANCEL), 1U) << "one per call";
    });
  }
}

TEST(KeyLend, UntakenCancelsAreHandedOnToTheCancelTarget) {
  // No window is opened for this id. The test only reads the stage kept under it, which is where
  // handed-on cancels arrive.
  const gui::ViewportId parent = gui::ViewportId::from_hash(77);
  for (const bool has_target : {true, false}) {
    tovrin_ui_testing::Harness h;
    h.frame([&](const gui::Context& c) {
      const gui::ViewportId here = toolkit::pass::current_viewport(c);
      if (has_target) windows::with_record(c, here, [&](windows::Record& r) noexcept { r.cancel_to = parent; });
      seed(c, NodeKey{}, {CANCEL, CANCEL});
      // The modifiers are stored once per stage but handed on with each cancel, so two cancels
      // with Shift give two equal entries at the target.
      with_stage(c, [](Stage& s) noexcept { s.cancel_mods = Mods{.shift = true}; });
      hand_on_cancel(c);
      std::vector<Mods> handed;
      // The list starts empty and is filled only from the parent's stage, so the case without a
      // target can check that nothing arrived there.
      frame::PerViewport<Stage>::visit(c, parent, [&](Stage& s) noexcept { handed = s.handed_cancels; });
      if (has_target) {
        EXPECT_EQ(handed, (std::vector<Mods>{Mods{.shift = true}, Mods{.shift = true}}));
        EXPECT_EQ(count(c, NodeKey{}, CANCEL), 0U);
      } else {
        EXPECT_TRUE(handed.empty()) << "a window without a cancel target keeps its cancels";
        EXPECT_EQ(count(c, NodeKey{}, CANCEL), 2U);
      }
    });
  }
}

}  // namespace
}  // namespace keys_lend_test
}  // namespace tovrin_ui_contract::runtime::keys::intents
