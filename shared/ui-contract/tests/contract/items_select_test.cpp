// The collection engine's selection and toggle operations over a record and a small source: what a
// press with each modifier does in each mode, ranges over rows that cannot be chosen, the lead and
// its announcement, the rows an action applies to, item menu anchors, activation and rename arming
// on a press, and toggle flips (chosen rows carried along, exclusive columns, sweeps).

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <tovrin_behavior/item_layout.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/items/select.hpp"
#include "tovrin_ui_contract/contract/items/toggles.hpp"

namespace items_select_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace items = contract::items;
namespace select = items::select;
namespace toggles = items::toggles;
using contract::collection::props::CollectionProps;
using tovrin_keymap::chord::Mods;

// Empty payload filling the row-event parameter of ItemsRecord; nothing below raises or reads one.
struct NoRowEvent {};
using Rec = items::ItemsRecord<std::size_t, NoRowEvent>;
using Event = Rec::Event;

// Keys are 100 + row; rows named in `disabled` or `sections` cannot be chosen.
struct Rows final : items::ItemSource<std::size_t> {
  // Ten rows by default, so the valid keys run from 100 to 109, and a row index and its key can't
  // be mistaken for one another in an expectation.
  std::size_t n = 10;
  std::set<std::size_t> disabled{};
  std::set<std::size_t> sections{};
  std::set<std::size_t> sub_rows{};
  // A row missing from the map has no toggle state at all, which is different from an entry of
  // false; toggled() passes that difference on as nullopt.
  std::map<std::size_t, bool> on{};  // toggle states of column 0
  std::set<std::size_t> locked{};    // rows whose toggle cannot be flipped
  std::size_t len() const override { return n; }
  std::size_t key(std::size_t i) const override { return 100 + i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    // The lower bound is tested before the unsigned subtraction, so a key such as 99 is turned
    // away before it can wrap. With ten rows, 109 gives row 9 and 110 gives nullopt.
    if (k < 100 || k - 100 >= n) return std::nullopt;
    return k - 100;
  }
  bool enabled(std::size_t i) const override { return !disabled.contains(i); }
  bool is_section(std::size_t i) const override { return sections.contains(i); }
  // Listed rows all answer sub-row 0 and the rest answer nullopt, which gives the source two kinds
  // of row for acted_on to tell apart.
  std::optional<std::size_t> sub_row(std::size_t i) const override {
    return sub_rows.contains(i) ? std::optional<std::size_t>(0) : std::nullopt;
  }
  // Other columns have no state. In column 0 a listed row gives its stored value and an unlisted
  // one nullopt, which the flips below treat as off: pressing such a row turns it on.
  std::optional<bool> toggled(std::size_t i, std::size_t column) const override {
    if (column != 0) return std::nullopt;
    const auto it = on.find(i);
    return it == on.end() ? std::nullopt : std::optional<bool>(it->second);
  }
  // Looks at the column and the locks alone, so a section row still answers true here. When a flip
  // skips a section, the reason must come from is_section.
  bool toggle_enabled(std::size_t i, std::size_t column) const override { return column == 0 && !locked.contains(i); }
};

// The record keeps a pointer to the source, so the Rows object must outlive it. Pass a named
// local: a temporary would bind to the parameter and leave the pointer dangling.
Rec record(const Rows& rows) {
  Rec r;
  r.items = &rows;
  return r;
}

// Anchor and focus are keys, like the entries of the list, not row indexes. The order of the keys
// is kept and matters, because the expectations compare vectors element by element.
items::Selection<std::size_t> chosen(std::vector<std::size_t> keys, std::optional<std::size_t> anchor,
                                     std::optional<std::size_t> focus) {
  items::Selection<std::size_t> s;
  s.keys = std::move(keys);
  s.anchor = anchor;
  s.focus = focus;
  return s;
}

// Counts the selection changes among all recorded events; as<> gives null for an event of another
// kind, so those add nothing.
std::size_t count_changed(const Rec& r) {
  std::size_t n = 0;
  for (const auto& e : r.events) n += e.as<Event::SelectionChanged>() != nullptr ? 1 : 0;
  return n;
}

CollectionProps with_mode(contract::collection::props::Selection mode) {
  CollectionProps p;
  p.selection_mode = mode;
  return p;
}

// ---- Picking ----

TEST(ItemsSelect, APressByModeModifiersAndCurrentItem) {
  // Mixes two units: before, current and after hold keys, while lead_index and pressed are row
  // indexes. Row 3 pressed therefore shows up as key 103.
  struct Case {
    const char* name;
    contract::collection::props::Selection mode;
    items::Selection<std::size_t> before;
    std::optional<std::size_t> current;
    std::size_t lead_index;
    std::size_t pressed;
    bool extend, toggle;
    items::Selection<std::size_t> after;
    bool given_empty_mods;  // the change reports a given, empty modifier set
  };
  using P = CollectionProps;
  // A range starts from the anchor, else the current item, else the lead row, else the pressed
  // row. With current 101 and lead 7, shift on row 3 gives 101 to 103, not 107 down to 103.
  // Shift-command keeps what was chosen: 108 and 102 stay, and the span 102 to 104 adds just 103
  // and 104. Toggling 101 off still moves anchor and focus to 101, though it is no longer chosen.
  const std::vector<Case> cases{
      {"single: plain press chooses", P::SELECT_SINGLE, {}, {}, 0, 3, false, false, chosen({103}, 103, 103), false},
      {"single: modifiers are not looked at", P::SELECT_SINGLE, chosen({101}, 101, 101), {}, 0, 4, true, true,
       chosen({104}, 104, 104), false},
      {"none: nothing", P::SELECT_NONE, {}, {}, 0, 3, false, false, {}, false},
      {"multiple: shift from the anchor", P::SELECT_MULTIPLE, chosen({102}, 102, 102), {}, 0, 5, true, false,
       chosen({102, 103, 104, 105}, 102, 105), false},
      {"multiple: shift upward lists downward", P::SELECT_MULTIPLE, chosen({105}, 105, 105), {}, 0, 3, true, false,
       chosen({105, 104, 103}, 105, 103), false},
      {"multiple: shift from the current item", P::SELECT_MULTIPLE, {}, 101, 7, 3, true, false,
       chosen({101, 102, 103}, 101, 103), false},
      {"multiple: shift from the lead without anchor or current", P::SELECT_MULTIPLE, {}, {}, 6, 4, true, false,
       chosen({106, 105, 104}, 106, 104), false},
      {"multiple: shift with a lead past the source falls back to the pressed row", P::SELECT_MULTIPLE, {}, {}, 80, 4,
       true, false, chosen({104}, 104, 104), false},
      {"multiple: command adds the current item", P::SELECT_MULTIPLE, {}, 101, 0, 4, false, true,
       chosen({101, 104}, 101, 104), false},
      {"multiple: command on the current item toggles it", P::SELECT_MULTIPLE, {}, 101, 0, 1, false, true,
       chosen({101}, 101, 101), false},
      {"multiple: command toggles off", P::SELECT_MULTIPLE, chosen({101, 104}, 101, 104), {}, 0, 1, false, true,
       chosen({104}, 101, 101), false},
      {"multiple: shift-command adds the span", P::SELECT_MULTIPLE, chosen({108, 102}, 102, 108), {}, 0, 4, true, true,
       chosen({102, 108, 103, 104}, 102, 104), true},
      {"multiple: plain press", P::SELECT_MULTIPLE, chosen({101, 104}, 101, 104), {}, 0, 6, false, false,
       chosen({106}, 106, 106), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows;
    Rec r = record(rows);
    CollectionProps p = with_mode(c.mode);
    // The current item travels type-erased, so the box must hold the source's own key type.
    // Dereferencing the optional yields a size_t, which matches.
    if (c.current) p.current = std::make_shared<const tovrin_ui_contract::runtime::AnyBox>(tovrin_ui_contract::runtime::AnyBox::of(*c.current));
    r.selection = c.before;
    r.lead_index = c.lead_index;
    // Ctrl is passed in all cases, even where neither flag is set. The extend and toggle flags
    // decide the outcome; the modifiers are merely reported with the change.
    select::pick_by(r, p, c.pressed, c.extend, c.toggle, Mods{.ctrl = true});
    EXPECT_EQ(r.selection.keys, c.after.keys);
    EXPECT_EQ(r.selection.anchor, c.after.anchor);
    EXPECT_EQ(r.selection.focus, c.after.focus);
    const bool moved = !(c.before == c.after);
    // Must stop the test on failure, since front() below is undefined on an empty list. A press
    // that leaves the selection equal, as in the mode without selection, may record no change.
    ASSERT_EQ(count_changed(r), moved ? 1U : 0U);
    if (moved) {
      const auto* e = r.events.front().as<Event::SelectionChanged>();
      // A present but empty modifier set is not the same as nullopt. Adding a span reports the
      // former, and the other changes report the ctrl that was passed in.
      EXPECT_EQ(e->mods, c.given_empty_mods ? std::optional<Mods>(Mods{}) : std::optional<Mods>(Mods{.ctrl = true}));
    }
  }
}

TEST(ItemsSelect, ACurrentItemOfAnotherKeyTypeCountsAsNone) {
  Rows rows;
  Rec r = record(rows);
  CollectionProps p = with_mode(CollectionProps::SELECT_MULTIPLE);
  p.current = std::make_shared<const tovrin_ui_contract::runtime::AnyBox>(tovrin_ui_contract::runtime::AnyBox::of(101));  // an int
  // The int 101 is not converted to a key, so the range starts at lead row 5. Had the box matched,
  // the anchor would be 101 instead of 105.
  r.lead_index = 5;
  select::pick_by(r, p, 3, true, false, std::nullopt);
  EXPECT_EQ(r.selection.anchor, std::optional<std::size_t>(105));
}

TEST(ItemsSelect, PlainClicksClearWhenAsked) {
  Rows rows;
  Rec r = record(rows);
  CollectionProps p = with_mode(CollectionProps::SELECT_MULTIPLE);
  p.plain_click_clears = true;
  r.selection = chosen({101}, 101, 101);
  // With the option set, a press without modifiers drops the old choice and does not choose row 4
  // in its place; the anchor goes too, so a later shift-press has to find another start.
  select::pick_by(r, p, 4, false, false, std::nullopt);
  EXPECT_TRUE(r.selection.keys.empty());
  EXPECT_FALSE(r.selection.anchor);
}

TEST(ItemsSelect, RangesSkipRowsThatCannotBeChosen) {
  Rows rows;
  rows.disabled = {3};
  rows.sections = {4};
  Rec r = record(rows);
  // Both ends are included and the order follows the direction of travel. From 2 to 6, disabled
  // row 3 and section row 4 drop out, leaving 102, 105 and 106; swapping the ends reverses the
  // list.
  EXPECT_EQ(select::range(r, 2, 6), (std::vector<std::size_t>{102, 105, 106}));
  EXPECT_EQ(select::range(r, 6, 2), (std::vector<std::size_t>{106, 105, 102}));
  EXPECT_TRUE(select::range(r, 3, 4).empty());
  // A shift-press whose every row is skipped empties the selection.
  r.selection = chosen({103}, 103, 103);
  // The anchor is row 3 and the pressed row is 4, both of them skipped, so the range is empty. It
  // still replaces the old selection, and the focus is cleared rather than left on a row that is
  // not chosen.
  select::pick_by(r, with_mode(CollectionProps::SELECT_MULTIPLE), 4, true, false, std::nullopt);
  EXPECT_TRUE(r.selection.keys.empty());
  EXPECT_FALSE(r.selection.focus);
}

TEST(ItemsSelect, APressThatChangesNothingOnAChosenItemIsPickedAgain) {
  struct Case {
    const char* name;
    contract::collection::props::Selection mode;
    items::Selection<std::size_t> before;
    std::size_t pressed;
    bool toggle;
    bool picked_again;
  };
  // Pressing 103 while 103 alone is chosen changes nothing and counts as a repeat pick. Pressing
  // it while 103 and 104 are chosen narrows the selection to 103, which is a change and no repeat.
  const std::vector<Case> cases{
      {"single, the only chosen item", CollectionProps::SELECT_SINGLE, chosen({103}, 103, 103), 3, false, true},
      {"multiple, the only chosen item", CollectionProps::SELECT_MULTIPLE, chosen({103}, 103, 103), 3, false, true},
      {"the selection changed", CollectionProps::SELECT_MULTIPLE, chosen({103, 104}, 103, 104), 3, false, false},
      {"a modified press", CollectionProps::SELECT_MULTIPLE, chosen({103}, 103, 103), 3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows;
    Rec r = record(rows);
    r.selection = c.before;
    // click_pick adds the repeat-pick notice to the selection change that a press may cause, so
    // one press must not report both.
    select::click_pick(r, with_mode(c.mode), c.pressed, false, c.toggle, std::nullopt);
    std::size_t again = 0;
    for (const auto& e : r.events) again += e.as<Event::PickedAgain>() != nullptr ? 1 : 0;
    EXPECT_EQ(again, c.picked_again ? 1U : 0U);
    if (c.picked_again) {
      EXPECT_EQ(count_changed(r), 0U);
    }
  }
}

TEST(ItemsSelect, TheLeadIsAnnouncedOncePerKeyAndPointerMovesWait) {
  Rows rows;
  Rec r = record(rows);
  // Lead moves are reported on each call, even to the same row, but the current item is announced
  // once per key. The pointer move to row 5 reports a lead and no current item; the following move
  // without the pointer, to the same row, then announces 105.
  select::move_lead(r, 2, false);
  select::move_lead(r, 2, false);
  select::move_lead(r, 5, true);
  select::move_lead(r, 5, false);
  // Both event kinds go into one list in recorded order, so the comparison also checks that the
  // lead is reported before the current item.
  std::vector<std::string> seen;
  for (const auto& e : r.events) {
    if (const auto* m = e.as<Event::LeadMoved>()) seen.push_back("lead " + std::to_string(m->key) + (m->by_pointer ? " pointer" : ""));
    if (const auto* c = e.as<Event::CurrentChanged>()) seen.push_back("current " + std::to_string(c->key));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"lead 102", "current 102", "lead 102", "lead 105 pointer", "lead 105",
                                            "current 105"}));
  EXPECT_EQ(r.lead_index, 5U);
}

TEST(ItemsSelect, AnActionAppliesToTheChosenRowsOfItsKind) {
  Rows rows;
  rows.sub_rows = {4, 6};
  Rec r = record(rows);
  // The keys are deliberately out of row order, while acted_on takes and returns row indexes in
  // ascending order. Row 7 has no sub-row, so it acts with row 2; row 4 has one, so it acts with
  // row 6.
  r.selection = chosen({107, 104, 102, 106}, 107, 106);
  EXPECT_EQ(select::acted_on(r, 3), (std::vector<std::size_t>{3})) << "an unchosen row acts alone";
  EXPECT_EQ(select::acted_on(r, 7), (std::vector<std::size_t>{2, 7}));
  EXPECT_EQ(select::acted_on(r, 4), (std::vector<std::size_t>{4, 6}));
}

TEST(ItemsSelect, MenuAnchorsAtTheRowsShownBottomLeft) {
  Rows rows;
  Rec r = record(rows);
  // Rows are 100 wide and 20 high, so row 3 covers 60 to 80 in content space. The view below is
  // 200 wide, which leaves room to tell the left end from the right.
  const auto layout = tovrin_behavior::item_layout::SpanLayout::sized(rows, rows.len(), 100.0F, 20.0F);
  const select::View ltr{{{10, 50}, {210, 250}}, {0.0, 20.0}, false};
  // The anchor comes from the row's bottom left corner and not from the point passed last: x is 10
  // although that point has 5.
  auto m = select::menu_request(r, layout, ltr, 3, {5, 45});
  EXPECT_EQ(m.key, 103U);
  EXPECT_FLOAT_EQ(m.anchor.x, 10.0F);
  EXPECT_FLOAT_EQ(m.anchor.y, 50.0F + 60.0F) << "row 3 ends at 80, 20 scrolled away";
  // Right to left: the row (100 wide) lies at the view's right end.
  m = select::menu_request(r, layout, {ltr.rect, ltr.scroll, true}, 3, {150, 45});
  EXPECT_FLOAT_EQ(m.anchor.x, 10.0F + 100.0F);
  // A zoomed layer scales and shifts the anchor.
  r.pointer_transform = {true, 2.0F, {3.0F, 4.0F}};
  m = select::menu_request(r, layout, ltr, 3, {5, 45});
  EXPECT_FLOAT_EQ(m.anchor.x, 23.0F);
  EXPECT_FLOAT_EQ(m.anchor.y, 224.0F);
  // Building a request records no event; asking does. It stores the request in the drag state and
  // adds one event, so a single event is expected after three requests were built.
  select::ask_menu(r, m);
  ASSERT_TRUE(r.drags.item_menu);
  EXPECT_EQ(r.drags.item_menu->key, 103U);
  ASSERT_EQ(r.events.size(), 1U);
  EXPECT_NE(r.events[0].as<Event::MenuRequested>(), nullptr);
}

TEST(ItemsSelect, APressActivatesOrArmsItsRelease) {
  using Col = contract::collection::columns::ColumnSpec;
  // The last three fields are separate outcomes: activated at once, activation held for the
  // release, or rename held for the release. At most one is set per case.
  struct Case {
    const char* name;
    bool activate_on_click;
    float x;
    std::uint32_t clicks;
    bool primary;
    bool activated, arms_activation, arms_rename;
  };
  // With two columns 50 wide, x = 70 falls in the rename column, 20 in the first one and -5 in
  // neither. The rename needs a primary double press there; a secondary one at the same x
  // activates. With activation on click, one or two presses alike wait for the release.
  const std::vector<Case> cases{
      {"double press in the rename column renames", false, 70, 2, true, false, false, true},
      {"double press in another column activates", false, 20, 2, true, true, false, false},
      {"double press left of the first column", false, -5, 2, true, true, false, false},
      {"single press does nothing", false, 70, 1, true, false, false, false},
      {"single press arms activation on click", true, 20, 1, true, false, true, false},
      {"double press arms activation on click", true, 20, 2, true, false, true, false},
      {"secondary double press activates", false, 70, 2, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows;
    Rec r = record(rows);
    CollectionProps p;
    p.activate_on_click = c.activate_on_click;
    p.rename_by_double_click = true;
    p.rename_column = contract::collection::columns::ColumnKey::named("name");
    Col a;
    a.key = contract::collection::columns::ColumnKey::named("size");
    Col b;
    b.key = *p.rename_column;
    p.columns = {a, b};
    // The header state gets the same column specs as the props, in the same order as the widths
    // below, so that an x position leads to the right column key.
    r.header.specs = p.columns;
    const float widths[] = {50.0F, 50.0F};
    select::press_activation(r, p, std::span<const float>(widths), std::size_t{103}, 3, {c.x, 0.0, c.clicks, c.primary});
    // The emptiness test has to come first, because back() is undefined when the press recorded
    // nothing. That is the normal result when it only arms a release.
    const bool activated = !r.events.empty() && r.events.back().as<Event::Activated>() != nullptr;
    EXPECT_EQ(activated, c.activated);
    // The click count is checked just for presses that activate at once; armed and ignored presses
    // make no promise about it here.
    if (activated) {
      EXPECT_EQ(r.activated_clicks, c.clicks);
    }
    EXPECT_EQ(r.drags.activate_on_release.has_value(), c.arms_activation);
    EXPECT_EQ(r.drags.rename_on_release.has_value(), c.arms_rename);
  }
}

// ---- Toggles ----

struct Flips {
  std::vector<std::string> seen;
};

// Turns toggle events into short strings in recorded order, so a whole run of flips can be
// compared at once. Events of other kinds are passed over. A closed flip reads "set"; an open one
// reads "begin" and "propose" with its gesture number.
Flips flips_of(const Rec& r) {
  Flips f;
  using Edit = tovrin_behavior::value::EditEvent<contract::collection::events::ToggleEdit<std::size_t>>;
  for (const auto& e : r.events) {
    const auto* t = e.as<Event::Toggle>();
    if (t == nullptr) continue;
    if (const auto* s = std::get_if<Edit::Set>(&t->edit.kind)) {
      f.seen.push_back("set " + std::to_string(s->value->key) + (s->value->on ? " on" : " off"));
    } else if (const auto* b = std::get_if<Edit::Begin>(&t->edit.kind)) {
      f.seen.push_back("begin " + std::to_string(b->start->key) + " g" + std::to_string(b->gesture));
    } else if (const auto* p = std::get_if<Edit::Propose>(&t->edit.kind)) {
      f.seen.push_back("propose " + std::to_string(p->value->key) + (p->value->on ? " on" : " off") + " g" +
                       std::to_string(p->gesture));
    }
  }
  return f;
}

TEST(ItemsToggles, FlipsCarryOverTheChosenRowsOutsideExclusiveColumns) {
  struct Case {
    const char* name;
    bool exclusive;
    std::size_t pressed;
    std::vector<std::string> seen;
  };
  // Rows 1, 3, 5 and 7 are chosen; 3 is already on, 5 is locked, 8 is on outside the selection.
  const std::vector<Case> cases{
      {"an unchosen row flips alone", false, 2, {"set 102 on"}},
      {"a chosen row brings the others to its state", false, 1, {"set 101 on", "set 107 on"}},
      {"a chosen row that was on turns the others off", false, 3, {"set 103 off"}},
      {"exclusive: the others go off, in order", true, 1, {"set 101 on", "set 103 off", "set 108 off"}},
      {"exclusive: turning off flips only the row", true, 8, {"set 108 off"}},
      {"a locked row never flips", false, 5, {}},
      {"a section row never flips", false, 6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_ui_testing::Harness h;
    // The flip context holds a pointer to the GUI context, so the call is made inside the frame
    // that supplies it.
    h.frame([&](const gui::Context& ctx) {
      Rows rows;
      rows.on = {{3, true}, {8, true}};
      rows.locked = {5};
      rows.sections = {6};
      Rec r = record(rows);
      r.selection = chosen({101, 103, 105, 107}, 101, 107);
      CollectionProps p;
      contract::collection::columns::ColumnSpec spec;
      spec.key = contract::collection::columns::ColumnKey::named("seen");
      spec.toggle = contract::collection::columns::ToggleColumn{c.exclusive, false};
      p.columns = {spec};
      toggles::toggle_column(r, p, {&ctx, "Files", Mods{.alt = true}}, c.pressed, spec.key, *spec.toggle);
      EXPECT_EQ(flips_of(r).seen, c.seen);
      for (const auto& e : r.events) {
        using Edit = tovrin_behavior::value::EditEvent<contract::collection::events::ToggleEdit<std::size_t>>;
        // std::get throws on any other alternative, so outside a sweep each event must be a single
        // closed set. Rows carried along report the same modifiers and label as the pressed one,
        // and an old state opposite to the new.
        const auto& set = std::get<Edit::Set>(e.as<Event::Toggle>()->edit.kind);
        EXPECT_EQ(set.value->mods, std::optional<Mods>(Mods{.alt = true}));
        EXPECT_EQ(set.from->on, !set.value->on);
        EXPECT_EQ(*set.source.text, "Files");
      }
    });
  }
}

TEST(ItemsToggles, InsideASweepEachFlipIsAnOpenGesture) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    Rows rows;
    Rec r = record(rows);
    // An engaged sweep is what makes the flips below open gestures instead of closed sets, so it
    // has to be in place before the first of them.
    r.drags.sweep.emplace();
    CollectionProps p;
    contract::collection::columns::ColumnSpec spec;
    spec.key = contract::collection::columns::ColumnKey::named("seen");
    spec.toggle = contract::collection::columns::ToggleColumn{false, true};
    p.columns = {spec};
    const toggles::FlipCx cx{&ctx, "Files", {}};
    // Row 2 has no stored state and counts as off, so the flip turns it on and returns the new
    // state.
    EXPECT_EQ(toggles::flip_toggle(r, p, cx, 2, spec.key, *spec.toggle), std::optional<bool>(true));
    // Sends a given state for row 3 instead of working out the opposite, and joins the same sweep.
    toggles::emit_toggle(r, cx, 3, spec.key, true);
    const auto seen = flips_of(r).seen;
    // Two flips give a begin and a propose each. A failed assertion leaves just this lambda, which
    // is enough to protect the indexing that follows.
    ASSERT_EQ(seen.size(), 4U);
    // Compares the text before the gesture number, since that number is assigned at run time. Its
    // value is not fixed here, but it must be non-zero for the first edit and differ between the
    // two.
    EXPECT_EQ(seen[0].substr(0, 9), "begin 102");
    EXPECT_EQ(seen[1].substr(0, 14), "propose 102 on");
    EXPECT_EQ(seen[2].substr(0, 9), "begin 103");
    // Both edits stay open in the sweep, each with its own gesture and its state before and after,
    // so neither row's entry replaces the other's.
    ASSERT_EQ(r.drags.sweep->open_edits.size(), 2U);
    EXPECT_NE(r.drags.sweep->open_edits[0].gesture, r.drags.sweep->open_edits[1].gesture);
    EXPECT_NE(r.drags.sweep->open_edits[0].gesture, 0U);
    EXPECT_TRUE(r.drags.sweep->open_edits[1].after.on);
    EXPECT_FALSE(r.drags.sweep->open_edits[1].before.on);
  });
}

}  // namespace
}  // namespace items_select_test
