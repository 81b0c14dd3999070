// Widgets under synthetic input: clicks, drags, hover over stacked layers and under a modal layer,
// keyboard focus with Tab order and the focus lock, registering again with a wider sense.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gui/access_tree.hpp"
#include "gui/context.hpp"
#include "gui/response.hpp"

namespace interact_test {

namespace {

using gui::Context;
using gui::Event;
using gui::Id;
using gui::Key;
using gui::LayerId;
using gui::Modifiers;
using gui::Order;
using gui::Pos2;
using gui::RawInput;
using gui::Rect;
using gui::Response;
using gui::Sense;
using gui::WidgetRect;

Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }
// The flag after the button is the only difference between a press and a release, so the two
// helpers must stay in step. Each carries its own position, so a press needs no earlier move.
Event press(float x, float y, gui::PointerButton b = gui::PointerButton::Primary) {
  return gui::event::PointerButton{{x, y}, b, true, {}};
}
Event release(float x, float y, gui::PointerButton b = gui::PointerButton::Primary) {
  return gui::event::PointerButton{{x, y}, b, false, {}};
}
// Each key stroke in these tests is this one event; no second event for the same key follows it.
Event key(Key k, Modifiers m = {}) { return gui::event::Key{k, std::nullopt, true, false, m}; }

// Takes a corner and a size, not two corners: rect(10, 10, 50, 30) spans x 10 to 60 and y 10 to
// 40.
Rect rect(float x, float y, float w, float h) { return Rect::from_min_size({x, y}, {w, h}); }

// A widget as a test declares it; registered in declaration order every pass.
struct Decl {
  // Gives both the widget's Id and its key in the map that pass() returns, so names must differ
  // within one harness: of two equal names, only the later response would be kept.
  std::string name;
  LayerId layer = LayerId::background();
  Rect rect{};
  Sense sense = Sense::click();
  bool enabled = true;
  bool visible = true;
};

// Runs passes of a fixed set of widgets and keeps each pass's responses by name.
class Harness {
 public:
  // The order of the declarations matters: on one layer a later widget lies above an earlier one,
  // and Tab visits them in this order.
  explicit Harness(std::vector<Decl> decls) : decls_(std::move(decls)) {}

  // Lives as long as the harness, so focus, drags and click counts carry from pass to pass. Tests
  // with a table of cases build a new harness for each case to start clean.
  Context ctx;
  // Called in every pass until it is replaced or set to nullptr, so areas, filters and marks set
  // here are set anew each time. Locals it captures by reference must outlive the passes.
  std::function<void(const Context&)> extra;  // runs after the widgets

  // Moves the clock on by dt, feeds all events in as one pass and registers the widgets in order.
  // Events given in one call share one time stamp; to put time between two clicks, use two calls.
  std::map<std::string, Response> pass(std::vector<Event> events = {}, double dt = 0.5) {
    time_ += dt;
    RawInput in;
    in.time = time_;
    in.screen_rect = rect(0, 0, 800, 600);
    in.events = std::move(events);
    std::map<std::string, Response> out;
    ctx.run(std::move(in), [&](const Context& c) {
      // Should the context call this function more than once for a pass, only the responses of the
      // last call remain.
      out.clear();
      for (const auto& s : decls_) {
        // Unlike operator[], this does not require Response to be default constructible.
        out.insert_or_assign(s.name, c.create_widget(widget(s)));
      }
      // Calling an empty std::function throws, and most tests set none.
      if (extra) extra(c);
    });
    return out;
  }

  static Id id(const std::string& name) { return Id::make(name); }
  // Both rectangles of the record are the declared one, so a widget takes input over its whole
  // declared area.
  static WidgetRect widget(const Decl& s) {
    return WidgetRect{id(s.name), std::nullopt, s.layer, s.rect, s.rect, s.sense, s.enabled, s.visible};
  }
  // Open to change between passes: a widget removed, added or disabled here is seen by the next
  // pass.
  std::vector<Decl>& decls() { return decls_; }

 private:
  std::vector<Decl> decls_;
  double time_ = 0.0;
};

// ---- Clicks and drags ----

struct ClickCase {
  const char* name;
  std::vector<Event> events;
  bool clicked;
  // Set only by a whole click outside the widget. A press outside that is released inside, or the
  // reverse, counts as neither kind of click.
  bool clicked_elsewhere;
};

TEST(GuiInteract, ClicksLandOnTheWidgetThePressBeganOn) {
  // The button spans x 10 to 60 and y 10 to 40, so the release at (60, 40) is exactly on its far
  // corner: the edge counts as inside, and a shift of 3 on each axis is still a click.
  const std::vector<ClickCase> cases{
      {"press and release inside", {press(20, 20), release(21, 21)}, true, false},
      {"press and release on the corner", {press(57, 37), release(60, 40)}, true, false},
      {"press outside, release inside", {press(100, 100), release(20, 20)}, false, false},
      {"press inside, release outside after moving far",
       {press(20, 20), move(200, 200), release(200, 200)},
       false,
       false},
      {"secondary button",
       {press(20, 20, gui::PointerButton::Secondary), release(20, 20, gui::PointerButton::Secondary)},
       false,
       false},
      {"click elsewhere", {press(300, 300), release(300, 300)}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h({{.name = "button", .rect = rect(10, 10, 50, 30)}});
    // A pass without input registers the button first, so the events of the next pass have
    // something to land on.
    h.pass();
    // The response is copied because the map is a temporary that ends with this statement; a
    // reference into it would dangle.
    auto r = h.pass(c.events).at("button");
    EXPECT_EQ(r.clicked(), c.clicked);
    EXPECT_EQ(r.clicked_elsewhere(), c.clicked_elsewhere);
  }
}

TEST(GuiInteract, SecondaryClickAndDoubleAndTripleClicks) {
  Harness h({{.name = "b", .rect = rect(0, 0, 40, 40)}});
  h.pass();
  auto r = h.pass({press(5, 5, gui::PointerButton::Secondary), release(5, 5, gui::PointerButton::Secondary)}).at("b");
  EXPECT_TRUE(r.secondary_clicked());
  EXPECT_FALSE(r.clicked());

  // The clock stands at 2.0 for this click, then at 2.1, 2.2 and 3.2 for those that follow. Gaps
  // of 0.1 raise the count to double and triple, and the gap of 1.0 starts it again at a single
  // click.
  r = h.pass({press(5, 5), release(5, 5)}, 1.0).at("b");
  EXPECT_TRUE(r.clicked());
  EXPECT_FALSE(r.double_clicked());
  r = h.pass({press(5, 5), release(5, 5)}, 0.1).at("b");
  EXPECT_TRUE(r.double_clicked());
  r = h.pass({press(5, 5), release(5, 5)}, 0.1).at("b");
  EXPECT_TRUE(r.triple_clicked());
  // Too slow for a double click.
  r = h.pass({press(5, 5), release(5, 5)}, 1.0).at("b");
  EXPECT_TRUE(r.clicked());
  EXPECT_FALSE(r.double_clicked());
}

TEST(GuiInteract, DisabledWidgetsAreNeitherHoveredNorClicked) {
  Harness h({{.name = "b", .rect = rect(0, 0, 40, 40), .enabled = false}});
  h.pass();
  auto r = h.pass({move(5, 5), press(5, 5), release(5, 5)}).at("b");
  // Containing the pointer is a matter of geometry alone, while hovering also asks that the widget
  // be enabled.
  EXPECT_TRUE(r.contains_pointer());
  EXPECT_FALSE(r.hovered());
  EXPECT_FALSE(r.clicked());
}

TEST(GuiInteract, DragStartsContinuesAndStopsAcrossPasses) {
  Harness h({{.name = "handle", .rect = rect(0, 0, 40, 40), .sense = Sense::drag()}});
  h.pass();
  auto r = h.pass({press(10, 10)}).at("handle");
  // A press alone only marks the widget as held; it takes movement to turn that into a drag.
  EXPECT_TRUE(r.is_pointer_button_down_on());
  EXPECT_FALSE(r.dragged());

  r = h.pass({move(30, 10)}).at("handle");
  EXPECT_TRUE(r.drag_started());
  EXPECT_TRUE(r.dragged());
  // The pointer went from x 10 at the press to x 30 in this pass, hence 20.
  EXPECT_EQ(r.drag_delta().x, 20.0F);
  EXPECT_EQ(h.ctx.dragged_id(), Harness::id("handle"));

  // The pointer leaves the widget: the drag stays with it and only it is hovered.
  r = h.pass({move(300, 10)}).at("handle");
  EXPECT_FALSE(r.drag_started());
  EXPECT_TRUE(r.dragged());
  EXPECT_TRUE(r.hovered());
  EXPECT_FALSE(r.contains_pointer());

  // The pass with the release reports the stop and already counts as not dragged, so code that
  // reacts to the end of a drag must ask for drag_stopped().
  r = h.pass({release(300, 10)}).at("handle");
  EXPECT_TRUE(r.drag_stopped());
  EXPECT_FALSE(r.dragged());
  EXPECT_FALSE(r.clicked());
  EXPECT_EQ(h.ctx.dragged_id(), std::nullopt);
}

TEST(GuiInteract, ADragEndsWhenItsWidgetIsGone) {
  Harness h({{.name = "handle", .rect = rect(0, 0, 40, 40), .sense = Sense::drag()}});
  h.pass();
  h.pass({press(10, 10)});
  h.pass({move(30, 10)});
  // Without a running drag the checks below would pass for nothing, so the test stops here if
  // there is none.
  ASSERT_EQ(h.ctx.dragged_id(), Harness::id("handle"));
  h.decls().clear();
  // Two passes go by without the widget before the check, so the test does not fix which of them
  // ends the drag.
  h.pass({move(40, 10)});
  h.pass({move(50, 10)});
  EXPECT_EQ(h.ctx.dragged_id(), std::nullopt);
  // Shown again while the same press is held, it does not start a second drag.
  h.decls().push_back({.name = "handle", .rect = rect(0, 0, 40, 40), .sense = Sense::drag()});
  // The first pass registers the handle again and the second moves the pointer with that record in
  // place. No release has been sent since the press at x 10.
  h.pass({move(60, 10)});
  auto r = h.pass({move(70, 10)}).at("handle");
  EXPECT_FALSE(r.drag_started());
  EXPECT_FALSE(r.dragged());
}

TEST(GuiInteract, AWholeDragWithinOnePassStartsAndStops) {
  Harness h({{.name = "handle", .rect = rect(0, 0, 40, 40), .sense = Sense::click_and_drag()}});
  h.pass();
  // The pointer travels 90 between press and release, so both ends of the drag show in a single
  // response. The travel also rules out a click, though the widget senses clicks too.
  auto r = h.pass({press(10, 10), move(100, 10), release(100, 10)}).at("handle");
  EXPECT_TRUE(r.drag_started());
  EXPECT_TRUE(r.drag_stopped());
  EXPECT_FALSE(r.clicked());
}

// One press can serve two widgets: the button on top is the candidate for the click and the body
// beneath it for the drag. What the pointer does next decides which of them gets it.
TEST(GuiInteract, AButtonOverADragSurfaceClicksTheButtonAndDragsTheSurface) {
  Harness h({{.name = "body", .rect = rect(0, 0, 200, 200), .sense = Sense::drag()},
             {.name = "button", .rect = rect(10, 10, 50, 30), .sense = Sense::click()}});
  h.pass();
  auto out = h.pass({press(20, 20), release(20, 20)});
  EXPECT_TRUE(out.at("button").clicked());
  EXPECT_FALSE(out.at("body").drag_started());

  h.pass({press(20, 20)});
  // Moving down by 100 leaves the button, which ends at y 40, but stays on the body, which reaches
  // 200. The press becomes the body's drag and the button's click is lost.
  out = h.pass({move(20, 120)});
  EXPECT_TRUE(out.at("body").dragged());
  EXPECT_FALSE(out.at("button").dragged());
  out = h.pass({release(20, 120)});
  EXPECT_FALSE(out.at("button").clicked());
  EXPECT_TRUE(out.at("body").drag_stopped());
}

// The same two kinds of widget in the opposite order. The surface is declared last and so lies on
// top, and a button beneath it does not share the press, even when the pointer never moves.
TEST(GuiInteract, ADragSurfaceOverAButtonTakesThePressAlone) {
  Harness h({{.name = "button", .rect = rect(10, 10, 50, 30), .sense = Sense::click()},
             {.name = "surface", .rect = rect(0, 0, 200, 200), .sense = Sense::drag()}});
  h.pass();
  auto out = h.pass({press(20, 20), release(20, 20)});
  EXPECT_FALSE(out.at("button").clicked());
}

// ---- Hover over layers ----

struct HoverCase {
  const char* name;
  Pos2 pos;
  // Compared with names gathered from a std::map, so a case that expects several names must list
  // them in alphabetical order.
  std::vector<std::string> hovered;
};

// Two things decide the hover: the widgets under the pointer, topmost layer first, and the areas
// of the layers. An interactable area stops the pointer even where it has no widget; one that is
// not interactable stops it only on its widgets.
TEST(GuiInteract, HoverGoesToTheTopmostLayerAndAreasShieldWhatLiesBehind) {
  const LayerId window{Order::Middle, Id::make("window")};
  const LayerId tooltip{Order::Tooltip, Id::make("tip")};
  Harness h({{.name = "back", .rect = rect(0, 0, 400, 400)},
             {.name = "in_window", .layer = window, .rect = rect(110, 110, 40, 40)},
             {.name = "label", .layer = window, .rect = rect(100, 200, 100, 20), .sense = Sense::hover()},
             {.name = "under_tip_area", .layer = window, .rect = rect(175, 175, 20, 20)},
             {.name = "tip", .layer = tooltip, .rect = rect(130, 130, 40, 40)}});
  h.extra = [&](const Context& c) {
    // This area covers 100 to 300 on both axes, more than the widgets in it, which leaves bare
    // window to test. The tooltip's area covers 130 to 190, while its widget ends at 170.
    c.set_area_state(window, {.pivot_pos = Pos2{100, 100}, .size = gui::Vec2{200, 200}});
    c.set_area_state(tooltip, {.pivot_pos = Pos2{130, 130}, .size = gui::Vec2{60, 60}, .interactable = false});
  };
  h.pass();
  // At (250, 150) there is bare window, so nothing is hovered, though "back" reaches 400. At (180,
  // 180) the pointer is past the tip's edge at 170 but within its area, and falls through to
  // "under_tip_area", which spans 175 to 195. At (150, 150) the corner of "in_window" lies under
  // the tip, which wins.
  const std::vector<HoverCase> cases{
      {"background only", {20, 20}, {"back"}},
      {"widget in the window", {115, 115}, {"in_window"}},
      {"window without a widget shields the background", {250, 150}, {}},
      {"hover-only label", {150, 205}, {"label"}},
      {"tooltip over the window widget", {140, 140}, {"tip"}},
      {"tooltip area is not interactable but its widget is", {165, 165}, {"tip"}},
      {"edge of the window widget", {150, 150}, {"tip"}},
      {"an area that takes no input lets the pointer through", {180, 180}, {"under_tip_area"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = h.pass({move(c.pos.x, c.pos.y)});
    std::vector<std::string> hovered;
    for (const auto& [name, r] : out) {
      if (r.hovered()) hovered.push_back(name);
    }
    EXPECT_EQ(hovered, c.hovered);
  }
}

TEST(GuiInteract, WidgetsUnderTheModalLayerGetNoPointerAndNoTabFocus) {
  const LayerId dialog{Order::Middle, Id::make("dialog")};
  // The same order as the dialog, so it is the modal layer and not the order that keeps the
  // pointer from this window.
  const LayerId window{Order::Middle, Id::make("window")};
  Harness h({{.name = "back", .rect = rect(0, 0, 100, 100)},
             {.name = "in_window", .layer = window, .rect = rect(300, 300, 50, 50)},
             {.name = "ok", .layer = dialog, .rect = rect(210, 210, 40, 20)}});
  h.extra = [&](const Context& c) {
    c.set_area_state(window, {.pivot_pos = Pos2{300, 300}, .size = gui::Vec2{100, 100}});
    c.set_area_state(dialog, {.pivot_pos = Pos2{200, 200}, .size = gui::Vec2{80, 60}});
    c.set_modal_layer(dialog);
  };
  // The modal layer is set after the widgets of a pass are registered, so in the first pass they
  // came before it was known. The second registers them with it in place.
  h.pass();
  h.pass();
  // The point (10, 10) is on "back" and far from the dialog, which starts at 200. The widget is
  // shut out by the modal layer and not because something covers it.
  auto out = h.pass({move(10, 10), press(10, 10), release(10, 10)});
  EXPECT_FALSE(out.at("back").hovered());
  EXPECT_FALSE(out.at("back").clicked());
  out = h.pass({move(310, 310)});
  EXPECT_FALSE(out.at("in_window").hovered());
  out = h.pass({move(215, 215), press(215, 215), release(215, 215)});
  EXPECT_TRUE(out.at("ok").clicked());

  // The click just made has focused "ok"; dropping that lets the next Tab start from no focus. It
  // must then pass over "back", although that was registered first.
  h.ctx.surrender_focus(Harness::id("ok"));
  h.pass({key(Key::Tab)});
  EXPECT_EQ(h.ctx.focused(), Harness::id("ok"));
  // With a single candidate left, Tab wraps round to the same widget.
  h.pass({key(Key::Tab)});
  EXPECT_EQ(h.ctx.focused(), Harness::id("ok"));
}

TEST(GuiInteract, LayerTransformsMoveWhereWidgetsTakeThePointer) {
  const LayerId zoomed{Order::Middle, Id::make("zoomed")};
  Harness h({{.name = "w", .layer = zoomed, .rect = rect(0, 0, 10, 10)}});
  h.extra = [&](const Context& c) {
    c.set_area_state(zoomed, {.pivot_pos = Pos2{0, 0}, .size = gui::Vec2{50, 50}});
    // Scale 2, then a shift of 100: the widget's 0 to 10 is shown at 100 to 120. So (5, 5), inside
    // the untransformed rectangle, misses it and (115, 115) hits.
    c.set_transform_layer(zoomed, {2.0F, {100.0F, 100.0F}});
  };
  h.pass();
  auto r = h.pass({move(5, 5)}).at("w");
  EXPECT_FALSE(r.hovered());
  r = h.pass({move(115, 115)}).at("w");
  EXPECT_TRUE(r.hovered());
  ASSERT_TRUE(r.hover_pos());
  // The position is given in the layer's own coordinates: (115 - 100) / 2 = 7.5.
  EXPECT_EQ(*r.hover_pos(), (Pos2{7.5F, 7.5F}));
}

// ---- Focus ----

TEST(GuiInteract, TabOrderSkipsWidgetsThatCannotTakeFocusAndWraps) {
  // Only "a", "b" and "c" can take focus. A widget must be enabled and visible, and sense more
  // than hover; sensing clicks is not needed, as "b" only drags and "c" only takes focus.
  Harness h({{.name = "a", .rect = rect(0, 0, 10, 10)},
             {.name = "disabled", .rect = rect(0, 20, 10, 10), .enabled = false},
             {.name = "label", .rect = rect(0, 40, 10, 10), .sense = Sense::hover()},
             {.name = "hidden", .rect = rect(0, 60, 10, 10), .visible = false},
             {.name = "b", .rect = rect(0, 80, 10, 10), .sense = Sense::drag()},
             {.name = "c", .rect = rect(0, 100, 10, 10), .sense = Sense::focusable_noninteractive()}});
  h.pass();
  const Modifiers shift{.shift = true};
  // The steps build on one another, each starting from the focus the last one left. They cross the
  // end of the order both ways: Tab from "c" to "a", then Shift+Tab from "a" back to "c".
  const std::vector<std::pair<Event, const char*>> steps{
      {key(Key::Tab), "a"}, {key(Key::Tab), "b"},        {key(Key::Tab), "c"},
      {key(Key::Tab), "a"}, {key(Key::Tab, shift), "c"}, {key(Key::Tab, shift), "b"},
  };
  for (const auto& [event, expected] : steps) {
    h.pass({event});
    EXPECT_EQ(h.ctx.focused(), Harness::id(expected)) << expected;
  }
  // A pass without a key leaves the focus where it is, so one Tab moves it only once.
  h.pass();
  EXPECT_EQ(h.ctx.focused(), Harness::id("b"));
}

TEST(GuiInteract, ReorderedStopsComeFirstInTheirStretchOfTheTabOrder) {
  Harness h({{.name = "a", .rect = rect(0, 0, 10, 10)},
             {.name = "b", .rect = rect(20, 0, 10, 10)},
             {.name = "c", .rect = rect(40, 0, 10, 10)},
             {.name = "d", .rect = rect(60, 0, 10, 10)}});
  std::size_t count = 0;
  h.extra = [&](const Context& c) {
    // A name that is not in the order is passed over; the entries named go first from position 1.
    const Id named[] = {Harness::id("d"), Harness::id("missing"), Harness::id("b")};
    // Must run after the widgets are registered, as it rearranges entries already there. From a,
    // b, c, d, position 1 keeps "a" in front and the rest becomes d, b, c.
    c.reorder_focus_interest(1, named);
    count = c.focus_interest_count();
  };
  h.pass();
  // The missing name has not been added as an entry.
  EXPECT_EQ(count, 4U);
  for (const char* expected : {"a", "d", "b", "c", "a"}) {
    h.pass({key(Key::Tab)});
    EXPECT_EQ(h.ctx.focused(), Harness::id(expected)) << expected;
  }
}

// A screen reader's click on the named widget.
Event assist(const char* name) {
  return gui::event::AccessibilityAction{
      {gui::access::Action::Click, gui::access::node_id(Harness::id(name)), std::nullopt}};
}

TEST(GuiInteract, FocusShowsAfterTheKeyboardAndNotAfterAPointerPress) {
  struct Case {
    const char* name;
    // The outer list is passes, the inner one the events of a single pass, so the same inputs can
    // be tried together or one pass apart.
    std::vector<std::vector<Event>> passes;
    bool visible;
  };
  // A key with these modifiers leaves the focus display as it was, shown or hidden, unlike the
  // plain Space and Tab in the cases below.
  const Modifiers shortcut{.ctrl = true, .command = true};
  const std::vector<Case> cases{
      {"nothing pressed yet", {}, false},
      {"Tab", {{key(Key::Tab)}}, true},
      {"a press focuses without showing it", {{press(5, 5), release(5, 5)}}, false},
      {"a key after the press shows it", {{press(5, 5), release(5, 5)}, {key(Key::Space)}}, true},
      {"a press after Tab hides it", {{key(Key::Tab)}, {press(25, 5), release(25, 5)}}, false},
      {"in one pass the later input decides", {{key(Key::Tab), press(25, 5), release(25, 5)}}, false},
      {"a secondary press elsewhere hides it too",
       {{key(Key::Tab)}, {press(300, 300, gui::PointerButton::Secondary)}},
       false},
      {"a shortcut after a press leaves it hidden", {{press(5, 5), release(5, 5)}, {key(Key::Plus, shortcut)}}, false},
      {"a shortcut after Tab leaves it shown", {{key(Key::Tab)}, {key(Key::Plus, shortcut)}}, true},
      {"a screen reader's request after a press shows it", {{press(5, 5), release(5, 5)}, {assist("b")}}, true},
      {"a press after a screen reader's request hides it", {{assist("b")}, {press(5, 5), release(5, 5)}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The press at (5, 5) lands on "a", the one at (25, 5) on "b" and the one at (300, 300) on
    // neither.
    Harness h({{.name = "a", .rect = rect(0, 0, 10, 10)}, {.name = "b", .rect = rect(20, 0, 10, 10)}});
    // The tree a screen reader's request is checked against.
    gui::access::set_enabled(h.ctx, true);
    h.pass();
    for (const auto& events : c.passes) h.pass(events);
    EXPECT_EQ(h.ctx.focus_visible(), c.visible);
    // Focus the program gives keeps what the last input said.
    h.ctx.request_focus(Harness::id("b"));
    h.pass();
    EXPECT_EQ(h.ctx.focus_visible(), c.visible);
  }
}

TEST(GuiInteract, ShiftTabWithNothingFocusedGoesToTheLastCandidate) {
  Harness h({{.name = "a", .rect = rect(0, 0, 10, 10)}, {.name = "b", .rect = rect(0, 20, 10, 10)}});
  h.pass();
  h.pass({key(Key::Tab, {.shift = true})});
  EXPECT_EQ(h.ctx.focused(), Harness::id("b"));
}

// A move asked for by Tab takes effect once the pass's own code has run. Widgets therefore see the
// old focus during the pass with the key and the new one in the next.
TEST(GuiInteract, GainedAndLostFocusAreReportedInThePassAfterTheMove) {
  Harness h({{.name = "a", .rect = rect(0, 0, 10, 10)}, {.name = "b", .rect = rect(0, 20, 10, 10)}});
  // Focus is read when asked, so the facts are taken within each pass.
  std::map<std::string, std::vector<bool>> facts;
  h.extra = [&](const Context& c) {
    for (const char* name : {"a", "b"}) {
      // Dereferenced without a check, which holds because both widgets are registered in every
      // pass before this runs.
      auto r = c.read_response(Harness::id(name));
      // The order is has, gained, lost; the expected lists below rely on it.
      facts[name] = {r->has_focus(), r->gained_focus(), r->lost_focus()};
    }
  };
  h.pass();
  h.pass({key(Key::Tab)});
  EXPECT_EQ(facts["a"], (std::vector<bool>{false, false, false}));
  h.pass();
  EXPECT_EQ(facts["a"], (std::vector<bool>{true, true, false}));
  h.pass({key(Key::Tab)});
  EXPECT_EQ(facts["a"], (std::vector<bool>{true, false, false}));
  h.pass();
  // Both sides of the move show in the same pass: "a" has lost the focus and "b" has gained it.
  // One pass later both of these flags are down again.
  EXPECT_EQ(facts["a"], (std::vector<bool>{false, false, true}));
  EXPECT_EQ(facts["b"], (std::vector<bool>{true, true, false}));
  h.pass();
  EXPECT_EQ(facts["a"], (std::vector<bool>{false, false, false}));
  EXPECT_EQ(facts["b"], (std::vector<bool>{true, false, false}));
}

struct LockCase {
  const char* name;
  // A flag that is set names keys the focused widget keeps for itself; keys left unset go on
  // moving or dropping the focus.
  gui::EventFilter filter;
  Event event;
  const char* focused_after;  // nullptr: no focus
};

TEST(GuiInteract, TheFocusLockKeepsTheNavigationKeysItNames) {
  const std::vector<LockCase> cases{
      {"Tab moves without a lock", {}, key(Key::Tab), "right"},
      {"Tab kept", {.tab = true}, key(Key::Tab), "left"},
      {"right arrow moves to the widget on the right", {}, key(Key::ArrowRight), "right"},
      {"down arrow moves to the widget below", {}, key(Key::ArrowDown), "below"},
      {"up arrow finds nothing above", {}, key(Key::ArrowUp), "left"},
      {"horizontal arrows kept", {.horizontal_arrows = true}, key(Key::ArrowRight), "left"},
      {"vertical arrows kept", {.vertical_arrows = true}, key(Key::ArrowDown), "left"},
      {"Escape drops focus", {}, key(Key::Escape), nullptr},
      {"Escape kept", {.escape = true}, key(Key::Escape), "left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h({{.name = "left", .rect = rect(0, 0, 40, 20)},
               {.name = "right", .rect = rect(100, 0, 40, 20)},
               {.name = "below", .rect = rect(0, 100, 40, 20)}});
    h.pass();
    h.ctx.request_focus(Harness::id("left"));
    h.extra = [&](const Context& ctx) { ctx.set_focus_lock_filter(Harness::id("left"), c.filter); };
    // Puts the filter in place while "left" has the focus, before the key under test arrives.
    h.pass();
    h.pass({c.event});
    // Needs its own branch: the id is made from a std::string, which must not be built from a null
    // pointer.
    if (c.focused_after == nullptr) {
      EXPECT_EQ(h.ctx.focused(), std::nullopt);
    } else {
      EXPECT_EQ(h.ctx.focused(), Harness::id(c.focused_after));
    }
  }
}

TEST(GuiInteract, APressGivesFocusAndAPressElsewhereTakesItUnlessAskedToKeepIt) {
  Harness h({{.name = "field", .rect = rect(0, 0, 100, 20)},
             {.name = "label", .rect = rect(0, 50, 100, 20), .sense = Sense::hover()}});
  h.pass();
  h.pass({press(10, 10), release(10, 10)});
  EXPECT_EQ(h.ctx.focused(), Harness::id("field"));
  h.pass({press(10, 300), release(10, 300)});
  EXPECT_EQ(h.ctx.focused(), std::nullopt);

  h.pass({press(10, 10), release(10, 10)});
  // Set once between passes and not repeated, yet it has to hold for both presses that follow: one
  // on empty space and one on the label, which senses only hover and takes no focus itself.
  h.ctx.set_focus_policy(Harness::id("field"), gui::FocusPolicy::KeepOnOutsidePress);
  h.pass({press(10, 300), release(10, 300)});
  h.pass({press(10, 55), release(10, 55)});
  EXPECT_EQ(h.ctx.focused(), Harness::id("field"));
}

TEST(GuiInteract, AFocusedWidgetThatIsNoLongerRegisteredLosesFocus) {
  Harness h({{.name = "a", .rect = rect(0, 0, 10, 10)}});
  h.pass();
  h.ctx.request_focus(Harness::id("a"));
  h.pass();
  EXPECT_EQ(h.ctx.focused(), Harness::id("a"));
  h.decls().clear();
  // A single pass without the widget is enough to drop its focus.
  h.pass();
  EXPECT_EQ(h.ctx.focused(), std::nullopt);
}

TEST(GuiInteract, DisabledWidgetsDropFocusUnlessTheCallerKeepsIt) {
  Harness h({{.name = "a", .rect = rect(0, 0, 10, 10)}});
  h.pass();
  h.ctx.request_focus(Harness::id("a"));
  h.decls()[0].enabled = false;
  h.pass();
  EXPECT_EQ(h.ctx.focused(), std::nullopt);

  // A caller that keeps a disabled widget reachable re-enters it and asks focus back.
  h.ctx.request_focus(Harness::id("a"));
  h.extra = [](const Context& c) {
    const auto id = Harness::id("a");
    c.interested_in_focus(id, LayerId::background());
    c.request_focus(id);
    c.set_focus_policy(id, gui::FocusPolicy::KeepOnOutsidePress);
  };
  h.pass();
  // This press lands far from the widget and would take the focus away but for the policy set in
  // each pass.
  h.pass({press(300, 300), release(300, 300)});
  EXPECT_EQ(h.ctx.focused(), Harness::id("a"));
}

TEST(GuiInteract, ACancelledMoveLeavesTabToWhoeverCancelledIt) {
  Harness h({{.name = "a", .rect = rect(0, 0, 10, 10)}, {.name = "b", .rect = rect(20, 0, 10, 10)}});
  h.pass();
  // Called during the pass, after the widgets are registered and before the move is carried out.
  h.extra = [](const Context& c) { c.cancel_focus_move(); };
  h.pass({key(Key::Tab)});
  EXPECT_EQ(h.ctx.focused(), std::nullopt);
  h.extra = nullptr;
  // The focus goes to "a" and not on to "b", so the cancelled Tab has left nothing behind to be
  // carried out later.
  h.pass({key(Key::Tab)});
  EXPECT_EQ(h.ctx.focused(), Harness::id("a"));
}

TEST(GuiInteract, TheTabOrderIsReadFromAPositionWithItsTextEditMarks) {
  Harness h({{.name = "a", .rect = rect(0, 0, 10, 10)},
             {.name = "field", .rect = rect(20, 0, 10, 10)},
             {.name = "b", .rect = rect(40, 0, 10, 10)}});
  std::vector<std::pair<Id, bool>> read;
  std::size_t length = 0;
  h.extra = [&](const Context& c) {
    // The mark has to come before the read below, or "field" would not yet be reported as a text
    // edit.
    c.mark_text_input(Harness::id("field"));
    // Fills the list from position 1 on, leaving out "a", but returns the length of the whole
    // order, 3.
    length = c.focus_interest_since(1, read);
  };
  h.pass();
  EXPECT_EQ(length, 3U);
  EXPECT_EQ(read, (std::vector<std::pair<Id, bool>>{{Harness::id("field"), true}, {Harness::id("b"), false}}));
  // The focused widget counts as a text edit while it was marked in this pass or the one before.
  h.ctx.request_focus(Harness::id("field"));
  EXPECT_TRUE(h.ctx.text_edit_focused());
  // Replaces the function that set the mark, so "field" is not marked from here on. Position 5 is
  // past the three entries, and the list must come back empty although it still held two.
  h.extra = [&](const Context& c) { length = c.focus_interest_since(5, read); };
  h.pass();
  EXPECT_TRUE(read.empty());
  // The mark is now older than the pass before, so the widget no longer counts as a text edit,
  // though it was given the focus.
  h.pass();
  EXPECT_FALSE(h.ctx.text_edit_focused());
  h.ctx.request_focus(Harness::id("a"));
  EXPECT_FALSE(h.ctx.text_edit_focused());
}

// ---- Records ----

TEST(GuiInteract, RegisteringAgainWidensTheSenseInPlace) {
  Harness h({{.name = "below", .rect = rect(0, 0, 50, 50), .sense = Sense::click()},
             {.name = "w", .rect = rect(0, 0, 50, 50), .sense = Sense::hover()},
             {.name = "above", .rect = rect(100, 0, 50, 50)}});
  // Registers "w" a second time in the same pass, now with drag. The record must take on the wider
  // sense without a second entry.
  h.extra = [](const Context& c) {
    c.create_widget({Harness::id("w"), std::nullopt, LayerId::background(), rect(0, 0, 50, 50), rect(0, 0, 50, 50),
                     Sense::drag(), true, true});
  };
  h.pass();
  const auto records = h.ctx.widget_rects();
  ASSERT_NE(records.get(Harness::id("w")), nullptr);
  EXPECT_EQ(records.get(Harness::id("w"))->sense, Sense::drag());
  const auto layer = records.layer(LayerId::background());
  // Still three records, with "w" second: the later registration does not lift it above "above".
  ASSERT_EQ(layer.size(), 3U);
  EXPECT_EQ(layer[1].id, Harness::id("w"));

  // The widened widget lies above "below" and takes the press as a drag.
  h.pass({press(10, 10)});
  h.pass({move(10, 40)});
  EXPECT_EQ(h.ctx.dragged_id(), Harness::id("w"));
}

TEST(GuiInteract, ARegistrationOnAnotherLayerMovesTheRecord) {
  const LayerId top{Order::Foreground, Id::make("top")};
  gui::WidgetRects records;
  auto w = [](const char* name, LayerId layer) {
    return WidgetRect{Id::make(name),   std::nullopt,   layer, rect(0, 0, 1, 1),
                      rect(0, 0, 1, 1), Sense::click(), true,  true};
  };
  records.insert(w("a", LayerId::background()));
  records.insert(w("b", LayerId::background()));
  records.insert(w("c", LayerId::background()));
  // Takes "a" out of the front of the background list, so "b" and "c" each move up one place.
  // Lookups by id must follow, which the check on "c" covers.
  records.insert(w("a", top));
  ASSERT_EQ(records.layer(LayerId::background()).size(), 2U);
  EXPECT_EQ(records.layer(LayerId::background())[0].id, Id::make("b"));
  EXPECT_EQ(records.get(Id::make("c"))->id, Id::make("c"));
  EXPECT_EQ(records.get(Id::make("a"))->layer_id, top);
  EXPECT_EQ(records.layers(), (std::vector<LayerId>{LayerId::background(), top}));
  // The same id on the same layer adds nothing: "a", "b" and "c" remain three records.
  records.insert(w("b", LayerId::background()));
  EXPECT_EQ(records.size(), 3U);
}

TEST(GuiInteract, RecordsOfThisPassAndTheLastAndReadResponse) {
  Harness h({{.name = "a", .rect = rect(0, 0, 10, 10)}});
  h.pass();
  // Both flags start at the opposite of what is expected, so the test fails if the function below
  // never runs.
  bool seen_now = true;
  bool seen_before = false;
  h.decls().clear();
  h.extra = [&](const Context& c) {
    seen_now = c.widget_rect(Harness::id("a")).has_value();
    seen_before = c.prev_pass_widget_rect(Harness::id("a")).has_value();
    // A widget registered only in the pass before can still be asked for its response; an id that
    // was never registered gives none.
    EXPECT_TRUE(c.read_response(Harness::id("a")).has_value());
    EXPECT_FALSE(c.read_response(Harness::id("nobody")).has_value());
  };
  h.pass();
  EXPECT_FALSE(seen_now);
  EXPECT_TRUE(seen_before);
}

}  // namespace

}  // namespace interact_test
