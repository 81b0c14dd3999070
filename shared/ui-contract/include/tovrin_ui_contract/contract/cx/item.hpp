#pragma once
// What a collection hands the row function of one item, and what the row hands back about its
// items: the opener parts it declared.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <tovrin_behavior/columns.hpp>
#include <tovrin_behavior/part.hpp>
#include <tovrin_keymap/chord.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/access/position.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::cx::item {

// An opener part a row declared: the part, the component that declared it and the row.
struct ItemOpener {
  tovrin_behavior::part::PartRef part{};
  gui::Id component{};
  gui::Id row{};
  friend bool operator==(const ItemOpener&, const ItemOpener&) = default;
};

// The facts of one row, as the engine works them out from the source and a fact source (the
// state at the start of the pass, or now), then from the pointer and the drag.
struct RowFacts {
  std::optional<std::size_t> sub_row{};
  std::optional<runtime::env::values::RowPressed> pressed{};
  bool selected = false;
  bool lead = false;
  bool drop_target = false;
  bool dragged = false;
  bool renaming = false;
  bool current = false;
  bool striped = false;
  bool open = false;
  bool hovered = false;
  bool pointer_in = false;
  bool menu_open = false;
  bool next_is_sub_row = false;
  bool last = false;
  bool activated = false;
  // The state flags the row's environment carries: selected, open and current here.
  std::uint32_t states = 0;
  // Whether two fact sets differ for measuring: every flag, the pressed and the sub-row value.
  bool same_facts(const RowFacts& o) const {
    return sub_row == o.sub_row && pressed == o.pressed && selected == o.selected && lead == o.lead &&
           drop_target == o.drop_target && dragged == o.dragged && renaming == o.renaming && current == o.current &&
           striped == o.striped && open == o.open && hovered == o.hovered && pointer_in == o.pointer_in &&
           menu_open == o.menu_open && next_is_sub_row == o.next_is_sub_row && last == o.last &&
           activated == o.activated;
  }
};

using tovrin_behavior::columns::ColumnKey;
// A column's alignment and whether its cells span, as the header gives them.
using ColumnAlignOf = std::tuple<ColumnKey, runtime::env::values::ColumnAlign, bool>;

// The item a row is built for: its display index, the row's widget id, its place among its
// neighbours, its facts and cells; and what the row function may hand back for it.
struct ItemCx {
  std::size_t index = 0;
  gui::Id row{};
  bool last = false;           // the last item
  bool next_is_child = false;  // the next item sits below this one in the tree
  std::optional<std::size_t> sub_row{};
  bool striped = false;  // an alternate row, when the collection stripes its rows

  RowFacts facts{};
  std::uint64_t key_hash = 0;
  gui::Id collection{};
  gui::Rect rect{};  // on screen; empty while the row is measured
  std::uint32_t depth = 0;
  std::optional<runtime::access::SetPosition> position{};
  // The row's cells on screen, the header's column alignments and its toggle columns' chords; they
  // live as long as the call that hands the context over.
  std::span<const std::pair<ColumnKey, gui::Rect>> cells{};
  std::span<const ColumnAlignOf> aligns{};
  std::span<const std::pair<ColumnKey, tovrin_keymap::chord::Chord>> toggle_chords{};
  std::size_t count = 0;     // the source's items
  std::uint32_t columns = 0;  // the layout's columns

  // Filled by the row function: its opener parts, a function the row's run is handed (the
  // content it shows in the row's tooltip), and a function that draws below the row into the user
  // interface it is handed, answering the height it used (kept for auto rows only).
  std::vector<ItemOpener> openers{};
  std::function<void(gui::Ui&)> run{};
  std::function<float(gui::Ui&)> draw{};

  // The id of what the row function draws below the row.
  gui::Id draw_id() const { return row.with(std::string_view("below")); }
};

}  // namespace tovrin_ui_contract::contract::cx::item
