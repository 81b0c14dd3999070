// Overlay layers in headless frames: recording order, families and stacking handed to the toolkit,
// raising on press, tiers, explicit places, swallowed presses, the key layer, close requests and
// their pruning, closing a family through a native window, and the records a skipped pass clears.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/board/scopes.hpp>
#include <tovrin_ui_contract/runtime/frame/records.hpp>
#include <tovrin_ui_contract/runtime/measuring_runs.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::overlay {
namespace overlay_layers_test {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Takes a corner and a size, not two corners: `rect(100, 100, 200, 200)` reaches to (300, 300).
gui::Rect rect(float x, float y, float w, float h) { return gui::Rect::from_min_size({x, y}, {w, h}); }

// Builds a record whose layer, scope and key owner follow from its name and rank. Tests then
// change single fields for the case at hand.
OpenEntry overlay(std::string_view name, Rank rank, gui::Rect at, std::optional<gui::Id> parent = std::nullopt) {
  OpenEntry e;
  e.id = gui::Id::make(name);
  e.parent = parent;
  e.rank = rank;
  e.rect = at;
  // The layer carries the same id as the overlay, so a test can look an overlay up in the
  // toolkit's layer order through `e.layer`.
  e.layer = {gui::Order::Foreground, e.id};
  e.scoped = rank.kind == Rank::Kind::Popup || rank.is_modal();
  // Modal is asked first, then popup. What is left, such as a tooltip or toast, has its keys owned
  // at widget level.
  e.keys = rank.is_modal() ? OwnerClass::Dialog : rank.kind == Rank::Kind::Popup ? OwnerClass::Popup : OwnerClass::Widget;
  return e;
}

// Draws an overlay as an overlay host does: tier, begin, body, end, then record.
void show(const gui::Context& ctx, const OpenEntry& e, const std::function<void()>& body = {}) {
  // The tier is worked out before `begin_layer` runs, so it depends on the overlay around this one
  // and not on itself. Layers begun in `body` then see this one as their parent.
  begin_layer(ctx, e.id, layer_tier(ctx, e.rank), e.exiting, e.side);
  // No area is laid out here, so position and size are given to the toolkit by hand. They are what
  // places the layer under a press.
  ctx.set_area_state(e.layer, gui::AreaState{.pivot_pos = e.rect.min, .size = e.rect.size()});
  if (e.cover) ctx.set_area_state(*e.cover, gui::AreaState{.pivot_pos = gui::Pos2{}, .size = gui::Vec2{800, 600}});
  if (body) body();
  // Pairs with `begin_layer` above. Left out, this overlay would remain the parent of whatever is
  // drawn next.
  end_layer(ctx);
  // Comes after the body, so a child drawn inside it is recorded before its parent.
  record(ctx, e);
}

// Moves the pointer before pressing, so both events of the frame agree on where it is.
std::vector<gui::Event> press_at(float x, float y) {
  return {gui::event::PointerMoved{{x, y}}, gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, true, {}}};
}

std::vector<gui::Event> release_at(float x, float y) {
  return {gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, false, {}}};
}

// Place in the layer order, where a larger number is further up. A layer that is not in the order
// gives -1, below every one that is.
std::ptrdiff_t position(const std::vector<gui::LayerId>& order, gui::LayerId layer) {
  const auto it = std::find(order.begin(), order.end(), layer);
  return it == order.end() ? -1 : it - order.begin();
}

// Tells whether a press is still among the pass's pointer events. A press swallowed by an overlay
// is missing there.
bool pressed_in_toolkit(const gui::Context& ctx) {
  const auto p = pointer::pass_pointer(ctx);
  return std::any_of(p->events.begin(), p->events.end(), [](const auto& e) {
    return std::holds_alternative<tovrin_behavior::press::PointerEvent::Pressed>(e.kind);
  });
}

TEST(RuntimeOverlayRecords, ParentsStayBeforeDescendantsAndASecondRecordReplacesTheFirst) {
  tovrin_ui_testing::Harness h;
  const OpenEntry a = overlay("a", Rank::popup(), rect(0, 0, 100, 100));
  const OpenEntry b = overlay("b", Rank::popup(), rect(100, 0, 100, 100), a.id);
  const OpenEntry c = overlay("c", Rank::popup(), rect(200, 0, 100, 100), b.id);
  OpenEntry x = overlay("x", Rank::toast(), rect(0, 300, 50, 50));
  x.peers = {rect(0, 0, 1, 1)};
  OpenEntry x2 = x;
  x2.rect = rect(0, 400, 50, 50);
  // Cleared so that comparing the stored entry with `x2` shows a full replacement. Merged records
  // would still have the peers of `x`.
  x2.peers.clear();
  const OpenEntry y = overlay("y", Rank::toast(), rect(60, 300, 50, 50));
  auto ui = [&](const gui::Context& ctx) {
    // Nested bodies record innermost first.
    show(ctx, a, [&] { show(ctx, b, [&] { show(ctx, c); }); });
    show(ctx, x);
    show(ctx, y);
    // Records the id of `x` again after `y`, in the same frame. The data changes but the place in
    // the order does not.
    record(ctx, x2);
  };
  h.frame(ui);
  h.frame([&](const gui::Context& ctx) {
    // Asked before this frame draws anything, so the answer comes from the previous frame's
    // records. They arrived as c, b, a and come back parent first.
    EXPECT_EQ(family(ctx, a.id), (Family{a.id, b.id, c.id}));
    EXPECT_EQ(family(ctx, b.id), (Family{b.id, c.id}));
    EXPECT_TRUE(family(ctx, gui::Id::make("never")).empty());
    EXPECT_EQ(entry(ctx, x.id), x2);
    ui(ctx);
  });
  const auto order = h.ctx().layer_order();
  EXPECT_LT(position(order, a.layer), position(order, b.layer));
  EXPECT_LT(position(order, b.layer), position(order, c.layer));
  // x kept its place before y: the older family stays below.
  EXPECT_LT(position(order, x.layer), position(order, y.layer));
}

TEST(RuntimeOverlayRecords, AParentCycleEndsInsteadOfHanging) {
  tovrin_ui_testing::Harness h;
  const gui::Id p_id = gui::Id::make("p");
  const gui::Id q_id = gui::Id::make("q");
  OpenEntry p = overlay("p", Rank::popup(), rect(0, 0, 100, 100), q_id);
  OpenEntry q = overlay("q", Rank::popup(), rect(0, 0, 100, 100), p_id);
  // Makes both candidates for `close_popups_outside`, so that call meets the parent cycle too.
  p.closes_on_commands = q.closes_on_commands = true;
  p.absorbs = true;
  const gui::Id chain[] = {p_id};
  // The first frame finds no records, the second walks the cycle in the queries, and the third
  // adds a press at a point both overlays cover.
  for (int i = 0; i < 3; ++i) {
    h.frame(
        [&](const gui::Context& ctx) {
          // Each member of the cycle is counted once: two in total, and none before the first
          // frame has recorded them.
          EXPECT_EQ(family(ctx, p_id).size(), i == 0 ? 0U : 2U);
          (void)top(ctx);
          (void)key_layer(ctx, chain, q_id);
          close_popups_outside(ctx, chain);
          show(ctx, p);
          show(ctx, q);
        },
        i == 2 ? press_at(50, 50) : std::vector<gui::Event>{});
  }
}

TEST(RuntimeOverlayStacking, APressRaisesTheFamilyUnderItButNotThroughTooltipsClosingOrUnboundedOverlays) {
  const OpenEntry a = overlay("a", Rank::popup(), rect(0, 0, 100, 100));
  const OpenEntry b = overlay("b", Rank::popup(), rect(150, 0, 100, 100));
  OpenEntry closing = overlay("closing", Rank::popup(), rect(0, 0, 60, 60));
  // Still drawn but on its way out, so the press is expected to pass it and raise `a`.
  closing.exiting = true;
  struct Case {
    const char* name;
    OpenEntry over;  // newest, lying over the press point inside `a`
    bool a_raised;
  };
  const Case cases[] = {
      {"tooltip", overlay("tip", Rank::tooltip(), rect(0, 0, 60, 60)), true},
      {"closing popup", closing, true},
      {"popup without finite bounds", overlay("nan", Rank::popup(), rect(0, 0, NaN, 60)), true},
      {"open popup takes the press", overlay("over", Rank::popup(), rect(0, 0, 60, 60)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_ui_testing::Harness h;
    // The overlays join one frame after another, which fixes their age: `a` oldest, then `b`, then
    // the one on top.
    h.frame([&](const gui::Context& ctx) { show(ctx, a); });
    h.frame([&](const gui::Context& ctx) {
      show(ctx, a);
      show(ctx, b);
    });
    auto all = [&](const gui::Context& ctx) {
      show(ctx, a);
      show(ctx, b);
      show(ctx, c.over);
    };
    h.frame(all);
    auto order = h.ctx().layer_order();
    // Sets the starting point: `a` is below `b`, so finding it above after the click can only come
    // from being raised.
    ASSERT_LT(position(order, a.layer), position(order, b.layer));  // the later one stacks above
    // (30, 30) lies inside `a` and inside the 60 by 60 overlays above it, but outside `b`, which
    // starts at x = 150.
    h.frame(all, press_at(30, 30));
    h.frame(all, release_at(30, 30));
    order = h.ctx().layer_order();
    // `a` passes `b` only if the press got through to it. With an ordinary open popup on top, that
    // popup takes the press and `a` stays where it was.
    EXPECT_EQ(position(order, a.layer) > position(order, b.layer), c.a_raised);
  }
}

TEST(RuntimeOverlayStacking, TiersFollowTheOverlayBeingDrawn) {
  struct Case {
    std::optional<Tier> parent;
    Rank rank;
    Tier tier;
  };
  // In these cases the result is the larger of the rank's own tier and the parent's. A popup alone
  // is 1, inside tier 0 it is still 1, and inside tier 2 it becomes 2, so a child never sinks
  // below its parent.
  const Case cases[] = {
      {std::nullopt, Rank::window(), 0}, {std::nullopt, Rank::tooltip(), 2}, {std::nullopt, Rank::popup(), 1},
      {std::nullopt, Rank::modal(), 1},  {std::nullopt, Rank::toast(), 1},   {0, Rank::popup(), 1},
      {0, Rank::window(), 0},            {1, Rank::window(), 1},             {1, Rank::modal(true), 1},
      {1, Rank::tooltip(), 2},           {2, Rank::popup(), 2},              {2, Rank::window(), 2},
      {3, Rank::modal_chrome(), 3},
  };
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    for (const Case& c : cases) {
      if (c.parent) begin_layer(ctx, gui::Id::make("parent"), *c.parent, false, std::nullopt);
      EXPECT_EQ(layer_tier(ctx, c.rank), c.tier) << "parent " << (c.parent ? int{*c.parent} : -1) << ", rank "
                                                  << int{c.rank.index()};
      if (c.parent) end_layer(ctx);
    }
  });
}

TEST(RuntimeOverlayStacking, ExplicitPlacesTradeSlotsAmongModalFamiliesOnly) {
  const OpenEntry low = overlay("low", Rank::popup(), rect(0, 0, 1, 1));
  OpenEntry five = overlay("five", Rank::modal(), rect(0, 0, 1, 1));
  five.place = 5;
  const OpenEntry plain = overlay("plain", Rank::modal(), rect(0, 0, 1, 1));
  const OpenEntry two = overlay("two", Rank::modal(), rect(0, 0, 1, 1));
  OpenEntry two_child = overlay("two_child", Rank::popup(), rect(0, 0, 1, 1), two.id);
  two_child.place = 2;  // a member's place counts for its family
  const std::vector<OpenEntry> list = {low, five, plain, two, two_child};
  // Gives stacking numbers for the family roots only. `two_child` has none, as it moves with
  // `two`.
  const std::vector<std::pair<gui::Id, std::uint64_t>> order = {
      {low.id, 1}, {five.id, 2}, {plain.id, 3}, {two.id, 4}};
  std::vector<std::vector<gui::Id>> got;
  for (const auto& group : families(list, order)) {
    auto& ids = got.emplace_back();
    for (const auto& e : group) ids.push_back(e.id);
  }
  // By (rank, order): low, five, plain, two; the place families swap their slots 2 and 4.
  const std::vector<std::vector<gui::Id>> want = {{low.id}, {two.id, two_child.id}, {plain.id}, {five.id}};
  EXPECT_EQ(got, want);
}

TEST(RuntimeOverlayDismissal, PressesOutsideTheOverlayItsAnchorAndPeersNeverReachTheToolkit) {
  // Covers 100 to 300 on both axes, so the press at (300, 300) is on its corner and counts as
  // inside. The one at (350, 150) falls in the gap before the peer that starts at x = 400.
  OpenEntry menu = overlay("menu", Rank::popup(), rect(100, 100, 200, 200));
  menu.absorbs = true;
  menu.anchor = rect(100, 60, 80, 30);
  menu.peers = {rect(400, 100, 50, 50)};
  struct Case {
    const char* name;
    gui::Pos2 at;
    bool swallowed;
  };
  const Case cases[] = {
      {"inside", {150, 150}, false},     {"on the edge", {300, 300}, false}, {"in the anchor", {120, 70}, false},
      {"in a peer", {420, 120}, false},  {"outside", {600, 500}, true},      {"between", {350, 150}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_ui_testing::Harness h;
    // The menu has to be on record a frame before the press, because the press is judged against
    // what was open then.
    h.frame([&](const gui::Context& ctx) { show(ctx, menu); });
    h.frame(
        [&](const gui::Context& ctx) {
          // Checked before the menu is drawn again, so the decision was already made from the
          // earlier record.
          EXPECT_EQ(pressed_in_toolkit(ctx), !c.swallowed);
          EXPECT_EQ(absorbed_press_raw(ctx), c.swallowed ? std::optional(c.at) : std::nullopt);
          show(ctx, menu);
        },
        press_at(c.at.x, c.at.y));
    h.frame([&](const gui::Context& ctx) {
      EXPECT_FALSE(absorbed_press_raw(ctx));  // cleared at the end of the pass
      show(ctx, menu);
    });
  }
  // An absorbing overlay without finite bounds swallows nothing.
  tovrin_ui_testing::Harness h;
  // Neither inside nor outside can be told for a rectangle with a NaN edge, so the press at (600,
  // 500) must reach the toolkit although `absorbs` is still set.
  OpenEntry unbounded = menu;
  unbounded.rect = rect(NaN, 0, 10, 10);
  h.frame([&](const gui::Context& ctx) { show(ctx, unbounded); });
  h.frame([&](const gui::Context& ctx) { EXPECT_TRUE(pressed_in_toolkit(ctx)); }, press_at(600, 500));
}

TEST(RuntimeOverlayDismissal, CloseRequestsAreTakenOnceAndUnclaimedOnesPrunedAfterTheNextFrame) {
  tovrin_ui_testing::Harness h;
  const gui::Id menu = gui::Id::make("menu");
  const gui::Id other = gui::Id::make("other");
  h.frame([&](const gui::Context& ctx) {
    // The last argument makes a request sticky. Both requests here are plain.
    push_close(ctx, menu, CloseReason::Escape, false);
    push_close(ctx, menu, CloseReason::Requested, false);
    EXPECT_EQ(peek_close(ctx, menu), CloseReason::Escape);
    // Returns the oldest request and clears the later one with it, so the second take finds
    // nothing.
    EXPECT_EQ(take_close(ctx, menu), CloseReason::Escape);
    EXPECT_EQ(take_close(ctx, menu), std::nullopt);
    // A sticky request pushed again keeps only the newer one; a plain one stays beside it.
    push_close(ctx, menu, CloseReason::Requested, false);
    push_close(ctx, menu, CloseReason::Cascade, true);
    push_close(ctx, menu, CloseReason::Activated, true);
    {
      // Marks a trial layout for as long as it lives. The inner braces end it before the same
      // request is made again, which then counts.
      measure::Open trial(ctx);
      request_close(ctx, other, CloseReason::Requested);  // trial layouts close nothing
    }
    EXPECT_EQ(peek_close(ctx, other), std::nullopt);
    request_close(ctx, other, CloseReason::Requested);
  });
  h.frame([&](const gui::Context& ctx) {
    EXPECT_EQ(peek_close(ctx, other), CloseReason::Requested);  // lives through the next frame
    EXPECT_EQ(peek_close(ctx, menu), CloseReason::Requested);
  });
  // A frame in which nobody claims the requests. The plain ones are dropped at its end.
  h.frame([](const gui::Context&) {});
  h.frame([&](const gui::Context& ctx) {
    EXPECT_EQ(peek_close(ctx, other), std::nullopt);           // pruned at the end of frame n + 2
    // Also shows that the sticky Cascade was replaced by Activated, and that the plain Requested,
    // which came first in the previous frame, is gone.
    EXPECT_EQ(peek_close(ctx, menu), CloseReason::Activated);  // the sticky one waits for its owner
    EXPECT_EQ(take_close(ctx, menu), CloseReason::Activated);
    EXPECT_EQ(peek_close(ctx, menu), std::nullopt);
  });
}

TEST(RuntimeOverlayDismissal, ClosingAMenuClosesItsSubmenusThroughTheirNativeWindowButNotItself) {
  tovrin_ui_testing::Harness h;
  const OpenEntry menu = overlay("menu", Rank::popup(), rect(0, 0, 100, 100));
  OpenEntry sub = overlay("sub", Rank::popup(), rect(100, 0, 100, 100), menu.id);
  sub.window = true;
  const OpenEntry inner = overlay("inner", Rank::popup(), rect(0, 0, 50, 50), sub.id);
  OpenEntry kept = overlay("kept", Rank::popup(), rect(300, 0, 50, 50));
  kept.closes_on_commands = true;
  // The native window goes by the id of the overlay it shows, which links `sub` in the parent to
  // the records made inside the window.
  const gui::ViewportId native(sub.id);
  h.open_viewport(native);
  auto ui = [&](const gui::Context& ctx) {
    show(ctx, menu, [&] {
      ctx.show_viewport_immediate(native, {}, [&](const gui::Context& c, gui::ViewportClass) {
        // `sub` is recorded twice, here in its own window's viewport and below in the parent's.
        // `inner` is recorded only inside the window, so closing the menu has to go through `sub`
        // to reach it.
        record(c, sub);
        show(c, inner);
      });
      record(ctx, sub);
    });
    show(ctx, kept);
  };
  h.frame(ui);
  h.frame([&](const gui::Context& ctx) {
    // Runs before this frame draws, on the previous frame's records. The menu itself and the
    // unrelated `kept` get no request.
    close_descendants(ctx, menu.id);
    EXPECT_EQ(peek_close(ctx, menu.id), std::nullopt);
    EXPECT_EQ(peek_close(ctx, sub.id), CloseReason::Cascade);
    EXPECT_EQ(peek_close(ctx, inner.id), CloseReason::Cascade);
    EXPECT_EQ(peek_close(ctx, kept.id), std::nullopt);
    // Command-sensitive popups off the kept paths close; an empty list closes them all.
    close_popups_outside(ctx, std::span<const gui::Id>(&kept.id, 1));
    EXPECT_EQ(peek_close(ctx, kept.id), std::nullopt);
    close_popups_outside(ctx, {});
    EXPECT_EQ(peek_close(ctx, kept.id), CloseReason::Cascade);
  });
}

TEST(RuntimeOverlayDismissal, AMenuOpenedByAHeldPressIsUsedByReleasingOverAnItem) {
  tovrin_ui_testing::Harness h;
  const OpenEntry menu = overlay("menu", Rank::popup(), rect(0, 100, 100, 100));
  const gui::Rect item = rect(0, 150, 100, 20);
  std::vector<bool> released;
  auto ui = [&](const gui::Context& ctx) {
    show(ctx, menu, [&] { released.push_back(released_inside(ctx, item)); });
  };
  // The press lands before the menu exists, so it cannot have begun on one of its items.
  h.frame([](const gui::Context&) {}, press_at(10, 10));  // the button's press, held
  h.frame(ui, {gui::event::PointerMoved{{20, 160}}});   // the menu appears while held
  h.frame(ui, release_at(20, 160));                     // released over the item
  h.frame(ui, {gui::event::PointerMoved{{20, 165}}});
  h.frame(ui, press_at(20, 160));
  h.frame(ui, release_at(20, 160));                     // a later click is no held release
  // One entry for each frame that draws the menu, leaving out the first frame with the press
  // alone. Both releases happen at (20, 160) over the item, and only the one whose press came
  // before the menu counts.
  EXPECT_EQ(released, (std::vector<bool>{false, true, false, false, false}));
}

TEST(RuntimeOverlayRecords, AfterASkippedPassNoOverlayIsOpen) {
  gui::Context ctx;
  const OpenEntry a = overlay("a", Rank::popup(), rect(0, 0, 10, 10));
  // Stands in for the harness so that pass numbers can be chosen freely. Push and pop must pair,
  // as the records belong to the pass that is running.
  auto in_pass = [&](std::uint64_t pass, auto&& f) {
    frame::push_running({ctx, gui::ViewportId::ROOT, pass, pass, 0.0, 0.0});
    f();
    frame::pop_running(ctx);
  };
  in_pass(5, [&] { record(ctx, a); });
  in_pass(6, [&] {
    EXPECT_TRUE(is_open(ctx, a.id));
    record(ctx, a);
  });
  // Pass 7 never ran, so the records of pass 6 are not those of the pass just before and count as
  // closed.
  in_pass(8, [&] { EXPECT_FALSE(is_open(ctx, a.id)); });
}

// A page, a modal dialog over it and a popup opened from a field inside the dialog.
TEST(RuntimeOverlayEndToEnd, PageDialogAndPopupStackBlockKeysAndSwallowPresses) {
  tovrin_ui_testing::Harness h;
  OpenEntry dialog = overlay("dialog", Rank::modal(true), rect(200, 100, 400, 300));
  // A layer of its own beneath the dialog, which `show` stretches over 800 by 600, so the page
  // around the dialog is covered.
  dialog.cover = gui::LayerId{gui::Order::Foreground, gui::Id::make("dialog").with("cover")};
  dialog.absorbs = true;
  OpenEntry popup = overlay("completions", Rank::popup(), rect(250, 200, 150, 100), dialog.id);
  popup.anchor = rect(250, 170, 150, 30);
  popup.absorbs = true;
  const gui::Id field_scope = gui::Id::make("field");
  // The popup is drawn within the dialog's body, so its tier comes from the dialog as well as its
  // parent link.
  auto ui = [&](const gui::Context& ctx) { show(ctx, dialog, [&] { show(ctx, popup); }); };
  h.frame(ui);
  h.frame([&](const gui::Context& ctx) {
    EXPECT_EQ(top(ctx), popup.id);
    // An empty chain of scopes means that the focus is in no overlay, and with a modal dialog open
    // such keys are blocked.
    EXPECT_EQ(key_layer(ctx, {}, std::nullopt), KeyLayer::Blocked);  // focus on the page
    // Chains run from the innermost scope outwards. The field is no overlay, so the dialog is the
    // first one found.
    const gui::Id in_dialog[] = {field_scope, dialog.id};
    EXPECT_EQ(key_layer(ctx, in_dialog, std::nullopt), KeyLayer::Dialog);
    const gui::Id in_popup[] = {popup.id, dialog.id};
    EXPECT_EQ(key_layer(ctx, in_popup, std::nullopt), KeyLayer::Popup);
    // Leaving the popup out moves the answer on to the next scope in the chain, the dialog.
    EXPECT_EQ(key_layer(ctx, in_popup, popup.id), KeyLayer::Dialog);  // who owns keys beneath the popup
    EXPECT_TRUE(any_open(ctx, OpenKind::Dialogs));
    EXPECT_EQ(commands::board::modal_root(ctx, gui::ViewportId::ROOT), dialog.id);
    ui(ctx);
  });
  const auto order = h.ctx().layer_order();
  EXPECT_LT(position(order, *dialog.cover), position(order, dialog.layer));
  EXPECT_LT(position(order, dialog.layer), position(order, popup.layer));
  // The popup lies above the dialog but is not modal, so the toolkit's modal layer is still the
  // dialog.
  EXPECT_EQ(h.ctx().top_modal_layer(), dialog.layer);

  // On the page: swallowed. Inside the dialog, off the popup: the dialog's family holds it.
  h.frame([&](const gui::Context& ctx) {
    EXPECT_FALSE(pressed_in_toolkit(ctx));
    EXPECT_EQ(absorbed_press_raw(ctx), gui::Pos2(50, 550));
    ui(ctx);
  }, press_at(50, 550));
  // Ends the first press, so the one in the next frame is a new press and not a held button.
  h.frame(ui, release_at(50, 550));
  h.frame([&](const gui::Context& ctx) {
    EXPECT_TRUE(pressed_in_toolkit(ctx));
    ui(ctx);
  }, press_at(500, 350));

  // Closed: nothing blocks, the application layer takes the keys.
  h.frame([](const gui::Context&) {});
  h.frame([&](const gui::Context& ctx) {
    EXPECT_EQ(key_layer(ctx, {}, std::nullopt), KeyLayer::Base);
    EXPECT_FALSE(any_open(ctx, OpenKind::Any));
    EXPECT_EQ(commands::board::modal_root(ctx, gui::ViewportId::ROOT), std::nullopt);
  });
}

}  // namespace
}  // namespace overlay_layers_test
}  // namespace tovrin_ui_contract::runtime::overlay
