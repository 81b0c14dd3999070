// The list view's pointer gestures end to end in headless frames: the header's parts in both
// directions, a click on a column's header sorts, dragging its grip resizes it, a rubber band from
// empty room chooses the rows it crosses, rows dragged within the list reorder them, and the
// column commands move and resize columns.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/items/header_model.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/commands/board/queue.hpp>
#include <tovrin_ui_contract/runtime/drag.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/list/view.hpp"
#include "tovrin_ui_widgets/menu/popup.hpp"

namespace view_gesture_test {
namespace {

namespace view = tovrin_ui_widgets::list::view;
namespace row = tovrin_ui_widgets::list::row;
namespace contract = tovrin_ui_contract::contract;
namespace cols = contract::collection::columns;
using ListT = view::List<std::size_t>;
using Event = contract::collection::events::CollectionEvent<std::size_t, row::RowEvent>;
using ColumnEvent = contract::collection::events::ColumnEvent;

struct Names final : view::ItemSource<std::size_t> {
  std::vector<std::string> names;
  std::size_t len() const override { return names.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= names.size()) return std::nullopt;
    return k;
  }
  std::optional<view::ItemText> text(std::size_t i) const override { return view::ItemText::lent(names[i]); }
};

Names named(int n) {
  Names out;
  for (int i = 0; i < n; ++i) out.names.push_back("item " + std::to_string(i));
  return out;
}

const gui::Id ID = gui::Id::make("view_gesture_test").with("list");
constexpr float ROW = 21.0F;

struct Scene {
  tovrin_ui_testing::Harness h;
  Names items = named(50);
  std::function<void(ListT&)> set{};
  bool rtl = false;
  std::optional<ListT::Response> last{};
  std::vector<Event> seen{};  // every event since the last `take`
  std::function<void(const gui::Context&)> before{};  // runs first in the next frame
  bool dragging = false;  // a drag ran at the end of the last frame
  bool menu_open = false;  // the caller's header menu, opened for the list's menu request

  const ListT::Response& frame(std::vector<gui::Event> events = {}) {
    h.frame(
        [&](const gui::Context& ctx) {
          if (before) std::exchange(before, nullptr)(ctx);
          gui::CentralPanel().show(ctx, [&](gui::Ui& outer) {
            using tovrin_ui_contract::runtime::env::Env;
            Env env = Env::of(outer);
            tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
            Env::run_in(outer, env, [&](gui::Ui& ui) {
              ListT list;
              list = std::move(list).id(ID);
              list.props.selection_mode = contract::items::CollectionProps::SELECT_MULTIPLE;
              list.props.max_rows = 10;
              if (set) set(list);
              last = std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
                return row::ListRow(view::Label::shared(items.names[k]));
              });
              namespace popup = tovrin_ui_widgets::menu::popup;
              (void)popup::Menu::make(popup::Label::text("Columns"))
                  .open(contract::values::Bind<bool>::value(menu_open))
                  .show(ui, [](gui::Ui&, contract::BodyCx&) {});
            });
          });
          dragging = tovrin_ui_contract::runtime::drag::running(ctx);
        },
        std::move(events));
    for (const auto& e : last->events()) seen.push_back(e);
    return *last;
  }
  std::vector<Event> take() { return std::exchange(seen, {}); }

  // A primary press at `from`, moves in steps to `to`, and the release there, with `m` held.
  void drag(gui::Pos2 from, gui::Pos2 to, gui::Modifiers m = {}) {
    frame({gui::event::ModifiersChanged{m}, gui::event::PointerMoved{from}});
    frame({gui::event::PointerButton{from, gui::PointerButton::Primary, true, m}});
    for (int i = 1; i <= 4; ++i) {
      const float t = static_cast<float>(i) / 4.0F;
      frame({gui::event::PointerMoved{{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}}});
    }
    frame({gui::event::PointerButton{to, gui::PointerButton::Primary, false, m}});
    frame({gui::event::ModifiersChanged{{}}});
  }
  void click(gui::Pos2 at) {
    frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}},
           gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
    frame();
  }
};

std::vector<std::size_t> last_selection(const std::vector<Event>& events) {
  std::vector<std::size_t> keys;
  for (const auto& e : events) {
    if (const auto* c = e.as<Event::SelectionChanged>()) keys = c->now.keys;
  }
  return keys;
}

std::vector<ColumnEvent> columns_of(const std::vector<Event>& events) {
  std::vector<ColumnEvent> out;
  for (const auto& e : events) {
    if (const auto* c = e.as<Event::Column>()) out.push_back(c->event);
  }
  return out;
}

cols::ColumnSpec column(std::uint32_t key, std::string_view title, float width) {
  cols::ColumnSpec c;
  c.key = cols::ColumnKey::index(key);
  c.title = contract::props::Label::text(title);
  c.width_kind = cols::ColumnSpec::FIXED;
  c.width_value = width;
  c.sortable = true;
  c.resizable = true;
  return c;
}

TEST(ListGestures, AHeaderClickSortsAndAGripDragResizes) {
  for (const bool rtl : {false, true}) {
    Scene s;
    s.rtl = rtl;
    s.set = [&](ListT& l) {
      l.props.show_header = true;
      l.props.columns = {column(1, "Name", 120.0F), column(2, "Size", 80.0F)};
    };
    s.frame();
    s.frame();
    const gui::Rect r = s.last->rect();
    const float top = r.min.y + 8.0F;
    // The first column sits at the leading edge: 120 points wide, its grip at its trailing edge.
    const float name_mid = rtl ? r.max.x - 60.0F : r.min.x + 60.0F;
    const float grip = rtl ? r.max.x - 119.0F : r.min.x + 119.0F;
    s.take();
    s.click({name_mid, top});
    auto got = columns_of(s.take());
    ASSERT_EQ(got.size(), 1U) << rtl;
    const auto* sorted = std::get_if<ColumnEvent::Sorted>(&got[0].kind);
    ASSERT_NE(sorted, nullptr);
    EXPECT_EQ(sorted->key, cols::ColumnKey::index(1));
    EXPECT_EQ(sorted->direction, cols::SortDirection::Ascending);

    s.drag({grip, top}, {grip + 30.0F, top});
    got = columns_of(s.take());
    ASSERT_FALSE(got.empty()) << rtl;
    const auto* resized = std::get_if<ColumnEvent::Resized>(&got.back().kind);
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->key, cols::ColumnKey::index(1));
    // Thirty points toward the end widens the column; right to left the same drag narrows it.
    EXPECT_FLOAT_EQ(resized->width, rtl ? 90.0F : 150.0F);
  }
}

// Three columns, one sized by its content, one of sweepable toggles that cannot be sorted, one
// fixed with a remove button: the parts the list declares for its header, in both directions.
TEST(ListParts, TheHeaderHasGripsARemoveButtonAndTheRoomInBothDirections) {
  namespace pointer = tovrin_ui_contract::runtime::pointer;
  using tovrin_behavior::part::PartKey;
  using tovrin_behavior::part::PartRef;
  using tovrin_behavior::sense::Sense;
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl);
    Scene s;
    s.rtl = rtl;
    s.set = [&](ListT& l) {
      l.props.show_header = true;
      auto name = column(1, "Name", 0.0F);
      name.width_kind = cols::ColumnSpec::AUTO;
      name.movable = true;
      auto shown = column(2, "On", 40.0F);
      shown.sortable = false;
      shown.toggle = cols::ToggleColumn{.sweep = true};
      auto size = column(3, "Size", 80.0F);
      size.remove_label = contract::props::Label::text("Remove");
      size.removable = 1;
      l.props.columns = {name, shown, size};
    };
    for (int i = 0; i < 3; ++i) s.frame();
    const gui::Rect list = s.last->rect();
    const auto hash = [](std::uint32_t k) { return contract::items::header::hash_of(cols::ColumnKey::index(k)); };
    std::optional<tovrin_behavior::geom::Rect> cells[3], grips[3], remove, room;
    bool senses[3][2] = {};  // click, drag
    s.before = [&](const gui::Context& ctx) {
      for (std::uint32_t k = 1; k <= 3; ++k) {
        const PartRef cell{PartKey("header"), hash(k)};
        cells[k - 1] = pointer::part_bounds(ctx, ID, cell);
        grips[k - 1] = pointer::part_bounds(ctx, ID, PartRef{PartKey("header_grip"), hash(k)});
        senses[k - 1][0] = pointer::part_senses(ctx, ID, cell, Sense::CLICK);
        senses[k - 1][1] = pointer::part_senses(ctx, ID, cell, Sense::DRAG);
      }
      remove = pointer::part_bounds(ctx, ID, PartRef{PartKey("header_remove"), hash(3)});
      room = pointer::part_bounds(ctx, ID, PartRef{PartKey("header_room"), std::nullopt});
    };
    s.frame();
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(cells[i]) << i;
      ASSERT_TRUE(grips[i]) << i;
      EXPECT_FLOAT_EQ(cells[i]->min.y, list.min.y);
      // Each grip runs along its cell's trailing edge.
      EXPECT_FLOAT_EQ(rtl ? grips[i]->min.x : grips[i]->max.x, rtl ? cells[i]->min.x : cells[i]->max.x) << i;
    }
    // The first column sits at the leading edge, the others follow it.
    EXPECT_FLOAT_EQ(rtl ? cells[0]->max.x : cells[0]->min.x, rtl ? list.max.x : list.min.x);
    EXPECT_FLOAT_EQ(rtl ? cells[1]->max.x : cells[1]->min.x, rtl ? cells[0]->min.x : cells[0]->max.x);
    EXPECT_FLOAT_EQ(cells[2]->width(), 80.0F);
    // Sortable columns take clicks; the toggle column senses nothing; only the movable one drags.
    EXPECT_TRUE(senses[0][0]);
    EXPECT_TRUE(senses[0][1]);
    EXPECT_FALSE(senses[1][0]);
    EXPECT_FALSE(senses[1][1]);
    EXPECT_TRUE(senses[2][0]);
    EXPECT_FALSE(senses[2][1]);
    // The remove button is a square just inside the grip at the trailing edge.
    ASSERT_TRUE(remove);
    const float grip = grips[2]->width();
    EXPECT_FLOAT_EQ(remove->width(), std::min(cells[2]->height(), cells[2]->width()));
    EXPECT_FLOAT_EQ(rtl ? remove->min.x : remove->max.x, rtl ? cells[2]->min.x + grip : cells[2]->max.x - grip);
    // The room takes what the columns leave of the band.
    ASSERT_TRUE(room);
    EXPECT_FLOAT_EQ(rtl ? room->max.x : room->min.x, rtl ? cells[2]->min.x : cells[2]->max.x);
    EXPECT_GT(room->width(), 0.0F);
  }
}

TEST(ListGestures, ARubberBandChoosesTheRowsItCrosses) {
  Scene s;
  s.items = named(4);
  s.set = [](ListT& l) {
    l.props.marquee = true;
    l.props.min_rows = 10;
  };
  s.frame();
  s.frame();
  const gui::Rect r = s.last->rect();
  const auto at_row = [&](float row) { return gui::Pos2{r.center().x, r.min.y + row * ROW}; };
  // From the empty room below the rows up into row 2: rows 2 and 3.
  s.drag(at_row(8.0F), at_row(2.5F));
  EXPECT_EQ(last_selection(s.take()), (std::vector<std::size_t>{2, 3}));
  // Shift adds to what was chosen; Alt takes away.
  gui::Modifiers shift;
  shift.shift = true;
  s.drag(at_row(8.0F), at_row(0.5F), shift);
  EXPECT_EQ(last_selection(s.take()), (std::vector<std::size_t>{2, 3, 0, 1}));
  gui::Modifiers alt;
  alt.alt = true;
  s.drag(at_row(8.0F), at_row(3.5F), alt);
  EXPECT_EQ(last_selection(s.take()), (std::vector<std::size_t>{0, 1, 2})) << "in display order";
}

std::vector<contract::collection::events::ReorderMove<std::size_t>> reorders_of(const std::vector<Event>& events) {
  std::vector<contract::collection::events::ReorderMove<std::size_t>> out;
  for (const auto& e : events) {
    const auto* r = e.as<Event::Reorder>();
    if (r == nullptr) continue;
    using Edit = tovrin_behavior::value::EditEvent<contract::collection::events::ReorderMove<std::size_t>>;
    if (const auto* set = std::get_if<Edit::Set>(&r->edit.kind)) out.push_back(*set->value);
  }
  return out;
}

// The list sits on a panel, which draws on the background without an area of its own.
TEST(ListGestures, RowsDraggedWithinTheListReorderThem) {
  Scene s;
  s.items = named(8);
  s.set = [](ListT& l) {
    l.props.reorder = std::make_shared<const std::function<bool(std::uint64_t)>>([](std::uint64_t k) { return k != 7; });
  };
  s.frame();
  s.frame();
  const gui::Rect r = s.last->rect();
  const auto at_row = [&](float row) { return gui::Pos2{r.center().x, r.min.y + row * ROW}; };
  s.take();
  // Row 1 dragged into the upper half of row 4: it goes before row 4, which is index 3 once it
  // is taken out.
  s.frame({gui::event::PointerMoved{at_row(1.5F)}});
  s.frame({gui::event::PointerButton{at_row(1.5F), gui::PointerButton::Primary, true, {}}});
  s.frame({gui::event::PointerMoved{at_row(2.5F)}});
  EXPECT_TRUE(s.dragging) << "the press travelled past the click distance";
  s.frame({gui::event::PointerMoved{at_row(4.2F)}});
  s.frame();
  ASSERT_TRUE(s.last->out.pending_drop.has_value()) << "the list is the drag's target";
  s.frame({gui::event::PointerButton{at_row(4.2F), gui::PointerButton::Primary, false, {}}});
  s.frame();
  EXPECT_FALSE(s.dragging);
  auto moves = reorders_of(s.take());
  ASSERT_EQ(moves.size(), 1U);
  EXPECT_EQ(moves[0].keys, (std::vector<std::size_t>{1}));
  EXPECT_EQ(moves[0].index, 3U);
  EXPECT_FALSE(moves[0].copy);
  // Dropped back at its own place, and a row the predicate refuses: no reorder.
  s.drag(at_row(2.5F), at_row(3.3F));
  s.drag(at_row(2.5F), at_row(2.1F));
  s.drag(at_row(7.5F), at_row(0.2F));
  EXPECT_TRUE(reorders_of(s.take()).empty());
}

// A payload of a kind the list takes, held still over a row that is not chosen, chooses that row
// after 0.6 s; moving to another row starts the wait again.
TEST(ListGestures, ADragRestingOnARowChoosesItAfterItsDwell) {
  namespace drag = tovrin_ui_contract::runtime::drag;
  struct Note {
    int n = 0;
  };
  Scene s;
  s.items = named(8);
  s.set = [](ListT& l) {
    l.props.drag_rest = true;
    contract::items::drag::DropKind<std::size_t> kind;
    kind.type = typeid(Note);
    kind.onto_rows = true;
    l.drop_kinds = {kind};
  };
  s.frame();
  s.frame();
  const gui::Rect r = s.last->rect();
  const auto at_row = [&](float row) { return gui::Pos2{r.center().x, r.min.y + row * ROW}; };
  // The drag comes from elsewhere: a press outside the list, moved onto row 4.
  const gui::Pos2 outside{r.center().x, r.max.y + 40.0F};
  s.frame({gui::event::PointerMoved{outside}, gui::event::PointerButton{outside, gui::PointerButton::Primary, true, {}}});
  s.before = [&](const gui::Context& ctx) {
    drag::start(ctx, 1, tovrin_ui_contract::runtime::env::Env{}, drag::Payload::of(std::make_shared<const Note>()), {},
                drag::DragPreview{});
  };
  s.frame({gui::event::PointerMoved{{outside.x, outside.y - 4.0F}}});
  s.frame({gui::event::PointerMoved{at_row(4.5F)}});
  ASSERT_TRUE(s.dragging);
  s.take();
  // Held for 0.5 s the row is not chosen yet; at 0.7 s it is.
  const auto hold = [&](int tenths) {
    for (int i = 0; i < tenths; ++i) {
      s.h.advance(0.1);
      s.frame();
    }
    return last_selection(s.take());
  };
  EXPECT_TRUE(hold(5).empty());
  EXPECT_EQ(hold(2), (std::vector<std::size_t>{4}));
  // Row 6 after 0.4 s on it: the wait began again when the pointer moved.
  s.frame({gui::event::PointerMoved{at_row(6.5F)}});
  EXPECT_TRUE(hold(4).empty());
  EXPECT_EQ(hold(3), (std::vector<std::size_t>{6}));
  s.frame({gui::event::PointerButton{at_row(6.5F), gui::PointerButton::Primary, false, {}}});
  s.frame();
}

// The header menu's commands run on the column it was asked for while the caller's menu is open.
TEST(ListGestures, ColumnCommandsRunOnTheMenuColumnWhileTheyStillApply) {
  Scene s;
  float name_width = 120.0F;  // the caller keeps the width a resize asks for
  s.set = [&](ListT& l) {
    l.props.show_header = true;
    l.props.columns = {column(1, "Name", name_width), column(2, "Size", 80.0F)};
    for (auto& c : l.props.columns) c.movable = true;
  };
  s.frame();
  s.frame();
  const gui::Rect r = s.last->rect();
  const float top = r.min.y + 8.0F;
  // A command fired at the list in the frame it runs.
  const auto fire = [&](std::string_view command) {
    s.before = [id = std::string(command)](const gui::Context& ctx) {
      tovrin_ui_contract::runtime::commands::ResolvedCommand c;
      c.command = tovrin_keymap::command::CommandRef{id, {}};
      c.target = ID;
      c.enabled = true;
      EXPECT_TRUE(tovrin_ui_contract::runtime::commands::board::fire_resolved(ctx, c, 3, 0));
    };
  };
  // The header menu on the first column.
  const gui::Pos2 name{r.min.x + 60.0F, top};
  s.frame({gui::event::PointerMoved{name}, gui::event::PointerButton{name, gui::PointerButton::Secondary, true, {}},
           gui::event::PointerButton{name, gui::PointerButton::Secondary, false, {}}});
  s.menu_open = true;
  s.frame();
  s.frame();
  s.take();
  fire("column.move_left");
  s.frame();
  EXPECT_TRUE(columns_of(s.take()).empty()) << "the first column has no left neighbour";
  fire("column.move_right");
  s.frame();
  auto got = columns_of(s.take());
  ASSERT_EQ(got.size(), 1U);
  const auto* moved = std::get_if<ColumnEvent::Moved>(&got[0].kind);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->key, cols::ColumnKey::index(1));
  EXPECT_EQ(moved->to, 1U);
  s.menu_open = false;
  s.frame();
  s.frame();
  s.take();
  fire("column.move_left");
  s.frame();
  EXPECT_TRUE(columns_of(s.take()).empty()) << "the request went when its menu closed";

  // "column.resize" on the menu's column, now second: Right widens it step by step while the list
  // has focus, and Escape ends the resize.
  const gui::Pos2 moved_name{r.min.x + 80.0F + 60.0F, top};
  s.frame({gui::event::PointerMoved{moved_name}, gui::event::PointerButton{moved_name, gui::PointerButton::Secondary, true, {}},
           gui::event::PointerButton{moved_name, gui::PointerButton::Secondary, false, {}}});
  s.menu_open = true;
  s.frame();
  fire("column.resize");
  s.frame();
  s.menu_open = false;
  s.frame();  // a press while the menu is still up only closes it
  s.click({r.center().x, r.min.y + 40.0F});
  s.take();
  const auto key = [&](gui::Key k) {
    s.frame({gui::event::Key{k, std::nullopt, true, false, {}}, gui::event::Key{k, std::nullopt, false, false, {}}});
  };
  std::vector<float> widths;
  for (int i = 0; i < 2; ++i) {
    key(gui::Key::ArrowRight);
    for (const ColumnEvent& e : columns_of(s.take())) {
      const auto* resized = std::get_if<ColumnEvent::Resized>(&e.kind);
      ASSERT_NE(resized, nullptr);
      EXPECT_EQ(resized->key, cols::ColumnKey::index(1));
      widths.push_back(resized->width);
      name_width = resized->width;
    }
  }
  ASSERT_EQ(widths.size(), 2U);
  EXPECT_GT(widths[0], 120.0F);
  EXPECT_FLOAT_EQ(widths[1] - widths[0], widths[0] - 120.0F) << "one step per press";
  key(gui::Key::Escape);
  key(gui::Key::ArrowRight);
  EXPECT_TRUE(columns_of(s.take()).empty()) << "Escape ended the resize";
}

// Without a menu open the header menu's request lives one frame: a command fired then runs on
// its column while the command's condition holds.
TEST(ListGestures, ColumnCommandsRunOnTheColumnTheHeaderMenuWasAskedFor) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl);
    Scene s;
    s.rtl = rtl;
    s.set = [&](ListT& l) {
      l.props.show_header = true;
      l.props.columns = {column(1, "Name", 120.0F), column(2, "Size", 80.0F)};
      for (auto& c : l.props.columns) c.movable = true;
    };
    s.frame();
    s.frame();
    const gui::Rect r = s.last->rect();
    const float top = r.min.y + 8.0F;
    const auto fire = [&](std::string_view command) {
      s.before = [id = std::string(command)](const gui::Context& ctx) {
        tovrin_ui_contract::runtime::commands::ResolvedCommand c;
        c.command = tovrin_keymap::command::CommandRef{id, {}};
        c.target = ID;
        c.enabled = true;
        (void)tovrin_ui_contract::runtime::commands::board::fire_resolved(ctx, c, 3, 0);
      };
    };
    const auto menu_on = [&](gui::Pos2 at) {
      s.frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Secondary, true, {}},
               gui::event::PointerButton{at, gui::PointerButton::Secondary, false, {}}});
      s.take();
    };
    // The first column (at the leading edge) has no neighbour toward it; away from it, it moves.
    const gui::Pos2 name{rtl ? r.max.x - 60.0F : r.min.x + 60.0F, top};
    menu_on(name);
    fire(rtl ? "column.move_right" : "column.move_left");
    s.frame();
    EXPECT_TRUE(columns_of(s.take()).empty()) << "no room toward the leading edge";
    menu_on(name);
    fire(rtl ? "column.move_left" : "column.move_right");
    s.frame();
    auto got = columns_of(s.take());
    ASSERT_EQ(got.size(), 1U);
    const auto* moved = std::get_if<ColumnEvent::Moved>(&got[0].kind);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->key, cols::ColumnKey::index(1));
    EXPECT_EQ(moved->to, 1U);
    // Frames later the request is gone, and a command has no column to act on.
    s.frame();
    s.frame();
    s.take();
    fire(rtl ? "column.move_right" : "column.move_left");
    s.frame();
    EXPECT_TRUE(columns_of(s.take()).empty()) << "the request expired";
  }
}

// A double press in the rename column arms a rename that its release starts, with no activation.
TEST(ListGestures, ADoublePressInTheRenameColumnRenamesAtTheRelease) {
  using Edit = tovrin_behavior::value::EditEvent<contract::collection::events::Rename<std::size_t>>;
  for (const float x : {60.0F, 160.0F}) {
    SCOPED_TRACE(x);
    Scene s;
    s.set = [&](ListT& l) {
      l.props.show_header = true;
      l.props.columns = {column(1, "Name", 120.0F), column(2, "Size", 80.0F)};
      l.props.renamable = true;
      l.props.rename_by_double_click = true;
      l.props.rename_column = cols::ColumnKey::index(1);
    };
    s.frame();
    s.frame();
    const gui::Rect r = s.last->rect();
    const gui::Pos2 at{r.min.x + x, s.last->rect().min.y + 40.0F};
    s.take();
    for (int i = 0; i < 2; ++i) s.click(at);
    s.frame();
    std::vector<std::size_t> begun;
    bool activated = false;
    for (const auto& e : s.take()) {
      if (const auto* rn = e.as<Event::RenameEdit>()) {
        if (const auto* b = std::get_if<Edit::Begin>(&rn->edit.kind)) begun.push_back(b->start->key);
      }
      activated = activated || e.as<Event::Activated>() != nullptr;
    }
    const bool in_column = x < 120.0F;
    EXPECT_EQ(begun.size(), in_column ? 1U : 0U);
    EXPECT_EQ(activated, !in_column) << "another column activates at once";
  }
}

TEST(ListGestures, ADoublePressOnAGripFitsItsColumn) {
  Scene s;
  s.set = [&](ListT& l) {
    l.props.show_header = true;
    l.props.columns = {column(1, "Name", 300.0F), column(2, "Size", 80.0F)};
  };
  s.frame();
  s.frame();
  const gui::Rect r = s.last->rect();
  const float top = r.min.y + 8.0F;
  s.take();
  const gui::Pos2 grip{r.min.x + 299.0F, top};
  s.frame({gui::event::PointerMoved{grip}, gui::event::PointerButton{grip, gui::PointerButton::Primary, true, {}},
           gui::event::PointerButton{grip, gui::PointerButton::Primary, false, {}}});
  s.frame({gui::event::PointerButton{grip, gui::PointerButton::Primary, true, {}},
           gui::event::PointerButton{grip, gui::PointerButton::Primary, false, {}}});
  s.frame();
  const auto got = columns_of(s.take());
  ASSERT_FALSE(got.empty());
  const auto* resized = std::get_if<ColumnEvent::Resized>(&got.back().kind);
  ASSERT_NE(resized, nullptr);
  EXPECT_EQ(resized->key, cols::ColumnKey::index(1));
  EXPECT_LT(resized->width, 300.0F) << "fitted to its title";
  EXPECT_GT(resized->width, 0.0F);
}

// A list that scrolls by the middle button, shown, and a middle click on its third row; the
// click's point, the anchor of the scrolling.
gui::Pos2 start_middle_scrolling(Scene& s) {
  s.set = [](ListT& l) { l.props.middle_scroll = true; };
  s.frame();
  s.frame();
  const gui::Rect r = s.last->rect();
  const gui::Pos2 anchor{r.center().x, r.min.y + 2.5F * ROW};
  s.frame({gui::event::PointerMoved{anchor}, gui::event::PointerButton{anchor, gui::PointerButton::Middle, true, {}},
           gui::event::PointerButton{anchor, gui::PointerButton::Middle, false, {}}});
  return anchor;
}

TEST(ListGestures, AMiddleClickScrollsUntilTheNextPress) {
  Scene s;
  const gui::Pos2 anchor = start_middle_scrolling(s);
  EXPECT_TRUE(s.last->out.middle_scrolling);
  // Within the dead zone nothing moves; 100 points below the anchor the rows scroll down.
  s.frame({gui::event::PointerMoved{{anchor.x, anchor.y + 10.0F}}});
  s.h.advance(0.05);
  s.frame();
  EXPECT_EQ(s.last->visible.first, 0U);
  s.frame({gui::event::PointerMoved{{anchor.x, anchor.y + 100.0F}}});
  for (int i = 0; i < 5; ++i) {
    s.h.advance(0.05);
    s.frame();
  }
  const std::size_t first = s.last->visible.first;
  EXPECT_GT(first, 0U);
  EXPECT_TRUE(s.last->out.middle_scrolling);
  // The next press stops it and chooses nothing.
  s.take();
  const gui::Pos2 at{anchor.x, anchor.y + 100.0F};
  s.frame({gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
  s.frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
  EXPECT_FALSE(s.last->out.middle_scrolling);
  EXPECT_TRUE(last_selection(s.take()).empty());
  s.h.advance(0.5);
  s.frame();
  EXPECT_EQ(s.last->visible.first, first) << "stopped";
}

// A pass after a long stall scrolls no farther than one a tenth of a second after the last: the
// time step of middle scrolling is clamped to 0.1 s, so one slow frame never throws the rows far.
TEST(ListGestures, MiddleScrollingStepsAtMostATenthOfASecondAPass) {
  Scene s;
  const gui::Pos2 anchor = start_middle_scrolling(s);
  ASSERT_TRUE(s.last->out.middle_scrolling);
  const gui::Rect r = s.last->rect();
  // How far the rows are scrolled, read from the first row shown.
  const auto scrolled = [&] {
    const auto& first = s.last->out.shown.front();
    return static_cast<float>(first.key) * ROW - (first.rect.min.y - r.min.y);
  };
  s.frame({gui::event::PointerMoved{{anchor.x, anchor.y + 60.0F}}});
  std::vector<float> steps;
  for (const double pause : {0.1, 0.1, 2.0, 0.1}) {
    const float before = scrolled();
    s.h.advance(pause);
    s.frame();
    steps.push_back(scrolled() - before);
  }
  // Each step is about 33 points (rows land on whole points, so a step may be one more or less);
  // the two seconds unclamped would be twenty times that.
  ASSERT_GT(steps[0], 10.0F);
  for (const float step : steps) EXPECT_NEAR(step, steps[0], 1.5F) << testing::PrintToString(steps);
}

// A list in a popup starts each opening of the popup without the lead it had. With the selection
// cleared by the caller only the lead's index can start a Shift-click's range: a list on the page
// ranges from its lead, one in a reopened popup from the first row. (A press on a row closes the menu.)
TEST(ListGestures, AListInAnOpeningPopupForgetsItsLead) {
  for (const bool in_popup : {false, true}) {
    SCOPED_TRACE(in_popup ? "in a popup" : "on the page");
    tovrin_ui_testing::Harness h;
    const Names items = named(20);
    bool open = true;
    view::Selection<std::size_t> chosen;
    std::optional<ListT::Response> last;
    const auto frame = [&](std::vector<gui::Event> events = {}) {
      last.reset();
      h.frame(
          [&](const gui::Context& ctx) {
            gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
              const auto show_list = [&](gui::Ui& in) {
                ListT list;
                list = std::move(list).id(ID);
                list.props.selection_mode = contract::items::CollectionProps::SELECT_MULTIPLE;
                list.props.max_rows = 10;
                list.selection = contract::values::Bind<view::Selection<std::size_t>>::value(chosen);
                last = std::move(list).show_items(in, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
                  return row::ListRow(view::Label::shared(items.names[k]));
                });
              };
              if (!in_popup) {
                show_list(ui);
                return;
              }
              namespace popup = tovrin_ui_widgets::menu::popup;
              (void)popup::Menu::make(popup::Label::text("Pick"))
                  .open(contract::values::Bind<bool>::value(open))
                  .show(ui, [&](gui::Ui& body, contract::BodyCx&) { show_list(body); });
            });
          },
          std::move(events));
      h.advance(0.05);
    };
    const auto click = [&](std::size_t i, gui::Modifiers m) {
      const gui::Rect r = last->rect();
      const gui::Pos2 at{r.center().x, r.min.y + (static_cast<float>(i) + 0.5F) * ROW};
      frame({gui::event::ModifiersChanged{m}, gui::event::PointerMoved{at}});
      frame({gui::event::PointerButton{at, gui::PointerButton::Primary, true, m},
             gui::event::PointerButton{at, gui::PointerButton::Primary, false, m}});
      frame({gui::event::ModifiersChanged{{}}});
      h.advance(1.0);
    };
    frame();
    frame();
    ASSERT_TRUE(last.has_value());
    click(3, {});
    ASSERT_EQ(chosen.keys, (std::vector<std::size_t>{3}));
    chosen = {};
    if (in_popup) {
      EXPECT_FALSE(open) << "the press closed the menu";
      frame();
      open = true;
    }
    frame();
    frame();
    ASSERT_TRUE(last.has_value());
    click(5, gui::Modifiers::shift_only());
    const std::vector<std::size_t> want = in_popup ? std::vector<std::size_t>{0, 1, 2, 3, 4, 5} : std::vector<std::size_t>{3, 4, 5};
    EXPECT_EQ(chosen.keys, want);
  }
}
}  // namespace
}  // namespace view_gesture_test
