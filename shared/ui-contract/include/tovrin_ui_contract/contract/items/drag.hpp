#pragma once
// The geometry of dragging rows: a row's cells as they stand on screen (toggle cells of a tree row
// follow its indentation), the toggle cell under a point, and the spot where a drop at the pointer
// would land, with the mark to draw there. Also the engine's remembered drag state.

#include <absl/functional/function_ref.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <tovrin_behavior/columns.hpp>
#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/item_layout.hpp>
#include <tovrin_behavior/nav/step.hpp>
#include <tovrin_behavior/value.hpp>

#include "tovrin_ui_contract/contract/collection/columns.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"

namespace tovrin_ui_contract::contract::collection::props {
struct CollectionProps;
}  // namespace tovrin_ui_contract::contract::collection::props

namespace tovrin_ui_contract::contract::items::header {
struct Header;
}  // namespace tovrin_ui_contract::contract::items::header

namespace tovrin_ui_contract::contract::items::drag {

using tovrin_behavior::columns::ColumnKey;
using tovrin_behavior::geom::Pos2;
using tovrin_behavior::geom::Rect;
using tovrin_behavior::geom::Scroll;
using tovrin_behavior::item_layout::Cells;
using tovrin_behavior::item_layout::ItemLayout;
using tovrin_behavior::nav::step::NavOutline;
using runtime::drag::DropMark;

struct ToggleHit {
  ColumnKey key{};
  collection::columns::ToggleColumn toggle{};
  Rect rect{};
  friend bool operator==(const ToggleHit&, const ToggleHit&) = default;
};

// `item` names no item when the collection is empty.
struct DropSpot {
  std::optional<std::size_t> parent{};
  std::size_t item = 0;
  std::size_t gap = 0;  // in the current order, before the dragged items are removed
  DropMark mark{};
  friend bool operator==(const DropSpot&, const DropSpot&) = default;
};

// Marks drawn through a mapping: coordinate × scale + offset.
struct MarkMapping {
  float scale = 1.0F;
  tovrin_behavior::geom::Vec2 offset{};
};

struct DropView {
  Rect rect{};
  Scroll scroll{};
  bool right_to_left = false;
};

// The engine's drag memory of a collection; the engine gives each part its meaning.
template <class K>
struct Drags {
  struct Sweep {
    ColumnKey column{};
    std::vector<K> touched{};
    std::vector<std::tuple<tovrin_behavior::value::GestureId, bool, bool>> edits{};  // (gesture, before, after)
  };
  struct MarqueeDrag {
    std::vector<K> before{};
    std::vector<K> during{};
    Pos2 origin{};
    Rect rect{};
  };
  struct Pressed {
    std::optional<ColumnKey> cell{};
  };
  struct Pending {
    std::string text{};
  };
  std::optional<Sweep> sweep{};
  std::optional<MarqueeDrag> marquee{};
  std::optional<Pressed> pressed{};
  std::optional<Pending> pending{};
  std::array<std::uint64_t, 2> values{};
};

// The nesting level of a row; none in flat collections.
using LevelOf = absl::FunctionRef<std::optional<std::size_t>(std::size_t)>;

Cells row_cells(const ItemLayout& layout, std::size_t row, Scroll scroll, LevelOf level, float indent,
                const header::Header& header);
std::optional<ToggleHit> toggle_cell_at(const collection::props::CollectionProps& props, Cells cells, Pos2 point);
// `accepts_into` tells whether an item takes drops into it.
std::optional<DropSpot> drop_spot(const ItemLayout& layout, const NavOutline& outline,
                                  absl::FunctionRef<bool(std::size_t)> accepts_into, float indent, Pos2 pointer,
                                  std::optional<MarkMapping> mapping, const DropView& view, bool tree);

}  // namespace tovrin_ui_contract::contract::items::drag
