// Overlay dismissal in scripted headless frames: a popup layer drawn by the test, with a submenu
// opened from it, closes on a press outside but not in its anchor, itself or the submenu; a noted
// modal stays; a gone opener comes first; a time-out asks for its repaint and then closes; Escape
// closes the topmost only; focus leaving the layer closes it.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contract/overlay/dismissal.hpp"
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/focus/registration.hpp>
#include <tovrin_ui_contract/runtime/focus/state.hpp>
#include "runtime/keys/route.hpp"
#include <tovrin_ui_contract/runtime/keys/stage.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/toolkit/focus.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::contract::overlay::dismissal {
namespace overlay_dismissal_test {
namespace {

using runtime::overlay::OpenEntry;
using runtime::overlay::Rank;

const gui::Id POPUP = gui::Id::make("popup");
const gui::Id SUBMENU = gui::Id::make("submenu");
const gui::Id OPENER = gui::Id::make("opener");
// The three rectangles do not overlap, so each test point falls into exactly one of them or into
// none.
const gui::Rect POPUP_RECT{{100, 100}, {200, 200}};
const gui::Rect SUBMENU_RECT{{300, 100}, {350, 150}};
const gui::Rect ANCHOR{{10, 10}, {60, 30}};

gui::Event button(float x, float y, bool pressed) {
  return gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, pressed, {}};
}
using Intent = tovrin_behavior::intent::Intent;

// What the key routing leaves at window level when nothing is focused.
void push_intent(const gui::Context& ctx, Intent intent) {
  runtime::keys::with_stage(ctx, [&](runtime::keys::Stage& st) noexcept {
    runtime::keys::route::push(st.routed, std::nullopt, intent, false);
  });
}
void escape_pressed(const gui::Context& ctx) { push_intent(ctx, Intent{Intent::Dismiss{}}); }

// Builds the record that the overlay books keep for an open layer. The parent is what ties the
// submenu to the popup: a press in the submenu then counts as inside the popup's family.
OpenEntry entry(gui::Id id, gui::Rect rect, Rank rank, std::optional<gui::Id> parent) {
  OpenEntry e;
  e.id = id;
  e.parent = parent;
  e.rank = rank;
  e.rect = rect;
  e.layer = {gui::Order::Foreground, id};
  // The owner of keys follows from the rank: a modal owns them as a dialog, any other rank as a
  // popup.
  e.keys = rank.is_modal() ? runtime::overlay::OwnerClass::Dialog : runtime::overlay::OwnerClass::Popup;
  return e;
}

// Stands in for a host. `begin_layer` and `end_layer` must stay paired around the content, and the
// layer is recorded afterwards so that `dismissal` finds it in the books. Layers drawn later lie
// on top.
void draw(const gui::Context& ctx, const OpenEntry& e, const std::function<void()>& inside = {}) {
  runtime::overlay::begin_layer(ctx, e.id, runtime::overlay::layer_tier(ctx, e.rank), false, std::nullopt);
  if (inside) inside();
  runtime::overlay::end_layer(ctx);
  runtime::overlay::record(ctx, e);
}

runtime::focus::registration::Stop focus_stop(const char* name) {
  runtime::focus::registration::Stop s;
  s.id = s.widget = gui::Id::make(name);
  return s;
}
// The menu role matters: with a plain policy, focus leaving the layer does not close it, as the
// focus test shows.
FocusPolicy focus_policy() {
  FocusPolicy p;
  p.role = runtime::focus::policy::ScopeRole::Menu;
  return p;
}

// The flags are read in each frame and stay set until a test clears them. Changing one between two
// frames is how a test scripts an event.
struct Scene {
  tovrin_ui_testing::Harness h;
  Overlay overlay{};
  std::optional<FocusPolicy> focus{};
  // Handed to `dismissal` in each frame and kept between them, so that it can tell a change, such
  // as focus leaving, from a state that was there from the start.
  LayerMemory memory{};
  Rank rank = Rank::popup();
  bool submenu = true;
  bool noted = false;
  bool escape = false;
  bool picked = false;
  bool moved = false;
  // The focused stop ("inside" the popup's focus scope, or "outside" it), and whether focus
  // navigation moved it this pass.
  std::optional<const char*> focused{};
  bool focus_navigated = false;
  gui::FullOutput output{};

  // Registers one stop within the popup's scope and one after the scope is popped, then gives
  // focus to the chosen one. Which stop counts as inside depends on this order.
  void place_focus(const gui::Context& ctx) {
    if (!focused) return;
    namespace focus = runtime::focus;
    focus::push_scope_from(ctx, POPUP, focus_policy(), std::nullopt, false, focus::policy::Autofocus::Never);
    focus::register_stop(ctx, focus_stop("inside"));
    focus::pop_scope(ctx);
    focus::register_stop(ctx, focus_stop("outside"));
    runtime::toolkit::focus::give(ctx, gui::Id::make(*focused), {});
    // Set last, after focus was given, so the flag `dismissal` reads is the one the test asked
    // for.
    focus::with_state(ctx, [&](focus::State& st) noexcept { st.moved_this_pass = focus_navigated; });
  }

  // One frame; the popup's answer.
  std::optional<CloseReason> frame(std::vector<gui::Event> events = {}) {
    std::optional<CloseReason> out;
    output = h.frame(
        [&](const gui::Context& ctx) {
          draw(ctx, entry(POPUP, POPUP_RECT, rank, std::nullopt), [&] {
            const gui::Id item = gui::Id::make("item");
            // The path of the activation names the popup, so the pick counts as made inside it.
            if (picked) runtime::overlay::note_activated(ctx, item, std::vector<gui::Id>{POPUP});
          });
          if (moved) push_intent(ctx, Intent{Intent::Move{}});
          if (submenu) draw(ctx, entry(SUBMENU, SUBMENU_RECT, Rank::popup(), POPUP));
          if (escape) escape_pressed(ctx);
          place_focus(ctx);
          // Asked after both layers, the intents and the focus of this pass are in place, since
          // the answer depends on all of them.
          out = dismissal(ctx, POPUP, overlay, POPUP_RECT, ANCHOR, focus, memory);
          // Read separately from the answer: a noted press shows up here although `dismissal`
          // gives no reason to close.
          noted = runtime::overlay::pressed_outside(ctx, POPUP);
        },
        std::move(events));
    return out;
  }
  // A press and its release, in two frames; the press frame's answer.
  std::optional<CloseReason> press(float x, float y) {
    const auto got = frame({button(x, y, true)});
    frame({button(x, y, false)});
    return got;
  }
};

TEST(ContractOverlayDismissal, PressesOutsideTheLayerItsAnchorAndItsFamily) {
  Scene s;
  // One frame before any press, so the layers are already in the books when the pointer goes down.
  s.frame();
  struct Case {
    std::string name;
    float x, y;
    std::optional<CloseReason> want;
  };
  const std::vector<Case> cases = {
      {"in the layer", 150, 150, std::nullopt},
      {"on the opener", 20, 20, std::nullopt},
      {"in the submenu", 320, 120, std::nullopt},
      {"outside", 390, 290, CloseReason::PressOutside},
  };
  // All cases share one scene, as an answer does not close anything by itself. The point 320,120
  // is outside the popup, which ends at 200, but in its submenu; 390,290 lies beyond all three
  // rectangles.
  for (const Case& c : cases) EXPECT_EQ(s.press(c.x, c.y), c.want) << c.name;
  EXPECT_EQ(s.frame(), std::nullopt);  // no press, nothing
}

TEST(ContractOverlayDismissal, ANotedModalStaysAndIsNoted) {
  Scene s;
  // The rank is set twice on purpose: this one goes into the recorded entry, the one on the
  // overlay goes to `dismissal`. They have to agree.
  s.rank = Rank::modal();
  s.submenu = false;
  s.overlay.rank = Rank::modal();
  s.overlay.dismiss.outside = props::Outside::Note;
  s.frame();
  EXPECT_EQ(s.frame({button(390, 290, true)}), std::nullopt);
  EXPECT_TRUE(s.noted);
}

TEST(ContractOverlayDismissal, AGoneOpenerComesBeforeAPressOutside) {
  Scene s;
  s.overlay.dismiss.on_opener_gone = true;
  s.overlay.opener = opener::Opener{};
  s.overlay.opener->id = OPENER;
  s.frame();
  EXPECT_EQ(s.press(390, 290), CloseReason::PressOutside);  // enabled: the press decides
  // A disabled opener counts as gone. The press is at the same point as before, so both reasons
  // apply and the opener's has to win.
  s.overlay.opener->enabled = false;
  EXPECT_EQ(s.press(390, 290), CloseReason::Requested);
  // Pins the number behind the name, so reordering the enum fails here.
  EXPECT_EQ(static_cast<int>(CloseReason::Requested), 9);
}

TEST(ContractOverlayDismissal, ATimeOutAsksForItsRepaintAndClosesOnTime) {
  Scene s;
  s.overlay.dismiss.after = 2.0F;
  EXPECT_EQ(s.frame(), std::nullopt);
  const auto delay = [&] {
    // Converts the delay to seconds as a double, so it can be compared with the limit. It is taken
    // from the root window's output of the last frame.
    return std::chrono::duration<double>(s.output.viewport_output.at(gui::ViewportId::ROOT).repaint_delay).count();
  };
  EXPECT_NEAR(delay(), 2.0, 0.05);
  // 1.5 s of the 2 s have passed, so the layer must stay open and ask for a repaint in the
  // remaining 0.5 s.
  s.h.advance(1.5);
  EXPECT_EQ(s.frame(), std::nullopt);
  // The windows' follow-up notices the open overlay in that pass and repaints once at once.
  EXPECT_EQ(s.frame(), std::nullopt);
  EXPECT_NEAR(delay(), 0.5, 0.05);
  // 1.5 and 0.5 reach the limit of 2 s, and this frame has to close the layer without any input.
  s.h.advance(0.5);
  EXPECT_EQ(s.frame(), CloseReason::TimedOut);
}

TEST(ContractOverlayDismissal, EscapeClosesTheTopmostOnly) {
  FocusPolicy escaping;
  // The eager mode makes the layer take Escape; the last scene shows that the default does not.
  escaping.escape_mode = tovrin_ui_contract::runtime::focus::policy::EscapeMode::Eager;
  Scene top;
  top.submenu = false;
  top.focus = escaping;
  top.frame();
  top.escape = true;
  EXPECT_EQ(top.frame(), CloseReason::Escape);

  // The submenu is drawn after the popup, so Escape belongs to it and the popup must give no
  // answer.
  Scene below;  // the submenu is on top
  below.focus = escaping;
  below.frame();
  below.escape = true;
  EXPECT_EQ(below.frame(), std::nullopt);

  Scene plain;  // the default escape mode leaves Escape to others
  plain.submenu = false;
  plain.focus = FocusPolicy{};
  plain.frame();
  plain.escape = true;
  EXPECT_EQ(plain.frame(), std::nullopt);
}

TEST(ContractOverlayDismissal, PicksAndKeyIntentsCloseWhereTheyAreAskedFor) {
  Scene pick;
  pick.submenu = false;
  pick.frame();
  // Stays set for both frames, so the same pick is noted twice and only `on_pick` differs between
  // the two answers.
  pick.picked = true;
  EXPECT_EQ(pick.frame(), std::nullopt);  // not asked for
  pick.overlay.dismiss.on_pick = true;
  EXPECT_EQ(pick.frame(), CloseReason::Activated);

  Scene keys;
  keys.submenu = false;
  keys.overlay.dismiss.on_intent = true;
  keys.frame();
  keys.moved = true;
  EXPECT_EQ(keys.frame(), std::nullopt);  // only with a focus policy
  // A default policy is enough: what counts for the intent is that there is one, not its role.
  keys.focus = FocusPolicy{};
  EXPECT_EQ(keys.frame(), CloseReason::IntentTaken);
}

// Each case starts with focus inside the popup and then moves or keeps it. A leave by focus
// navigation and any other leave give different reasons.
TEST(ContractOverlayDismissal, FocusLeavingTheLayerClosesIt) {
  struct Case {
    const char* name;
    bool on_focus_leave;
    FocusPolicy focus;
    const char* then;
    bool navigated;
    std::optional<CloseReason> want;
  };
  FocusPolicy plain;
  const std::vector<Case> cases = {
      {"moved out by focus navigation", true, focus_policy(), "outside", true, CloseReason::FocusMoved},
      {"moved out otherwise", true, focus_policy(), "outside", false, CloseReason::FocusLeft},
      {"still inside", true, focus_policy(), "inside", true, std::nullopt},
      {"not asked for", false, focus_policy(), "outside", false, std::nullopt},
      {"a plain focus policy", true, plain, "outside", false, std::nullopt},
  };
  for (const Case& c : cases) {
    Scene s;
    s.submenu = false;
    s.overlay.dismiss.on_focus_leave = c.on_focus_leave;
    s.focus = c.focus;
    // The first frame must see focus inside, because leaving is a change against what `memory`
    // remembers from earlier frames.
    s.focused = "inside";
    EXPECT_EQ(s.frame(), std::nullopt) << c.name;
    s.focused = c.then;
    s.focus_navigated = c.navigated;
    EXPECT_EQ(s.frame(), c.want) << c.name;
  }
  // The numeric values are pinned along with the names.
  EXPECT_EQ(static_cast<int>(CloseReason::FocusMoved), 0);
  EXPECT_EQ(static_cast<int>(CloseReason::FocusLeft), 1);

  Scene never_inside;  // focus that was never inside leaving is no leave
  never_inside.submenu = false;
  never_inside.overlay.dismiss.on_focus_leave = true;
  never_inside.focus = focus_policy();
  never_inside.focused = "outside";
  EXPECT_EQ(never_inside.frame(), std::nullopt);
  EXPECT_EQ(never_inside.frame(), std::nullopt);
}

}  // namespace
}  // namespace overlay_dismissal_test
}  // namespace tovrin_ui_contract::contract::overlay::dismissal
