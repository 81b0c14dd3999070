#pragma once
// What a collection row hands its engine about its items: the opener parts it declared.

#include <gui/id.hpp>
#include <tovrin_behavior/part.hpp>

namespace tovrin_ui_contract::contract::cx::item {

// An opener part a row declared: the part, the component that declared it and the row.
struct ItemOpener {
  tovrin_behavior::part::PartRef part{};
  gui::Id component{};
  gui::Id row{};
  friend bool operator==(const ItemOpener&, const ItemOpener&) = default;
};

}  // namespace tovrin_ui_contract::contract::cx::item
