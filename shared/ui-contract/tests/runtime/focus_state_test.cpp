// The focus state on its own: registering and finding stops, scopes with their initial focus,
// body-first order, walks and returns, and roving through groups and rows.

#include <gtest/gtest.h>

#include <gui/id.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_behavior/part.hpp>
#include <tovrin_keymap/chord.hpp>
#include <tovrin_ui_contract/runtime/focus/nav.hpp>
#include <tovrin_ui_contract/runtime/focus/state.hpp>

namespace tovrin_ui_contract::runtime::focus {
namespace focus_state_test {
namespace {

using registration::Stop;
using tovrin_behavior::intent::MoveMods;
using tovrin_behavior::intent::NavMove;
using tovrin_behavior::part::PartKey;

gui::Id id(const char* name) { return gui::Id::make(name); }

Stop stop(const char* name, std::optional<const char*> group = {}) {
  Stop s;
  s.id = s.widget = id(name);
  if (group) s.group = id(*group);
  return s;
}

// The next pass: this pass's records become the previous pass's.
void next_pass(State& s) { s.rotate(); }

// Collects the state's Tab entries and keeps their ids. The entries point at stops inside the
// state, so the ids are copied out and stay usable when the state changes later.
std::vector<gui::Id> order(const State& s, bool all = true, gui::Id scope = {}) {
  std::vector<Entry> entries;
  s.entries(scope, all, entries);
  std::vector<gui::Id> out;
  for (const auto& e : entries) out.push_back(e.stop->id);
  return out;
}

gui::Id focused(const State& s) {
  const StopRec* r = s.stop_of_focus();
  return r == nullptr ? gui::Id{} : r->id;
}

policy::FocusPolicy dialog() {
  policy::FocusPolicy p;
  p.initial = policy::Initial::First;
  p.trap = true;
  p.returns_focus = true;
  p.role = policy::ScopeRole::Dialog;
  return p;
}

policy::FocusPolicy menu() {
  policy::FocusPolicy p;
  p.returns_focus = true;
  p.role = policy::ScopeRole::Menu;
  return p;
}

// ---- Registration and lookups ----

TEST(FocusState, LookupsByTargetPartAndWidget) {
  State s;
  Stop whole = stop("list");
  Stop part = stop("list");
  part.part = PartRef{PartKey("row"), 2};
  part.widget = id("list.row2");
  s.push_stop(part);
  s.push_stop(whole);
  // A bare id finds the record without a part even behind one with a part.
  EXPECT_EQ(s.find_stop(Target{id("list"), std::nullopt})->part, std::nullopt);
  EXPECT_EQ(s.find_stop(Target{id("list"), PartRef{PartKey("row"), 2}})->widget, id("list.row2"));
  // The index counts as well as the key: row 3 does not match the registered row 2, and the lookup
  // gives null instead of falling back to the whole stop.
  EXPECT_EQ(s.find_stop(Target{id("list"), PartRef{PartKey("row"), 3}}), nullptr);
  // A bare-id request for a stop registered only with a part falls back to it.
  State t;
  // This state holds no whole stop, so the bare request has one record to land on, and moved_to
  // then carries that record's part rather than the empty one asked for.
  t.push_stop(part);
  t.apply_target(policy::bare(id("list")));
  EXPECT_EQ(t.moved_to->target.part, (PartRef{PartKey("row"), 2}));
  // The focused widget maps back to its stop through the widget, once entered.
  s.focused_widget = id("list.row2");
  EXPECT_EQ(s.stop_of_focus()->part, (PartRef{PartKey("row"), 2}));
}

TEST(FocusState, ARegisteredEditorKeepsItsPlaceAndRefreshesItsFilter) {
  State s;
  Stop field = stop("field");
  field.editor = true;
  s.push_stop(field);
  s.push_stop(stop("button"));
  s.applied_widget = id("field");
  field.key_facts.keeps_keys = tovrin_ui_contract::runtime::focus::registration::KeptKeys::Tab;
  const Acts acts = s.register_stop(field, true);
  // Still two stops, with the field ahead of the button: registering again replaces the record in
  // place and does not append a third or move the field behind.
  ASSERT_EQ(s.stops.size(), 2U);
  EXPECT_EQ(s.stops[0].id, id("field"));
  EXPECT_EQ(s.stops[0].key_facts.keeps_keys, tovrin_ui_contract::runtime::focus::registration::KeptKeys::Tab);
  ASSERT_EQ(acts.size(), 1U);
  EXPECT_TRUE(acts[0].filter.tab);
  // Not focused by the toolkit: nothing to hand over.
  EXPECT_TRUE(s.register_stop(field, false).empty());
}

TEST(FocusState, KeyFiltersFollowTheStopsKeys) {
  // The claim is Shift+Escape, but the expected filter has just an escape flag and no modifiers,
  // so a chord with Shift still sets it.
  const auto escape = std::make_shared<const registration::Chords>(
      registration::Chords{tovrin_keymap::chord::Chord{{.shift = true}, tovrin_keymap::chord::Key::Escape}});
  struct Case {
    const char* name;
    Stop stop;
    KeyFilter want;
  };
  Stop tab = stop("a");
  tab.key_facts.keeps_keys = tovrin_ui_contract::runtime::focus::registration::KeptKeys::Tab;
  Stop arrows = stop("a");
  arrows.key_facts.keeps_keys = tovrin_ui_contract::runtime::focus::registration::KeptKeys::Arrows;
  // No key facts are set here; membership in a group is enough to keep both arrow axes, even
  // though the group g is never registered.
  Stop grouped = stop("a", "g");
  Stop claims = stop("a");
  claims.key_facts.claimed_chords = escape;
  Stop canvas = stop("a");
  canvas.editor = true;
  canvas.key_facts.canvas = true;
  const Case cases[] = {
      {"plain", stop("a"), {}},
      {"keeps Tab", tab, {.tab = true}},
      {"keeps all arrows", arrows, {.horizontal = true, .vertical = true}},
      {"a group member keeps arrows", grouped, {.horizontal = true, .vertical = true}},
      {"Shift+Escape claimed keeps Escape", claims, {.escape = true}},
      {"an editor canvas keeps Escape", canvas, {.escape = true}},
  };
  for (const auto& c : cases) EXPECT_EQ(State::filter_of(c.stop), c.want) << c.name;
}

TEST(FocusState, EnteringTheFocusedStopAgainKeepsItsArrival) {
  State s;
  s.push_stop(stop("a"));
  s.pass_number = 4;
  s.enter_stop(s.stops[0], FocusOrigin::Pointer);
  s.pass_number = 5;
  // The stop is already the focused one, so this second entry, one pass later and by keyboard,
  // leaves the recorded pass at 4 and the origin at Pointer.
  s.enter_stop(s.stops[0], FocusOrigin::Keyboard);
  EXPECT_EQ(s.moved_to->pass, 4U);
  EXPECT_EQ(s.moved_to->origin, FocusOrigin::Pointer);
}

TEST(FocusState, ARequestForALaterStopWaitsForItThisPassOnly) {
  State s;
  // The stop is unknown, yet the request acts at once: it takes the requested id as the widget id
  // and focuses it, leaving a deferred request behind for the stop to claim.
  const Acts now = s.apply_target(policy::bare(id("late")));
  ASSERT_EQ(now.size(), 1U);
  EXPECT_EQ(now[0], Act::focus(id("late")));
  EXPECT_EQ(s.focused_widget, id("late"));
  Stop late = stop("late");
  late.key_facts.keeps_keys = tovrin_ui_contract::runtime::focus::registration::KeptKeys::LeftRight;
  // Registering the stop completes the request. Focus is already on the widget, so the remaining
  // act is the key filter, which could not be known before: LeftRight gives horizontal.
  const Acts entered = s.push_stop(late);
  ASSERT_EQ(entered.size(), 1U);
  EXPECT_TRUE(entered[0].filter.horizontal);
  EXPECT_EQ(s.moved_to->target.id, id("late"));
  EXPECT_FALSE(s.deferred);
  // Never registering: gone at the next pass start.
  s.apply_target(policy::bare(id("never")));
  next_pass(s);
  EXPECT_FALSE(s.deferred);
  // After the rotation the stop is registered normally but nothing waits for it, so no act comes
  // back and a late stop cannot pull focus a pass afterwards.
  EXPECT_TRUE(s.push_stop(stop("never")).empty());
}

TEST(FocusState, DocumentsResolveThroughEitherPass) {
  State s;
  s.push_stop(stop("canvas"));
  s.docs.emplace("doc", id("canvas"));
  next_pass(s);
  // Nothing has been registered in this pass, so both the document name and its stop are found in
  // the previous pass's records. An unknown name gives no acts.
  EXPECT_EQ(s.apply_target(policy::doc("doc")).size(), 1U);
  EXPECT_EQ(s.moved_to->target.id, id("canvas"));
  EXPECT_TRUE(s.apply_target(policy::doc("missing")).empty());
}

// ---- Tab order ----

TEST(FocusState, TabOrderTakesOneEntryPerGroupAndSkipsRows) {
  State s;
  Stop field = stop("field");
  field.tab_always = true;
  s.push_stop(field);
  s.push_stop(stop("button"));
  s.push_stop(stop("r1", "list"));
  s.push_stop(stop("r2", "list"));
  Stop hidden = stop("hidden");
  hidden.unreachable = true;
  s.push_stop(hidden);
  s.push_stop(stop("cell", "row9"));
  s.groups.emplace(id("list"), registration::Group{.axes = registration::GroupAxes::Vertical, .id = id("list")});
  s.row_groups.push_back(RowGroups{{id("row9")}, id("table"), false});
  next_pass(s);
  // Six stops give three entries: r1 stands for the whole list, hidden is unreachable, and cell
  // sits in a row. The shorter order below also loses button, which is neither a text input nor in
  // a list.
  EXPECT_EQ(order(s), (std::vector{id("field"), id("button"), id("r1")}));
  EXPECT_EQ(order(s, false), (std::vector{id("field"), id("r1")})) << "only text inputs and lists";
  // The group is entered at its remembered member.
  s.last_groups[id("list")].remembered = Target{id("r2"), std::nullopt};
  EXPECT_EQ(order(s)[2], id("r2"));
}

// ---- Scopes ----

TEST(FocusState, ADialogsBodyComesBeforeItsTitleBar) {
  State s;
  s.push_scope(id("dialog"), dialog(), std::nullopt, false, policy::Autofocus::Never, {});
  s.push_stop(stop("close"));
  // The size at this moment is 1, the index of the first body stop, so it must be read after close
  // is pushed and before ok. Popping turns [close, ok, cancel] into [ok, cancel, close].
  s.body_starts.emplace(id("dialog"), s.stops.size());
  s.push_stop(stop("ok"));
  s.push_stop(stop("cancel"));
  s.pop_scope(1);
  EXPECT_EQ(s.stops[0].id, id("ok"));
  EXPECT_EQ(s.stops[1].id, id("cancel"));
  EXPECT_EQ(s.stops[2].id, id("close"));
}

TEST(FocusState, InitialFocusByKind) {
  struct Case {
    const char* name;
    policy::Initial kind;
    const char* named;
    const char* want;  // nullptr: no initial focus
  };
  const Case cases[] = {
      {"first stop", policy::Initial::First, nullptr, "a"},
      {"first text input", policy::Initial::FirstTabAlways, nullptr, "text"},
      {"first preferred", policy::Initial::FirstPreferred, nullptr, "pref"},
      {"named", policy::Initial::Named, "named", "named"},
      {"named but missing", policy::Initial::Named, "nobody", nullptr},
      {"anchored layers give none", policy::Initial::Anchored, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    State s;
    policy::FocusPolicy p;
    p.initial = c.kind;
    if (c.named) p.name = std::make_shared<const std::string>(c.named);
    // AtPop leaves the choice to the pop, when the four stops are known. They come in the order a,
    // pref, text, named, and a carries no flag, so each kind that finds a stop finds a different
    // one.
    s.push_scope(id("pane"), p, std::nullopt, false, policy::Autofocus::AtPop, {});
    s.push_stop(stop("a"));
    Stop pref = stop("pref");
    pref.preferred = true;
    s.push_stop(pref);
    Stop text = stop("text");
    text.tab_always = true;
    s.push_stop(text);
    Stop named = stop("named");
    named.name = std::make_shared<const std::string>("named");
    s.push_stop(named);
    const Acts acts = s.pop_scope(1);
    if (c.want == nullptr) {
      EXPECT_TRUE(acts.empty()) << c.name;
      EXPECT_FALSE(s.autofocus_applied) << c.name;
    } else {
      EXPECT_EQ(focused(s), id(c.want)) << c.name;
      EXPECT_EQ(s.moved_to->origin, FocusOrigin::Program) << c.name;
    }
  }
}

TEST(FocusState, AutofocusOnShowingUpAndOncePerOpening) {
  State s;
  policy::FocusPolicy p;
  p.initial = policy::Initial::First;
  // One pass that shows the pane in frame n. Focus is cleared first so that an earlier call's
  // focus does not stand in the next one's way, and the result says whether popping asked for
  // focus.
  auto frame = [&](std::uint64_t n, policy::Autofocus autofocus) {
    s.rotate();
    s.focused_widget = {};
    s.push_scope(id("pane"), p, std::nullopt, false, autofocus, {});
    s.push_stop(stop("a"));
    return !s.pop_scope(n).empty();
  };
  EXPECT_TRUE(frame(1, policy::Autofocus::OnShowing)) << "shows up";
  EXPECT_FALSE(frame(2, policy::Autofocus::OnShowing)) << "still shown";
  EXPECT_FALSE(frame(2, policy::Autofocus::OnShowing)) << "a second pass of the same frame";
  // The pane was last shown in frame 2, so frame 5 leaves a gap and counts as a new opening; frame
  // 2 after frame 1 does not.
  EXPECT_TRUE(frame(5, policy::Autofocus::OnShowing)) << "shown again after frames without it";
  EXPECT_TRUE(frame(6, policy::Autofocus::AtPop)) << "an overlay asks at every pop it passes";
  EXPECT_FALSE(frame(7, policy::Autofocus::Never));
}

TEST(FocusState, WalkOutThroughSubmenusAndRefusedReturns) {
  State s;
  s.push_stop(stop("bar.file"));  // the opener
  s.push_scope(id("menu"), menu(), Target{id("bar.file"), std::nullopt}, false, policy::Autofocus::Never, {});
  Stop item = stop("item.open", "menu.items");
  item.group_owner = id("menu.items");
  s.push_stop(item);
  s.push_scope(id("submenu"), menu(), Target{id("item.open"), std::nullopt}, false, policy::Autofocus::Never, {});
  s.push_stop(stop("sub.recent"));
  s.pop_scope(1);
  s.pop_scope(1);
  // The submenu returns to item.open, which lies in a menu, so the walk goes on from the menu to
  // its own opener, bar.file, and lists the scopes it left from the inside out.
  const auto walk = s.walk_out(id("submenu"));
  ASSERT_NE(walk.stop, nullptr);
  EXPECT_EQ(walk.stop->id, id("bar.file"));
  EXPECT_EQ(std::vector(walk.scopes.begin(), walk.scopes.end()), (std::vector{id("submenu"), id("menu")}));
  // A return into the scope that closes is refused.
  s.scopes[id("menu")].came_from = Target{id("item.open"), std::nullopt};
  EXPECT_EQ(s.return_stop(id("menu")), nullptr);
  // From the submenu the walk passes the menu, whose opener now leads back to item.open in that
  // same menu; answering null keeps it from going round.
  EXPECT_EQ(s.walk_out(id("submenu")).stop, nullptr) << "the walk would enter a menu it passed";
}

TEST(FocusState, RestoredFocusSkipsOpenScopes) {
  policy::FocusPolicy returning;
  returning.returns_focus = true;
  const policy::FocusPolicy pane{.role = policy::ScopeRole::Pane};
  // A pane holds the opener and a popup opened from it; focus was inside the popup.
  auto first_pass = [&](State& s) {
    s.push_scope(id("pane"), pane, std::nullopt, false, policy::Autofocus::Never, {});
    s.push_stop(stop("opener"));
    s.push_scope(id("popup"), returning, Target{id("opener"), std::nullopt}, false, policy::Autofocus::Never, {});
    s.push_stop(stop("inner"));
    s.pop_scope(1);
    s.pop_scope(1);
    // Rotates after the first pass while the second is left unrotated, so restored_focus can
    // compare what was open before with what is open now.
    next_pass(s);
  };
  auto second_pass = [&](State& s, bool popup_open) {
    s.push_scope(id("pane"), pane, std::nullopt, false, policy::Autofocus::Never, {});
    s.push_stop(stop("opener"));
    if (popup_open) {
      s.push_scope(id("popup"), returning, std::nullopt, false, policy::Autofocus::Never, {});
      s.pop_scope(2);
    }
    s.pop_scope(2);
  };
  State closed;
  first_pass(closed);
  second_pass(closed, false);
  // inner was in the popup, and the popup is absent from the second pass, so focus goes to its
  // opener, which is registered again.
  const StopRec* back = closed.restored_focus(id("inner"));
  ASSERT_NE(back, nullptr) << "the closed popup returns focus; the open pane around it ends the walk";
  EXPECT_EQ(back->id, id("opener"));
  State open;
  first_pass(open);
  second_pass(open, true);
  EXPECT_EQ(open.restored_focus(id("inner")), nullptr) << "open scopes are passed without a candidate";
}

TEST(FocusState, ASelfParentedScopeAnswersInsteadOfHanging) {
  State s;
  s.push_scope(id("loop"), dialog(), std::nullopt, false, policy::Autofocus::Never, {});
  s.push_stop(stop("a"));
  // The loop is set in this pass's record and again in the previous pass's after the rotation, so
  // walks over either meet a scope that is its own parent. A walk without a stop condition would
  // hang here instead of failing.
  s.scopes[id("loop")].parent = id("loop");
  s.pop_scope(1);
  next_pass(s);
  s.last_scopes[id("loop")].parent = id("loop");
  EXPECT_FALSE(s.within(id("loop"), id("elsewhere")));
  EXPECT_EQ(s.menu_scope(id("loop")), gui::Id{});
  EXPECT_EQ(s.trap_of(&s.last_stops[0]), id("loop"));
  EXPECT_EQ(order(s, true, id("elsewhere")), std::vector<gui::Id>{});
  EXPECT_EQ(s.restored_focus(id("a")), nullptr);
  EXPECT_EQ(s.walk_out(id("loop")).stop, nullptr);
}

// ---- Roving ----

struct Rove {
  State s;
  std::optional<Acts> move(const char* from, NavMove m, MoveMods mods = {}, bool left_right = false) {
    return nav::roving_move(s, Target{id(from), std::nullopt}, m, mods, left_right);
  }
};

TEST(FocusRoving, GroupsRowsMirrorsAndPages) {
  Rove r;
  r.s.groups.emplace(id("list"), registration::Group{.axes = registration::GroupAxes::Vertical, .id = id("list")});
  // Naming the list as parent gives the bar a slot in the list, after l1 and l2 in registration
  // order, so a vertical move out of the bar lands among the list's members.
  r.s.groups.emplace(id("bar"), registration::Group{.axes = registration::GroupAxes::Horizontal, .id = id("bar"), .parent = id("list")});
  r.s.groups.emplace(id("mirror"), registration::Group{.axes = registration::GroupAxes::Horizontal, .id = id("mirror"), .mirrored = true});
  r.s.groups.emplace(id("paged"), registration::Group{.kind = registration::GroupKind::Paged, .page = 2, .axes = registration::GroupAxes::Vertical, .id = id("paged")});
  for (const char* n : {"l1", "l2"}) r.s.push_stop(stop(n, "list"));
  for (const char* n : {"b1", "b2"}) r.s.push_stop(stop(n, "bar"));
  for (const char* n : {"m1", "m2"}) r.s.push_stop(stop(n, "mirror"));
  for (const char* n : {"p1", "p2", "p3", "p4"}) r.s.push_stop(stop(n, "paged"));
  r.s.push_stop(stop("owner"));
  r.s.push_stop(stop("c1", "row1"));
  r.s.push_stop(stop("c2", "row1"));
  r.s.row_groups.push_back(RowGroups{{id("row1")}, id("owner"), false});
  next_pass(r.s);

  struct Case {
    const char* name;
    const char* from;
    NavMove move;
    bool left_right;
    const char* want;  // nullptr: not handled; "": handled, no move
  };
  // From b1, Down climbs to the bar's slot; the bar comes last in the list, so the move is handled
  // and goes nowhere, while Up from b2 reaches l2. Page Down moves by the page of 2, from p1 to
  // p3. In the mirrored group Left goes from m1 to m2.
  const Case cases[] = {
      {"down in a list", "l1", NavMove::Down, false, "l2"},
      {"down in a horizontal bar climbs to the list", "b1", NavMove::Down, false, ""},
      {"right in the bar", "b1", NavMove::Right, false, "b2"},
      {"right at the end without wrap is handled and stays", "b2", NavMove::Right, false, ""},
      {"up from the bar's slot in the list", "b2", NavMove::Up, false, "l2"},
      {"left in a mirrored group goes next", "m1", NavMove::Left, true, "m2"},
      {"page down in a kind 1 group by its page", "p1", NavMove::PageDown, false, "p3"},
      {"page down in a kind 0 group climbs and finds none", "l1", NavMove::PageDown, false, nullptr},
      {"left from the first cell of a row leaves for the list", "c1", NavMove::Left, false, "owner"},
      {"right in a row", "c1", NavMove::Right, false, "c2"},
  };
  for (const auto& c : cases) {
    Rove fresh;
    // Copies the previous pass's lists and nothing else, so focus and a reveal left by one case
    // cannot affect the next; a successful move is then visible in moved_to.
    fresh.s.last_stops = r.s.last_stops;
    fresh.s.last_groups = r.s.last_groups;
    fresh.s.last_row_groups = r.s.last_row_groups;
    const auto acts = fresh.move(c.from, c.move, {}, c.left_right);
    if (c.want == nullptr) {
      EXPECT_FALSE(acts) << c.name;
    } else if (*c.want == '\0') {
      ASSERT_TRUE(acts) << c.name;
      EXPECT_TRUE(acts->empty()) << c.name;
    } else {
      ASSERT_TRUE(acts && !acts->empty()) << c.name;
      EXPECT_EQ(fresh.s.moved_to->target.id, id(c.want)) << c.name;
      EXPECT_EQ(fresh.s.reveal->id, id(c.want)) << c.name;
    }
  }
}

TEST(FocusRoving, BubblingGroupsAndTheEightLevelLimit) {
  Rove r;
  // The group has one member, so Down has nowhere to go. The bar in the test above reports its end
  // as handled; with bubbles set, the move is left unhandled.
  r.s.groups.emplace(id("g"), registration::Group{.bubbles = true, .axes = registration::GroupAxes::Vertical, .id = id("g")});
  r.s.push_stop(stop("only", "g"));
  // Nine nested groups: g0 inside g1 ... inside g8.
  for (int i = 0; i < 9; ++i) {
    const std::string name = "n" + std::to_string(i);
    const gui::Id parent = i < 8 ? id(("n" + std::to_string(i + 1)).c_str()) : gui::Id{};
    r.s.groups.emplace(id(name.c_str()), registration::Group{.axes = registration::GroupAxes::Vertical, .id = id(name.c_str()), .parent = parent});
  }
  r.s.push_stop(stop("deep", "n0"));
  next_pass(r.s);
  EXPECT_FALSE(r.move("only", NavMove::Down)) << "a bubbling group reports a move to nowhere as not handled";
  const nav::Lists lists = nav::Lists::last(r.s);
  // From n7 down to n0 is eight groups, and deep is found; from n8 it is nine, and the lookup
  // gives null. deep is last_stops[1] because the stop named only was pushed first.
  EXPECT_EQ(lists.arrival(*lists.group(id("n7"))), &r.s.last_stops[1]);
  EXPECT_EQ(lists.arrival(*lists.group(id("n8"))), nullptr) << "nine levels down is too deep";
}

}  // namespace
}  // namespace focus_state_test
}  // namespace tovrin_ui_contract::runtime::focus
