#pragma once
// What a collection hands the row function of one item, and what the row hands back about its
// items: the opener parts it declared.

#include <gui/id.hpp>
#include <tovrin_behavior/part.hpp>

#include <cstddef>
#include <optional>

namespace tovrin_ui_contract::contract::cx::item {

// An opener part a row declared: the part, the component that declared it and the row.
struct ItemOpener {
  tovrin_behavior::part::PartRef part{};
  gui::Id component{};
  gui::Id row{};
  friend bool operator==(const ItemOpener&, const ItemOpener&) = default;
};

// The item a row is built for: its display index, the row's widget id, and its place among its
// neighbours.
struct ItemCx {
  std::size_t index = 0;
  gui::Id row{};
  bool last = false;           // the last item
  bool next_is_child = false;  // the next item sits below this one in the tree
  std::optional<std::size_t> sub_row{};
  bool striped = false;  // an alternate row, when the collection stripes its rows
};

}  // namespace tovrin_ui_contract::contract::cx::item
