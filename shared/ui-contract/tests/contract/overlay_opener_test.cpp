// Openers in scripted headless frames: a press toggles once across the passes of a frame, a
// context click always opens at the pointer, a keyboard context request opens at its rectangle, a
// hover opener waits its dwell, `also` openers become the active one, and a measuring run leaves the
// pass's active openers alone.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <tovrin_ui_contract/contract/overlay/opener.hpp>
#include <tovrin_ui_contract/contract/overlay/props.hpp>
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_contract/runtime/toolkit/access.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::contract::overlay::opener {
namespace overlay_opener_test {
namespace {

using container_open::opened_from;
using container_open::opener_open;
using runtime::memory::MemoryStage;

// BASE is both the id of the area that Script draws and the layer id in facts_of, so the facts
// name a layer that is really on screen.
const gui::Id BASE = gui::Id::make("base");
// OPENER does double duty: it names the primary opener and is also the key under which the popup's
// memory and its active opener are stored.
const gui::Id OPENER = gui::Id::make("opener");
const gui::Id SECOND = gui::Id::make("second opener");
// The two rectangles do not overlap, so a pointer position picks one opener at most: (20, 20) and
// (30, 20) fall in this one, (120, 20) in SECOND_RECT, and (200, 200) in neither.
const gui::Rect OPENER_RECT{{10, 10}, {60, 30}};
const gui::Rect SECOND_RECT{{100, 10}, {160, 30}};

gui::Event button(float x, float y, bool pressed, gui::PointerButton b = gui::PointerButton::Primary) {
  return gui::event::PointerButton{{x, y}, b, pressed, {}};
}
gui::Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }

// What one pass produced. A frame yields two of these, and comparing them shows whether an event
// was handled twice.
struct Pass {
  bool open = false;
  // Empty when the popup has no active opener listed at the end of the pass.
  std::optional<Active> active;
  Opener opener;
};

// A window with one interactable layer; each frame runs twice (a discard in the first pass), and
// each pass builds the openers from `facts` and decides the open state.
struct Script {
  // The harness outlives the single frames, so open state, pointer and clock carry over between
  // calls; a test that needs a clean start makes a second Script.
  tovrin_ui_testing::Harness h;
  std::vector<Pass> passes;
  gui::FullOutput last_output;

  // The first entry of `facts` becomes the primary opener with `trigger`; later entries go into
  // its `also` list with `second`. `facts` is called again in each pass and must return at least
  // one entry, since f[0] is read unchecked.
  std::vector<Pass> frame(std::vector<gui::Event> events, const std::function<std::vector<ResponseFacts>()>& facts,
                          Trigger trigger, Trigger second = Trigger::Press,
                          const std::function<void(const gui::Context&)>& before = {}) {
    // Without the clear, index 0 and 1 would still refer to the passes of the first frame.
    passes.clear();
    last_output = h.frame(
        [&](const gui::Context& ctx) {
          // At 400 by 300 from the origin, the area lies under each pointer position the tests
          // send, including those meant to miss the openers.
          gui::Area(BASE).fixed_pos({0, 0}).show(ctx, [](gui::Ui& ui) { ui.allocate_space({400, 300}); });
          // Runs ahead of from_response, so a context request made here is already waiting when
          // the opener is built.
          if (before) before(ctx);
          const std::vector<ResponseFacts> f = facts();
          Opener o = Opener::from_response(ctx, f[0], trigger);
          for (std::size_t i = 1; i < f.size(); ++i) o.also.push_back(Opener::from_response(ctx, f[i], second));
          // The last argument says whether this is a measuring run; false lets the stage keep its
          // changes.
          MemoryStage stage(ctx, OPENER, OPENER, false);
          Pass p;
          p.open = opener_open(stage, o);
          std::move(stage).write_back();
          // Read after write_back, so it shows the state that the pass leaves behind.
          p.active = popups::with(ctx, [](popups::Popups& s) noexcept { return s.active_opener(OPENER); });
          p.opener = o;
          passes.push_back(p);
          // Only pass 0 asks for a rerun. Asking in pass 1 as well would break the rule of two
          // passes per frame that the index checks rely on.
          if (ctx.current_pass_index() == 0) ctx.request_discard(gui::StaticText("again"));
        },
        std::move(events));
    return passes;
  }
};

// The flags are set by hand and not worked out from the pointer, so a test must send matching
// events itself, or leave them out on purpose to create a mismatch.
ResponseFacts facts_of(gui::Id id, gui::Rect rect, bool down_on = false, bool hovered = false) {
  ResponseFacts f;
  f.layer = {gui::Order::Middle, BASE};
  f.id = id;
  f.rect = rect;
  f.down_on = down_on;
  f.hovered = hovered;
  return f;
}

// Both passes see the frame's one press event. A toggle per pass would give true then false, so
// equal values in both passes are what prove the single toggle.
TEST(ContractOverlayOpener, APressTogglesOnceAcrossThePassesOfAFrame) {
  Script s;
  auto opener = [](bool down) { return [down] { return std::vector{facts_of(OPENER, OPENER_RECT, down)}; }; };
  auto opens = [](const std::vector<Pass>& ps) {
    std::vector<bool> out;
    for (const Pass& p : ps) out.push_back(p.open);
    return out;
  };
  EXPECT_EQ(opens(s.frame({}, opener(false), Trigger::Press)), (std::vector<bool>{false, false}));
  const auto pressed = s.frame({move(20, 20), button(20, 20, true)}, opener(true), Trigger::Press);
  EXPECT_EQ(opens(pressed), (std::vector<bool>{true, true}));
  EXPECT_TRUE(pressed[0].opener.pressed);
  ASSERT_TRUE(pressed[1].active);
  EXPECT_EQ(pressed[1].active->id, OPENER);
  // Held down over later frames: no new press, no toggle.
  EXPECT_EQ(opens(s.frame({}, opener(true), Trigger::Press)), (std::vector<bool>{true, true}));
  // No opener is built in this frame, so opened_from answers from stored state alone. The release
  // also ends the hold, which lets the next press count as new.
  s.h.frame([](const gui::Context& ctx) { EXPECT_TRUE(opened_from(ctx, OPENER)); }, {button(20, 20, false)});
  // This second press closes the popup, again with the same answer in both passes.
  EXPECT_EQ(opens(s.frame({button(20, 20, true)}, opener(true), Trigger::Press)), (std::vector<bool>{false, false}));
  EXPECT_FALSE(s.passes[1].active);  // closed: the pass no longer lists it
  s.h.frame([](const gui::Context& ctx) { EXPECT_FALSE(opened_from(ctx, OPENER)); });
}

TEST(ContractOverlayOpener, ContextClicksAlwaysOpenAtThePointerAndKeyboardRequestsAtTheirRectangle) {
  Script s;
  auto opener = [] { return std::vector{facts_of(OPENER, OPENER_RECT)}; };
  // A secondary press beside the opener does nothing.
  s.frame({}, opener, Trigger::ContextMenu);
  // (200, 200) lies outside 10..60 by 10..30. The facts are the same as for a hit, so the position
  // is what rules the press out.
  s.frame({move(200, 200), button(200, 200, true, gui::PointerButton::Secondary)}, opener, Trigger::ContextMenu);
  EXPECT_FALSE(s.passes[1].open);
  s.frame({button(200, 200, false, gui::PointerButton::Secondary)}, opener, Trigger::ContextMenu);

  for (int i = 0; i < 2; ++i) {  // the second click keeps it open, re-anchored
    // With a toggle the second round would end closed; a context click must leave the popup open
    // both times.
    s.frame({move(30, 20), button(30, 20, true, gui::PointerButton::Secondary)}, opener, Trigger::ContextMenu);
    EXPECT_TRUE(s.passes[0].opener.pressed) << i;
    EXPECT_EQ(s.passes[0].opener.opening, Opening(AtPointer{})) << i;
    EXPECT_TRUE(s.passes[1].open) << i;
    s.frame({button(30, 20, false, gui::PointerButton::Secondary)}, opener, Trigger::ContextMenu);
  }

  const gui::Rect key_anchor{{12, 12}, {40, 28}};
  // The popup is still open from the loop, so this also shows that a keyboard request moves an
  // open popup from the pointer to its own rectangle.
  s.frame({}, opener, Trigger::ContextMenu, Trigger::Press, [&](const gui::Context& ctx) {
    runtime::keys::intents::request_context(ctx, OPENER, key_anchor, std::nullopt);
  });
  EXPECT_TRUE(s.passes[0].opener.pressed);
  EXPECT_EQ(s.passes[0].opener.opening, Opening(AtRect{key_anchor}));
  s.h.frame([](const gui::Context& ctx) {
    // The returned opener is dropped: the call is made for the offer it records in the context.
    // SECOND is never built in this script, so it offers nothing.
    Opener::from_response(ctx, facts_of(OPENER, OPENER_RECT), Trigger::ContextMenu);
    EXPECT_TRUE(runtime::toolkit::access::offers_context_menu(ctx, OPENER));
    EXPECT_FALSE(runtime::toolkit::access::offers_context_menu(ctx, SECOND));
  });
  // The frame above went through the harness directly and did not touch s.passes, which still
  // holds the keyboard request's frame.
  ASSERT_TRUE(s.passes[1].active);
  EXPECT_EQ(s.passes[1].active->opening, Opening(AtRect{key_anchor}));

  // Press-or-context toggles on either button; a primary press is no context click.
  Script t;
  // The same secondary click as before, but under this trigger the popup opens at the opener and
  // not at the pointer.
  t.frame({move(30, 20), button(30, 20, true, gui::PointerButton::Secondary)}, opener, Trigger::PressOrContext);
  EXPECT_TRUE(t.passes[1].open);
  EXPECT_EQ(t.passes[1].opener.opening, Opening(AtOpener{}));
  t.frame({button(30, 20, false, gui::PointerButton::Secondary)}, opener, Trigger::PressOrContext);
  t.frame({button(30, 20, true)}, opener, Trigger::ContextMenu);
  EXPECT_FALSE(t.passes[1].opener.pressed);
}

// The clock runs 0, 0.4, 0.5 seconds: closed with 0.1 left, then open once the half second is
// complete.
TEST(ContractOverlayOpener, AHoverOpenerWaitsItsDwellAndStaysOpenAfterThePointerLeaves) {
  Script s;
  auto hovering = [](bool on) { return [on] { return std::vector{facts_of(OPENER, OPENER_RECT, false, on)}; }; };
  // Reads the latest frame's output at each call, so it must be called before another frame
  // replaces it.
  auto delay = [&] {
    return std::chrono::duration<double>(s.last_output.viewport_output.at(gui::ViewportId::ROOT).repaint_delay).count();
  };
  s.frame({move(20, 20)}, hovering(true), Trigger::Hover);
  EXPECT_FALSE(s.passes[1].open);
  s.h.advance(0.4);
  // The pointer moves by one point inside the opener. The dwell goes on counting, otherwise the
  // delay below would be near 0.5.
  s.frame({move(21, 20)}, hovering(true), Trigger::Hover);
  EXPECT_FALSE(s.passes[1].open);
  // The remaining wait, 0.5 - 0.4, is requested as a repaint, so the popup can open even if the
  // pointer then rests and no event arrives.
  EXPECT_NEAR(delay(), 0.1, 0.02);
  s.h.advance(0.1);
  s.frame({move(22, 20)}, hovering(true), Trigger::Hover);
  EXPECT_TRUE(s.passes[0].open);
  EXPECT_TRUE(s.passes[1].open);
  ASSERT_TRUE(s.passes[1].active);
  EXPECT_EQ(s.passes[1].active->trigger, Trigger::Hover);
  s.h.advance(1.0);
  // Both the pointer and the facts now say the opener is not hovered, yet the popup remains open a
  // second later.
  s.frame({move(300, 200)}, hovering(false), Trigger::Hover);
  EXPECT_TRUE(s.passes[1].open);

  // Facts that say hovered while the pointer is elsewhere do not start the dwell.
  Script t;
  t.frame({move(300, 200)}, hovering(true), Trigger::Hover);
  EXPECT_FALSE(t.passes[0].opener.hovered);
}

TEST(ContractOverlayOpener, AnAlsoOpenerIsActiveWithItsOwnOpening) {
  Script s;
  auto both = [](bool second_down) {
    return [second_down] {
      return std::vector{facts_of(OPENER, OPENER_RECT), facts_of(SECOND, SECOND_RECT, second_down)};
    };
  };
  // The primary opener listens for context clicks only, so this primary-button press at (120, 20)
  // can open the popup only through SECOND.
  s.frame({move(120, 20), button(120, 20, true)}, both(true), Trigger::ContextMenu, Trigger::Press);
  ASSERT_TRUE(s.passes[1].open);
  ASSERT_TRUE(s.passes[1].active);
  // The entry is stored under OPENER, but its id names the opener that was used.
  EXPECT_EQ(s.passes[1].active->id, SECOND);
  // A reference into s.passes, and active_in returns a pointer to an opener; running another frame
  // here would clear the vector and leave both dangling.
  const Opener& primary = s.passes[1].opener;
  popups::Popups p;
  p.set_active_opener(OPENER, s.passes[1].active);
  const ActiveOpener a = active_in(p, primary, std::nullopt);
  EXPECT_EQ(a.opener->id, SECOND);
  EXPECT_EQ(a.opening, Opening(AtOpener{}));
  // A remembered opening replaces the one found; a stale entry falls back to the primary.
  EXPECT_EQ(active_in(p, primary, Opening(AtPointer{})).opening, Opening(AtPointer{}));
  // SECOND is in `also`, but with the Press trigger. The id matches and the trigger does not, so
  // the entry counts as stale.
  p.set_active_opener(OPENER, Active{SECOND, Trigger::Hover, AtOpener{}});
  EXPECT_EQ(active_in(p, primary, std::nullopt).opener->id, OPENER);
  p.set_active_opener(OPENER, std::nullopt);
  // Compares addresses: the result points at the caller's opener and not at a copy.
  EXPECT_EQ(active_in(p, primary, std::nullopt).opener, &primary);
}

TEST(ContractOverlayOpener, OpenedByAddsOpenersAndAnchorsAnAnchoredPlace) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& ctx) {
    props::Overlay o;
    o = std::move(o).opened_by(ctx, facts_of(OPENER, OPENER_RECT), Trigger::Press);
    // The first call fills `opener`; this one appends to its `also` list and moves the anchor, so
    // the place ends at SECOND_RECT, the rectangle added last.
    o = std::move(o).opened_by(ctx, facts_of(SECOND, SECOND_RECT), Trigger::Hover);
    ASSERT_TRUE(o.opener);
    EXPECT_EQ(o.opener->id, OPENER);
    ASSERT_EQ(o.opener->also.size(), 1U);
    EXPECT_EQ(o.opener->also[0].trigger, Trigger::Hover);
    EXPECT_EQ(o.place.anchored()->anchor, place_request::Anchor::rectangle(SECOND_RECT));
    props::Overlay f;
    // A fixed place has no anchor to set, so opened_by must leave it as it was.
    f.place.kind = place_request::Fixed{};
    EXPECT_EQ(f.opened_by(ctx, facts_of(OPENER, OPENER_RECT), Trigger::Press).place, f.place);
  });
}

TEST(ContractOverlayOpener, KeyboardActivationPressesEnabledPressOpeners) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& ctx) {
    struct Case {
      Trigger trigger;
      bool enabled;
      bool pressed;
    };
    // No pointer event is sent, so a press can come only from the keyboard flags. Both press
    // triggers accept it when enabled; the context, hover and handle triggers ignore it.
    for (const Case c : {Case{Trigger::Press, true, true}, Case{Trigger::PressOrContext, true, true},
                         Case{Trigger::Press, false, false}, Case{Trigger::ContextMenu, true, false},
                         Case{Trigger::Hover, true, false}, Case{Trigger::Handle, true, false}}) {
      ResponseFacts f = facts_of(OPENER, OPENER_RECT);
      f.clicked = true;
      f.keyboard_click = true;
      f.enabled = c.enabled;
      const Opener o = Opener::from_response(ctx, f, c.trigger);
      EXPECT_EQ(o.pressed, c.pressed) << static_cast<int>(c.trigger) << " enabled " << c.enabled;
      EXPECT_EQ(o.enabled, c.enabled);
      // A press opener claims its click, so it does not act inside the popup it opens.
      EXPECT_EQ(o.claims, c.trigger == Trigger::Press);
    }
  });
}

TEST(ContractOverlayOpener, AMeasuringRunLeavesTheActiveOpenersAlone) {
  tovrin_ui_testing::Harness h;
  h.frame(
      [](const gui::Context& ctx) {
        Opener o = Opener::from_response(ctx, facts_of(OPENER, OPENER_RECT, true), Trigger::Press);
        // The final true marks a measuring run.
        MemoryStage measuring(ctx, OPENER, OPENER, true);
        // The answer is still true, so the run can measure the open popup, while neither the
        // active opener nor the stored open state changes afterwards.
        EXPECT_TRUE(opener_open(measuring, o));
        std::move(measuring).write_back();
        EXPECT_FALSE(popups::with(ctx, [](popups::Popups& p) noexcept { return p.active_opener(OPENER).has_value(); }));
        EXPECT_FALSE(opened_from(ctx, OPENER));
      },
      {move(20, 20), button(20, 20, true)});
}

}  // namespace
}  // namespace overlay_opener_test
}  // namespace tovrin_ui_contract::contract::overlay::opener
