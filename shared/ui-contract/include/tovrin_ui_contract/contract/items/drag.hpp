#pragma once
// The geometry of dragging rows: a row's cells as they stand on screen (toggle cells of a tree row
// follow its indentation), the toggle cell under a point, and the spot where a drop at the pointer
// would land, with the mark to draw there. Also the engine's remembered drag state.

#include <gui/id.hpp>

#include <absl/functional/function_ref.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <tovrin_behavior/columns.hpp>
#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/item_layout.hpp>
#include <tovrin_behavior/nav/step.hpp>
#include <tovrin_behavior/press.hpp>
#include <tovrin_behavior/value.hpp>
#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/contract/collection/columns.hpp"
#include "tovrin_ui_contract/contract/collection/events.hpp"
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

// The payload of a row drag: the dragged items, the collection that started it, the grabbed item.
template <class K>
struct ListDrag {
  std::vector<K> keys{};
  gui::Id from{};
  K grabbed{};
  friend bool operator==(const ListDrag&, const ListDrag&) = default;
};

// The payload of a header column drag.
struct ColumnDrag {
  ColumnKey key{};
  gui::Id collection{};
  friend bool operator==(const ColumnDrag&, const ColumnDrag&) = default;
};

// A kind of payload a collection accepts: its type, whether it drops onto rows, and the predicate.
template <class K>
struct DropKind {
  std::type_index type = typeid(void);
  bool onto_rows = false;
  std::shared_ptr<const std::function<bool(const runtime::drag::Payload&, const collection::events::DropAt<K>&)>>
      accepts{};
};

// How a rubber band combines with the selection it started from.
enum class BandMode : std::uint8_t { Replace, Add, Toggle, Subtract };

// The engine's drag and pointer-gesture memory of a collection, kept between runs.
template <class K>
struct Drags {
  // A press dragged across the toggles of a column: every crossed row gets `value`; the edits stay
  // open gestures until the press ends.
  struct Sweep {
    struct OpenEdit {
      tovrin_behavior::value::GestureId gesture = 0;
      collection::events::ToggleEdit<K> after{};
      collection::events::ToggleEdit<K> before{};
      friend bool operator==(const OpenEdit&, const OpenEdit&) = default;
    };
    ColumnKey column{};
    std::vector<K> touched{};  // the crossed rows, the pressed row first
    std::vector<OpenEdit> open_edits{};
    Pos2 origin{};  // the pointer's travel since the press
    std::optional<Pos2> last{};
    bool traveling = false;
    tovrin_keymap::chord::Mods mods{};
    bool value = false;
    friend bool operator==(const Sweep&, const Sweep&) = default;
  };
  struct MarqueeDrag {
    std::vector<K> before{};
    std::vector<K> during{};
    Pos2 origin{};
    Rect rect{};
    bool shown = false;
    BandMode mode = BandMode::Replace;
    friend bool operator==(const MarqueeDrag&, const MarqueeDrag&) = default;
  };
  // A press whose effect waits for its release, with the cell column it hit.
  struct OnRelease {
    K key{};
    std::optional<ColumnKey> cell{};
    std::optional<tovrin_keymap::chord::Mods> mods{};
    friend bool operator==(const OnRelease&, const OnRelease&) = default;
  };
  std::optional<OnRelease> pick_on_release{};
  std::optional<OnRelease> rename_on_release{};
  std::optional<OnRelease> activate_on_release{};
  std::optional<OnRelease> click_on_release{};
  std::optional<OnRelease> modified_on_release{};
  // A slow second click on the only chosen item: armed by the press, waiting from a click on the
  // row's label until the rename begins 0.3 s later.
  struct SlowRename {
    enum class State : std::uint8_t { Armed, Waiting };
    State state = State::Armed;
    double since = 0.0;  // the pass clock at the click that started the wait
    K key{};
    Pos2 at{};  // the press point
    bool on_label = false;
    friend bool operator==(const SlowRename&, const SlowRename&) = default;
  };
  std::optional<SlowRename> slow_rename{};  // none is idle
  std::optional<K> outcome_press{};  // the row whose own control the held press went down on
  bool outcome_was_lead = false;     // that row was the lead when the press went down
  // A press on a row's own control, told when it ends: where it went down (through the pointer
  // transform) and with which button.
  struct PointerReport {
    Pos2 at{};
    tovrin_behavior::press::PointerButton button = tovrin_behavior::press::PointerButton::Primary;
    friend bool operator==(const PointerReport&, const PointerReport&) = default;
  };
  std::optional<PointerReport> pointer_report{};
  std::optional<Pos2> press_at{};  // where the press a release ends went down
  std::optional<collection::events::MenuRequest<K>> item_menu{};
  std::optional<collection::events::PendingDrop<K>> pending_drop{};
  std::optional<Sweep> sweep{};
  std::optional<MarqueeDrag> marquee{};
  std::optional<K> drag_row{};  // the row a primary press went down on, which a drag carries
  std::vector<K> dragged{};
  std::optional<K> grabbed{};
  std::optional<DropSpot> drop_spot{};
  friend bool operator==(const Drags&, const Drags&) = default;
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
