// The rows a list runs: the facts each row's environment carries (its place in the set and its
// selected state), the node assistive technology reaches it by, the toggle cells its header
// declares, and the widths of rows that keep their own.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <tovrin_keymap/chord.hpp>
#include <tovrin_ui_contract/contract/items.hpp>
#include <tovrin_ui_contract/contract/items/rows.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/access.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/focus/state.hpp>
#include <tovrin_ui_contract/runtime/measuring_runs.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/list/view.hpp"

#include "../sheet_harness.hpp"

namespace view_rows_test {
namespace {

namespace view = tovrin_ui_widgets::list::view;
namespace row = tovrin_ui_widgets::list::row;
namespace contract = tovrin_ui_contract::contract;
namespace ra = tovrin_ui_contract::runtime::access;
using ListT = view::List<std::size_t>;
using tovrin_behavior::columns::ColumnKey;
using Sel = view::Selection<std::size_t>;

// Rows by name; some disabled; the "eye" column's toggles as the test sets them.
struct Rows final : view::ItemSource<std::size_t> {
  std::vector<std::string> names;
  std::set<std::size_t> disabled{};
  std::set<std::size_t> on{};
  std::set<std::size_t> parents{};  // rows with children
  std::set<std::size_t> opened{};
  std::size_t len() const override { return names.size(); }
  bool has_children(std::size_t i) const override { return parents.contains(i); }
  bool open(std::size_t i) const override { return opened.contains(i); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= names.size()) return std::nullopt;
    return k;
  }
  bool enabled(std::size_t i) const override { return !disabled.contains(i); }
  std::optional<bool> toggled(std::size_t i, std::size_t column) const override {
    if (column != 0) return std::nullopt;
    return on.contains(i);
  }
  bool toggle_enabled(std::size_t i, std::size_t column) const override { return column == 0 && enabled(i); }
};

Rows five() {
  Rows r;
  r.names = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
  return r;
}

const gui::Id ID = gui::Id::make("view_rows_test").with("list");
gui::Id row_id(std::size_t key) { return ID.with(std::string_view("key")).with(contract::items::key_hash(key)); }
// The node of a row's toggle cell: the row's part "toggle_cell" of the item and the column.
gui::Id toggle_node(std::size_t key, const ColumnKey& column) {
  return ra::part_node(row_id(key), tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey("toggle_cell"),
                                                                   contract::items::key_hash(key, column)});
}

struct ListRows : ::testing::Test {
  // Linux, where a chord reads in words.
  tovrin_ui_testing::Harness h{sheet_harness::linux_spec()};
  Rows items = five();
  Sel selection{};
  std::function<void(ListT&)> set{};
  std::function<row::ListRow(std::size_t)> make = [this](std::size_t k) {
    return row::ListRow(view::Label::shared(items.names[k]));
  };
  std::optional<ListT::Response> out{};
  gui::Id id = ID;
  // Each row's item context as the row function last saw it in the frame (the run comes last).
  std::function<void(std::size_t, contract::cx::item::ItemCx&)> look{};
  std::function<void(const gui::Context&)> after{};
  ListRows() { h.set_accessibility(true); }

  void frame(std::vector<gui::Event> events = {}) {
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            ListT list = ListT().id(id);
            list.props.selection_mode = contract::items::CollectionProps::SELECT_MULTIPLE;
            list.selection = contract::values::Bind<Sel>::value(selection);
            if (set) set(list);
            out = std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx& cx) {
              if (look) look(k, cx);
              return make(k);
            });
            if (after) after(ctx);
          });
        },
        std::move(events));
  }
  gui::Pos2 centre(gui::Id node_id) const {
    const gui::access::Node* n = node(node_id);
    if (n == nullptr || !n->bounds) return {};
    return {(n->bounds->min.x + n->bounds->max.x) / 2.0F, (n->bounds->min.y + n->bounds->max.y) / 2.0F};
  }
  const gui::access::Node* node(gui::Id id) const {
    return h.tree_update() ? h.tree_update()->find(gui::access::node_id(id)) : nullptr;
  }
  gui::Event click(gui::Id id) const {
    return gui::event::AccessibilityAction{gui::access::ActionRequest{gui::access::Action::Click, gui::access::node_id(id), {}}};
  }
};

TEST_F(ListRows, EachRowReportsItsPlaceInTheSetAndWhetherItIsSelected) {
  selection.keys = {1, 3};
  frame();
  frame();
  for (std::size_t k = 0; k < items.len(); ++k) {
    SCOPED_TRACE(items.names[k]);
    const gui::access::Node* n = node(row_id(k));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->role, gui::access::Role::ListItem);
    EXPECT_EQ(n->label, items.names[k]);
    EXPECT_EQ(n->position_in_set, k);
    EXPECT_EQ(n->size_of_set, items.len());
    EXPECT_EQ(n->selected.value_or(false), k == 1 || k == 3);
  }
}

TEST_F(ListRows, AnAssistiveClickOnARowSelectsItAndADisabledRowTakesNone) {
  items.disabled = {3};
  selection.keys = {1};
  frame();
  frame();
  struct Case {
    std::size_t clicked;
    std::vector<std::size_t> after;
  };
  for (const Case& c : {Case{2, {2}}, Case{3, {2}}, Case{4, {4}}}) {
    SCOPED_TRACE(items.names[c.clicked]);
    frame({click(row_id(c.clicked))});
    frame();
    EXPECT_EQ(selection.keys, c.after);
    for (std::size_t k = 0; k < items.len(); ++k) {
      EXPECT_EQ(node(row_id(k))->selected.value_or(false), k == c.after.front()) << items.names[k];
    }
  }
}

// A header with a toggle column ("eye", Ctrl+T) and an end-aligned name column, whose rows carry
// the toggle cell.
struct ToggleRows : ListRows {
  const ColumnKey eye = ColumnKey::named("eye");
  const ColumnKey name = ColumnKey::named("name");
  bool exclusive = false;  // the toggle column's
  ToggleRows() {
    set = [&](ListT& l) {
      contract::collection::columns::ColumnSpec toggle;
      toggle.key = eye;
      toggle.title = contract::props::Label::text("Shown");
      toggle.width_kind = contract::collection::columns::ColumnSpec::FIXED;
      toggle.width_value = 24.0F;
      toggle.toggle = contract::collection::columns::ToggleColumn{};
      toggle.toggle->exclusive = exclusive;
      toggle.toggle_chord = tovrin_keymap::chord::Chord::parse("Ctrl+T").value();
      contract::collection::columns::ColumnSpec label;
      label.key = name;
      label.title = contract::props::Label::text("Name");
      label.width_kind = contract::collection::columns::ColumnSpec::FILL;
      label.width_value = 1.0F;
      label.align = contract::collection::columns::ColumnAlign::End;
      l.props.columns = {toggle, label};
      l.props.show_header = true;
    };
    make = [&](std::size_t k) {
      row::ToggleCell cell;
      cell.kind = row::ToggleCell::Visibility{};
      cell.column = eye;
      cell.follows_row = true;
      cell.state = items.on.contains(k) ? row::ToggleCell::Shown::Checked : row::ToggleCell::Shown::Unchecked;
      return row::ListRow(view::Label::shared(items.names[k])).toggles(std::move(cell));
    };
  }
};

// A held primary press on an enabled toggle cell is that row's pressed cell, and the pointer over
// a row makes it the hovered one; the release, or a press on a disabled row's cell, presses
// nothing.
TEST_F(ToggleRows, AHeldPressOnAToggleCellIsThatRowsPressedCell) {
  using RowPressed = tovrin_ui_contract::runtime::env::values::RowPressed;
  items.disabled = {4};
  std::map<std::size_t, contract::cx::item::RowFacts> facts;
  look = [&](std::size_t k, contract::cx::item::ItemCx& cx) { facts[k] = cx.facts; };
  frame();
  frame();
  const RowPressed eye_cell{RowPressed::Keyed{std::string("eye")}};
  struct Case {
    std::size_t row;
    std::optional<RowPressed> pressed;
  };
  for (const Case& c : {Case{1, eye_cell}, Case{4, std::nullopt}}) {
    SCOPED_TRACE(items.names[c.row]);
    const gui::Pos2 at = centre(toggle_node(c.row, eye));
    frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
    frame({gui::event::PointerMoved{at}});
    for (std::size_t k = 0; k < items.len(); ++k) {
      EXPECT_EQ(facts[k].pressed, k == c.row ? c.pressed : std::nullopt) << items.names[k];
      EXPECT_EQ(facts[k].hovered, k == c.row) << items.names[k];
    }
    frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
    frame();
    EXPECT_EQ(facts[c.row].pressed, std::nullopt);
  }
}

// The item context carries the row's place in the set, its cells on screen, the header's column
// looks and toggle chords, and the counts.
TEST_F(ToggleRows, TheItemContextCarriesThePlaceCellsAndTheHeadersLooks) {
  struct Seen {
    std::optional<ra::SetPosition> position;
    std::vector<std::pair<ColumnKey, gui::Rect>> cells;
    std::vector<contract::cx::item::ColumnAlignOf> aligns;
    std::vector<std::pair<ColumnKey, tovrin_keymap::chord::Chord>> chords;
    gui::Rect rect;
    std::size_t count = 0;
    std::uint32_t columns = 0;
    gui::Id collection;
    std::uint64_t hash = 0;
  };
  std::map<std::size_t, Seen> seen;
  look = [&](std::size_t k, contract::cx::item::ItemCx& cx) {
    seen[k] = Seen{cx.position, {cx.cells.begin(), cx.cells.end()}, {cx.aligns.begin(), cx.aligns.end()},
                   {cx.toggle_chords.begin(), cx.toggle_chords.end()}, cx.rect, cx.count, cx.columns, cx.collection, cx.key_hash};
  };
  frame();
  frame();
  for (std::size_t k = 0; k < items.len(); ++k) {
    SCOPED_TRACE(items.names[k]);
    const Seen& s = seen[k];
    ASSERT_TRUE(s.position);
    EXPECT_EQ(s.position->index, k);
    EXPECT_EQ(s.position->size, items.len());
    EXPECT_EQ(s.count, items.len());
    EXPECT_EQ(s.columns, 2U);
    EXPECT_EQ(s.collection, ID);
    EXPECT_EQ(s.hash, contract::items::key_hash(k));
    ASSERT_EQ(s.cells.size(), 2U);
    EXPECT_EQ(s.cells[0].first, eye);
    EXPECT_EQ(s.cells[1].first, name);
    for (const auto& [column, at] : s.cells) {
      EXPECT_GE(at.min.y, s.rect.min.y - 0.01F);
      EXPECT_LE(at.max.y, s.rect.max.y + 0.01F);
    }
    ASSERT_EQ(s.aligns.size(), 2U);
    EXPECT_EQ(std::get<1>(s.aligns[1]), contract::collection::columns::ColumnAlign::End);
    ASSERT_EQ(s.chords.size(), 1U);
    EXPECT_EQ(s.chords[0].first, eye);
    EXPECT_EQ(s.chords[0].second, tovrin_keymap::chord::Chord::parse("Ctrl+T").value());
  }
}

// A collection that selects cells publishes each shown row's cell flags: every column of a chosen
// row chosen, and the lead cell marked while the collection holds the focus.
TEST_F(ToggleRows, ACellSelectingListPublishesEachRowsCellFlags) {
  const auto base = set;
  set = [&](ListT& l) {
    base(l);
    l.props.selection_mode = contract::items::CollectionProps::SELECT_CELLS;
  };
  selection.keys = {1};
  std::map<std::size_t, std::vector<std::uint32_t>> flags;
  after = [&](const gui::Context& ctx) {
    for (std::size_t k = 0; k < items.len(); ++k) {
      flags[k] = {contract::items::rows::cell_flags(ctx, row_id(k), 0), contract::items::rows::cell_flags(ctx, row_id(k), 1)};
    }
  };
  frame();
  frame();
  for (std::size_t k = 0; k < items.len(); ++k) {
    EXPECT_EQ(flags[k], (k == 1 ? std::vector<std::uint32_t>{1, 1} : std::vector<std::uint32_t>{0, 0})) << items.names[k];
  }
}

// A row function may draw below its row: the row's line grows by the height drawn, and the row's
// own rectangle covers only the component.
TEST_F(ListRows, WhatARowDrawsBelowItselfAddsToItsLine) {
  constexpr float BELOW = 12.0F;
  look = [&](std::size_t k, contract::cx::item::ItemCx& cx) {
    if (k == 2) cx.draw = [](gui::Ui&) { return BELOW; };
  };
  frame();
  frame();
  frame();
  const auto bounds = [&](std::size_t k) {
    const gui::access::Node* n = node(row_id(k));
    return n != nullptr && n->bounds ? *n->bounds : gui::Rect{};
  };
  const float plain = bounds(1).height();
  ASSERT_GT(plain, 0.0F);
  EXPECT_NEAR(bounds(2).height(), plain, 0.5F);
  EXPECT_NEAR(bounds(3).min.y - bounds(2).min.y, plain + BELOW, 0.5F);
  EXPECT_NEAR(bounds(2).min.y - bounds(1).min.y, plain, 0.5F);
}

// A row that draws below itself is visited once by the measures ahead of the runner, which leave
// its height to the runner: it is measured twice a pass (ahead, then as shown), a plain row once.
TEST_F(ListRows, ARowThatDrawsBelowItselfIsMeasuredAheadOnce) {
  std::map<std::size_t, int> measures;
  look = [&](std::size_t k, contract::cx::item::ItemCx& cx) {
    if (k == 2) cx.draw = [](gui::Ui&) { return 12.0F; };
    if (tovrin_ui_contract::runtime::measure::active(h.ctx())) ++measures[k];
  };
  frame();
  frame();
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    measures.clear();
    frame();
    for (std::size_t k = 0; k < items.len(); ++k) EXPECT_EQ(measures[k], k == 2 ? 2 : 1) << items.names[k];
  }
}

// A header with a toggle column: its cells are the collection's nodes, switches checked as the
// source says, with the column's chord, and the row reports no toggle of its own for them.
// A column where any number of rows may be on reports a Switch per row cell; one where at most one
// row is on reports a RadioButton per row cell.
TEST_F(ToggleRows, TheHeadersToggleColumnsReportASwitchOrARadioButtonPerRowCell) {
  items.on = {2};
  items.disabled = {4};
  struct Case {
    bool exclusive;
    gui::access::Role role;
  };
  const auto cell_of = [&](std::size_t k) { return node(toggle_node(k, eye)); };
  for (const Case c : {Case{true, gui::access::Role::RadioButton}, Case{false, gui::access::Role::Switch}}) {
    SCOPED_TRACE(c.exclusive ? "exclusive" : "not exclusive");
    exclusive = c.exclusive;
    frame();
    frame();
    for (std::size_t k = 0; k < items.len(); ++k) {
      SCOPED_TRACE(items.names[k]);
      const gui::access::Node* n = cell_of(k);
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(n->role, c.role);
      EXPECT_EQ(n->toggled, k == 2 ? gui::access::Toggled::True : gui::access::Toggled::False);
      EXPECT_EQ(n->keyboard_shortcut, "Ctrl+T");
      EXPECT_EQ(n->disabled, k == 4);
      EXPECT_EQ(node(ra::part_node(row_id(k), tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey("toggle"), 0})),
                nullptr)
          << "the row leaves the toggle to the collection";
    }
  }
  // A click flips that cell only; a disabled row's cell flips nothing.
  frame({click(toggle_node(1, eye))});
  std::vector<std::pair<std::size_t, bool>> flipped;
  for (const auto& e : out->events()) {
    using Event = contract::collection::events::CollectionEvent<std::size_t, row::RowEvent>;
    using Edit = tovrin_behavior::value::EditEvent<contract::collection::events::ToggleEdit<std::size_t>>;
    if (const auto* t = e.template as<Event::Toggle>()) {
      if (const auto* s = std::get_if<Edit::Set>(&t->edit.kind)) flipped.emplace_back(s->value->key, s->value->on);
    }
  }
  EXPECT_EQ(flipped, (std::vector<std::pair<std::size_t, bool>>{{1, true}}));
  frame({click(toggle_node(4, eye))});
  EXPECT_TRUE(out->events().empty());
}

// A row with children says whether it is open and offers the action that changes it; an assistive
// expand opens a closed row, a collapse closes an open one, and a row without children, a row
// already so, or a disabled row takes none. The request acts in its pass or the next.
TEST_F(ListRows, AssistiveExpandAndCollapseOpenAndCloseRowsWithChildren) {
  using A = gui::access::Action;
  items.parents = {1, 2, 3};
  items.opened = {2};
  items.disabled = {3};
  frame();
  frame();
  EXPECT_TRUE(node(row_id(1))->has_action(A::Expand));
  EXPECT_EQ(node(row_id(1))->expanded, std::optional<bool>(false));
  EXPECT_TRUE(node(row_id(2))->has_action(A::Collapse));
  EXPECT_EQ(node(row_id(2))->expanded, std::optional<bool>(true));
  EXPECT_FALSE(node(row_id(0))->expanded.has_value()) << "no children, nothing to open";
  struct Case {
    A action;
    std::size_t row;
    std::optional<bool> opens;
  };
  const Case cases[] = {
      {A::Expand, 1, true},           {A::Collapse, 2, false},       {A::Expand, 2, std::nullopt},
      {A::Collapse, 1, std::nullopt}, {A::Expand, 0, std::nullopt},  {A::Expand, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << gui::access::action_name(c.action) << " on " << items.names[c.row]);
    // The request's pass and the one after it.
    std::vector<std::pair<std::size_t, bool>> changed;
    bool chose = false;
    for (int f = 0; f < 2; ++f) {
      if (f == 0) {
        frame({gui::event::AccessibilityAction{gui::access::ActionRequest{c.action, gui::access::node_id(row_id(c.row)), {}}}});
      } else {
        frame();
      }
      for (const auto& e : out->events()) {
        using Event = contract::collection::events::CollectionEvent<std::size_t, row::RowEvent>;
        if (const auto* o = e.template as<Event::OpenChanged>()) changed.emplace_back(o->key, o->open);
        chose = chose || e.template as<Event::SelectionChanged>() != nullptr;
      }
    }
    if (c.opens) {
      EXPECT_EQ(changed, (std::vector<std::pair<std::size_t, bool>>{{c.row, *c.opens}}));
    } else {
      EXPECT_TRUE(changed.empty());
    }
    EXPECT_FALSE(chose) << "opening is no click";
  }
}

// A closed row with children offers increment and opens by it, an open one offers decrement and
// closes by it; the step that would change nothing is not offered, so a client never sends it, and
// a row without children offers neither.
TEST_F(ListRows, AssistiveIncrementAndDecrementOpenAndCloseRows) {
  using A = gui::access::Action;
  items.parents = {1, 2};
  items.opened = {2};
  frame();
  frame();
  struct Offer {
    std::size_t row;
    bool increment, decrement;
  };
  for (const Offer& o : {Offer{0, false, false}, Offer{1, true, false}, Offer{2, false, true}}) {
    SCOPED_TRACE(items.names[o.row]);
    EXPECT_EQ(node(row_id(o.row))->has_action(A::Increment), o.increment);
    EXPECT_EQ(node(row_id(o.row))->has_action(A::Decrement), o.decrement);
  }
  for (const auto& [action, row, opens] : {std::tuple{A::Increment, std::size_t{1}, true}, std::tuple{A::Decrement, std::size_t{2}, false}}) {
    std::vector<std::pair<std::size_t, bool>> changed;
    for (int f = 0; f < 2; ++f) {
      if (f == 0) {
        frame({gui::event::AccessibilityAction{gui::access::ActionRequest{action, gui::access::node_id(row_id(row)), {}}}});
      } else {
        frame();
      }
      for (const auto& e : out->events()) {
        using Event = contract::collection::events::CollectionEvent<std::size_t, row::RowEvent>;
        if (const auto* o = e.template as<Event::OpenChanged>()) changed.emplace_back(o->key, o->open);
      }
    }
    EXPECT_EQ(changed, (std::vector<std::pair<std::size_t, bool>>{{row, opens}}));
  }
}

// A row that fills nothing keeps its own width: its line narrows to it and stays narrow in later
// frames; a row that fills the width (every list row unless it says otherwise) spans the list.
TEST_F(ListRows, ARowThatKeepsItsWidthGetsItsFitAcrossFrames) {
  struct Case {
    const char* name;
    bool keeps;
  };
  for (const Case& c : {Case{"a filling row", false}, Case{"a row that keeps its width", true}}) {
    SCOPED_TRACE(c.name);
    id = ID.with(std::string_view(c.name));
    make = [&](std::size_t k) {
      row::ListRow r(view::Label::shared(items.names[k]));
      if (c.keeps) r = std::move(r).fill(contract::props::Fill::None);
      return r;
    };
    std::vector<float> widths;
    float list_width = 0.0F;
    for (int f = 0; f < 3; ++f) {
      frame();
      list_width = out->rect().width();
      widths.push_back(out->out.shown.at(4).rect.width());
    }
    ASSERT_GT(list_width, 200.0F);
    for (const float w : widths) {
      if (c.keeps) {
        EXPECT_GT(w, 10.0F);
        EXPECT_LT(w, list_width * 0.5F) << "the fit of \"Epsilon\", not the list's width";
      } else {
        EXPECT_GT(w, list_width * 0.9F);
      }
    }
    EXPECT_EQ(widths.front(), widths.back()) << "kept across frames";
  }
}

// A kept fit goes when the row fills again.
TEST_F(ListRows, AFitGoesWhenTheRowFillsAgain) {
  bool keeps = true;
  make = [&](std::size_t k) {
    row::ListRow r(view::Label::shared(items.names[k]));
    if (keeps) r = std::move(r).fill(contract::props::Fill::None);
    return r;
  };
  frame();
  frame();
  const float list_width = out->rect().width();
  EXPECT_LT(out->out.shown.at(0).rect.width(), list_width * 0.5F);
  keeps = false;
  frame();
  frame();
  EXPECT_GT(out->out.shown.at(0).rect.width(), list_width * 0.9F);
}

// While the list holds the keyboard, assistive technology follows its lead row, and a lead that
// left the source takes the focus with it.
TEST_F(ListRows, TheLeadRowHoldsTheAccessibilityFocusWhileTheListHasTheKeyboard) {
  frame();
  frame();
  const gui::Pos2 at = centre(row_id(1));
  frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}},
         gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
  frame();
  ASSERT_TRUE(h.tree_update());
  EXPECT_EQ(h.tree_update()->focus, gui::access::node_id(row_id(1)));
  frame({gui::event::Key{gui::Key::ArrowDown, std::nullopt, true, false, {}},
         gui::event::Key{gui::Key::ArrowDown, std::nullopt, false, false, {}}});
  frame();
  EXPECT_EQ(h.tree_update()->focus, gui::access::node_id(row_id(2))) << "the focus follows the lead";
  // The lead's row leaves the source: the focus is on no node of it, but on the list's lead now.
  items.names.resize(2);
  frame();
  frame();
  EXPECT_NE(h.tree_update()->focus, gui::access::node_id(row_id(2)));
  EXPECT_NE(h.tree_update()->find(h.tree_update()->focus), nullptr);
}

// A row's menu button asks the list for the item menu of that row, opened at the button's
// bottom-left corner; the row's own event does not stand in for it.
TEST_F(ListRows, ARowsMenuButtonAsksForTheItemMenuAtItsCorner) {
  using Event = contract::collection::events::CollectionEvent<std::size_t, row::RowEvent>;
  make = [this](std::size_t k) { return row::ListRow(view::Label::shared(items.names[k])).row_menu(); };
  frame();
  frame();
  const gui::Rect r = out->out.shown.at(2).rect;
  const gui::Pos2 at{r.max.x - 12.0F, r.center().y};
  frame({gui::event::PointerMoved{at}});
  frame({gui::event::PointerMoved{at}});
  frame({gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}},
         gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
  std::vector<contract::collection::events::MenuRequest<std::size_t>> asked;
  const auto take = [&] {
    for (const auto& e : out->events()) {
      if (const auto* m = e.template as<Event::MenuRequested>()) asked.push_back(m->request);
    }
  };
  take();
  frame();
  take();
  ASSERT_EQ(asked.size(), 1U);
  EXPECT_EQ(asked[0].origin, contract::collection::events::MenuOrigin::RowMenu) << "asked for by a row";
  EXPECT_EQ(asked[0].key, 2U);
  EXPECT_FALSE(asked[0].column.has_value());
  EXPECT_GT(asked[0].anchor.x, r.center().x) << "the button's left edge, at the row's end";
  EXPECT_LT(asked[0].anchor.x, at.x);
  EXPECT_GT(asked[0].anchor.y, r.center().y);
  EXPECT_LE(asked[0].anchor.y, r.max.y + 0.5F);
}

// The function a row function leaves in the item context is handed to the row's run: it draws the
// row's tooltip once the pointer rests on the row.
TEST_F(ListRows, TheRunFunctionOfTheItemContextDrawsTheRowsTooltip) {
  std::size_t drawn = 0;
  look = [&](std::size_t k, contract::cx::item::ItemCx& cx) {
    if (k == 1) cx.run = [&](gui::Ui& ui) {
      ++drawn;
      (void)ui.label("more about Beta");
    };
  };
  frame();
  frame();
  const gui::Pos2 at = centre(row_id(1));
  for (int i = 0; i < 12; ++i) {
    h.advance(0.25);
    frame({gui::event::PointerMoved{at}});
  }
  EXPECT_GT(drawn, 0U);
}

// The rows the list ran are its row groups for keyboard moves among their parts, mirrored in a
// right-to-left layout.
TEST_F(ListRows, TheShownRowsAreRegisteredAsTheListsRowGroups) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    id = ID.with(std::string_view(rtl ? "rtl" : "ltr"));
    std::vector<tovrin_ui_contract::runtime::focus::RowGroups> groups;
    set = [&](ListT&) {};
    after = [&](const gui::Context& ctx) {
      tovrin_ui_contract::runtime::focus::with_state(
          ctx, [&](tovrin_ui_contract::runtime::focus::State& s) noexcept { groups = s.row_groups; });
    };
    const auto base_frame = [&] {
      h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
          tovrin_ui_contract::runtime::env::Env env = tovrin_ui_contract::runtime::env::Env::of(ui);
          tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
          env.local_mut().recompute_key();
          tovrin_ui_contract::runtime::env::Env::run_in(ui, env, [&](gui::Ui& in) {
            out = ListT().id(id).show_items(in, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) { return make(k); });
          });
          after(ctx);
        });
      });
    };
    base_frame();
    base_frame();
    const auto mine = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.owner == id; });
    ASSERT_NE(mine, groups.end());
    EXPECT_EQ(mine->flag, rtl);
    std::vector<gui::Id> want;
    for (std::size_t k = 0; k < items.len(); ++k) want.push_back(id.with(std::string_view("key")).with(contract::items::key_hash(k)));
    std::sort(want.begin(), want.end(), [](gui::Id a, gui::Id b) { return a.value() < b.value(); });
    EXPECT_EQ(mine->rows, want);
  }
}

// Items that stop at a section are no rows: the row function never builds them, no shown row or
// node stands for them, and the rows' places in the set leave them out.
struct Stops final : view::ItemSource<std::size_t> {
  std::vector<std::string> names;  // "#" marks a section stop
  std::set<std::size_t> parents{};  // items with children
  std::set<std::size_t> opened{};
  std::set<std::size_t> disabled{};
  std::map<std::size_t, std::size_t> depths{};
  std::size_t len() const override { return names.size(); }
  std::size_t depth(std::size_t i) const override { return depths.contains(i) ? depths.at(i) : 0; }
  bool has_children(std::size_t i) const override { return parents.contains(i); }
  bool open(std::size_t i) const override { return opened.contains(i); }
  bool enabled(std::size_t i) const override { return !disabled.contains(i); }
  std::optional<tovrin_behavior::item_source::ItemText> text(std::size_t i) const override {
    const std::string_view name = names[i];
    return tovrin_behavior::item_source::ItemText::lent(name.starts_with('#') ? name.substr(1) : name);
  }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= names.size()) return std::nullopt;
    return k;
  }
  bool section_stop(std::size_t i) const override { return i < names.size() && names[i].starts_with('#'); }
  std::size_t section_stops_before(std::size_t i) const override {
    std::size_t n = 0;
    for (std::size_t k = 0; k < i && k < names.size(); ++k) n += section_stop(k) ? 1 : 0;
    return n;
  }
};

TEST(ListSectionStops, AreNeitherBuiltNorShownAndLeaveThePlacesInTheSet) {
  tovrin_ui_testing::Harness h{sheet_harness::linux_spec()};
  h.set_accessibility(true);
  Stops items;
  items.names = {"#fruit", "Apple", "Pear", "#roots", "Carrot"};
  std::set<std::size_t> built;
  std::optional<ListT::Response> out;
  for (int f = 0; f < 2; ++f) {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
        out = ListT().id(ID).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
          built.insert(k);
          return row::ListRow(view::Label::shared(items.names[k]));
        });
      });
    });
  }
  EXPECT_EQ(built, (std::set<std::size_t>{1, 2, 4}));
  std::vector<std::size_t> shown;
  for (const auto& r : out->out.shown) shown.push_back(r.key);
  EXPECT_EQ(shown, (std::vector<std::size_t>{1, 2, 4}));
  const auto* update = h.tree_update() ? &*h.tree_update() : nullptr;
  ASSERT_NE(update, nullptr);
  struct Place {
    std::size_t key;
    std::size_t index;
  };
  for (const Place p : {Place{1, 0}, Place{2, 1}, Place{4, 2}}) {
    SCOPED_TRACE(items.names[p.key]);
    const gui::access::Node* n = update->find(gui::access::node_id(row_id(p.key)));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->position_in_set, p.index);
    EXPECT_EQ(n->size_of_set, 3U);
  }
  EXPECT_EQ(update->find(gui::access::node_id(row_id(0))), nullptr);
}

// The node of a section stop: the list's part "section" of the item.
gui::Id section_node(std::size_t key) {
  return ra::part_node(ID, tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey("section"), key});
}

// Sections with rows below them: "Fruit" open, "Roots" closed, "Empty" without children and
// disabled, "Roots" one level deeper.
struct SectionNodes : ::testing::Test {
  tovrin_ui_testing::Harness h{sheet_harness::linux_spec()};
  Stops items;
  std::optional<ListT::Response> out{};
  SectionNodes() {
    h.set_accessibility(true);
    items.names = {"#Fruit", "Apple", "Pear", "#Roots", "Carrot", "#Empty"};
    items.depths = {{1, 1}, {2, 1}, {3, 1}, {4, 2}};
    items.parents = {0, 3};
    items.opened = {0};
    items.disabled = {5};
  }
  void frame(std::vector<gui::Event> events = {}) {
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            out = ListT().id(ID).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
              return row::ListRow(view::Label::shared(items.names[k]));
            });
          });
        },
        std::move(events));
  }
  const gui::access::Node* node(gui::Id id) const {
    return h.tree_update() ? h.tree_update()->find(gui::access::node_id(id)) : nullptr;
  }
  gui::Rect bounds(gui::Id id) const {
    const gui::access::Node* n = node(id);
    return n != nullptr && n->bounds ? *n->bounds : gui::Rect{};
  }
};

// Each section stop in view is a node of the list: a heading named by the item's text, one level
// below the item's depth, open or closed when it has children, disabled as the source says, and
// placed in the line between the rows around it.
TEST_F(SectionNodes, EachSectionStopInViewIsAHeadingOfTheList) {
  frame();
  frame();
  struct Case {
    std::size_t key;
    const char* name;
    std::size_t level;
    std::optional<bool> expanded;
    bool disabled;
    std::optional<std::size_t> above, below;  // the rows around it
  };
  const Case cases[] = {
      {0, "Fruit", 1, true, false, std::nullopt, 1},
      {3, "Roots", 2, false, false, 2, 4},
      {5, "Empty", 1, std::nullopt, true, 4, std::nullopt},
  };
  const gui::access::Node* list = node(ID);
  ASSERT_NE(list, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gui::access::Node* n = node(section_node(c.key));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->role, gui::access::Role::Heading);
    EXPECT_EQ(n->label, std::optional<std::string>(c.name));
    EXPECT_EQ(n->level, c.level);
    EXPECT_EQ(n->expanded, c.expanded);
    EXPECT_EQ(n->disabled, c.disabled);
    EXPECT_NE(std::find(list->children.begin(), list->children.end(), gui::access::node_id(section_node(c.key))),
              list->children.end())
        << "a child of the list";
    const gui::Rect at = bounds(section_node(c.key));
    EXPECT_GT(at.height(), 1.0F);
    if (c.above) {
      EXPECT_NEAR(at.min.y, bounds(row_id(*c.above)).max.y, 0.5F);
    }
    if (c.below) {
      EXPECT_NEAR(at.max.y, bounds(row_id(*c.below)).min.y, 0.5F);
    }
    EXPECT_NEAR(at.width(), bounds(row_id(1)).width(), 0.5F);
  }
}

// An assistive click on a section's node makes that section the lead: the list reports it
// activated and, holding the keyboard, puts the accessibility focus on the section's node; the
// focus follows the lead to a row's node when the lead moves on.
TEST_F(SectionNodes, ALeadOnASectionStopTakesTheFocusToItsNode) {
  using Event = contract::collection::events::CollectionEvent<std::size_t, row::RowEvent>;
  frame();
  frame();
  std::vector<std::size_t> activated;
  const auto take = [&] {
    for (const auto& e : out->events()) {
      if (const auto* a = e.template as<Event::Activated>()) activated.push_back(a->key);
    }
  };
  frame({gui::event::AccessibilityAction{gui::access::ActionRequest{gui::access::Action::Click,
                                                                    gui::access::node_id(section_node(3)), {}}}});
  take();
  frame();
  take();
  frame();
  EXPECT_EQ(activated, std::vector<std::size_t>{3});
  ASSERT_TRUE(h.tree_update());
  EXPECT_EQ(h.tree_update()->focus, gui::access::node_id(section_node(3)));
  frame({gui::event::Key{gui::Key::ArrowDown, std::nullopt, true, false, {}},
         gui::event::Key{gui::Key::ArrowDown, std::nullopt, false, false, {}}});
  frame();
  EXPECT_EQ(h.tree_update()->focus, gui::access::node_id(row_id(4)));
}

// How often a pass measures a shown auto row: once in a steady pass; once more when its facts
// changed in the pass (a click chose it); a row that keeps its own width twice when first shown
// (at the list's width, then at its fit), never three times.
TEST_F(ListRows, ARowIsMeasuredOncePerPassAndAgainWhenItsFactsChange) {
  std::map<std::size_t, int> measures;
  look = [&](std::size_t k, contract::cx::item::ItemCx&) {
    if (tovrin_ui_contract::runtime::measure::active(h.ctx())) ++measures[k];
  };
  frame();
  frame();
  measures.clear();
  frame();
  for (std::size_t k = 0; k < items.len(); ++k) EXPECT_EQ(measures[k], 1) << items.names[k];
  const gui::Pos2 at = centre(row_id(2));
  frame({gui::event::PointerMoved{at}});
  measures.clear();
  frame({gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}},
         gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
  const std::map<std::size_t, int> in_click = measures;
  frame();
  ASSERT_EQ(selection.keys, (std::vector<std::size_t>{2}));
  for (std::size_t k = 0; k < items.len(); ++k) {
    const auto at_k = in_click.find(k);
    EXPECT_EQ(at_k != in_click.end() ? at_k->second : 0, k == 2 ? 2 : 1) << items.names[k];
  }

  id = ID.with(std::string_view("fitted"));
  make = [&](std::size_t k) { return row::ListRow(view::Label::shared(items.names[k])).fill(contract::props::Fill::None); };
  measures.clear();
  frame();
  for (std::size_t k = 0; k < items.len(); ++k) {
    EXPECT_GE(measures[k], 2) << items.names[k];
    EXPECT_LE(measures[k], 2) << items.names[k];
  }
}

// In a right-to-left layout a row narrower than the list is mirrored inside the rows' body: it
// ends at the body's right edge as it starts at the left edge left to right.
TEST_F(ListRows, ARightToLeftRowIsMirroredInsideTheBody) {
  make = [&](std::size_t k) { return row::ListRow(view::Label::shared(items.names[k])).fill(contract::props::Fill::None); };
  struct Seen {
    gui::Rect list;
    gui::Rect row;
  };
  const auto seen = [&](bool rtl) {
    id = ID.with(std::string_view(rtl ? "rtl" : "ltr"));
    std::optional<ListT::Response> got;
    for (int f = 0; f < 3; ++f) {
      h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
          tovrin_ui_contract::runtime::env::Env env = tovrin_ui_contract::runtime::env::Env::of(ui);
          tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
          env.local_mut().recompute_key();
          tovrin_ui_contract::runtime::env::Env::run_in(ui, env, [&](gui::Ui& in) {
            got = ListT().id(id).show_items(in, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) { return make(k); });
          });
        });
      });
    }
    return Seen{got->rect(), got->out.shown.at(1).rect};
  };
  const Seen ltr = seen(false);
  const Seen rtl = seen(true);
  ASSERT_LT(ltr.row.width(), ltr.list.width() * 0.5F);
  EXPECT_NEAR(ltr.row.min.x - ltr.list.min.x, rtl.list.max.x - rtl.row.max.x, 0.5F);
  EXPECT_NEAR(rtl.row.width(), ltr.row.width(), 0.5F);
}

}  // namespace
}  // namespace view_rows_test
