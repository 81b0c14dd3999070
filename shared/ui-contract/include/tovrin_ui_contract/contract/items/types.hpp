#pragma once
// The plain records a collection's type spells in the members the engine calls: the items,
// selection, layout and settings it is shown over, what its rename editor answers, the word its
// keys are hashed from, a row's facts and state bits, and what a row tells the header. The engine
// that runs them is in engine.hpp, compiled only in the collection's own source.

#include <gui/id.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <tovrin_behavior/item_layout.hpp>
#include <tovrin_behavior/item_source.hpp>
#include <tovrin_behavior/selection.hpp>
#include <tovrin_behavior/value.hpp>

#include "tovrin_ui_contract/contract/collection/columns.hpp"
#include "tovrin_ui_contract/contract/collection/events.hpp"
#include "tovrin_ui_contract/contract/collection/props.hpp"
#include "tovrin_ui_contract/contract/cx/item.hpp"
#include "tovrin_ui_contract/contract/items/drag.hpp"

namespace gui {
class Context;
}  // namespace gui
namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env

namespace tovrin_ui_contract::contract::items {

using tovrin_behavior::item_layout::ItemLayout;
using tovrin_behavior::item_source::ItemSource;
using tovrin_behavior::selection::Selection;
using collection::columns::ColumnLayout;
using collection::props::CollectionProps;

// What the rename editor answered in one pass.
struct RenameEditor {
  gui::Id id{};  // its focus stop
  std::vector<tovrin_behavior::value::EditEvent<std::string>> events{};
  bool submitted = false;
  bool stay = false;          // a submit that keeps the rename going
  std::optional<bool> tab{};  // left by Tab (true) or Shift+Tab (false)
};

// The 64-bit word of an item key that its hashes and ids are made from: an index, or an enum's value.
inline std::uint64_t item_word(std::size_t key) { return key; }
template <class K>
  requires std::is_enum_v<K>
std::uint64_t item_word(K key) {
  return static_cast<std::uint64_t>(key);
}

using cx::item::RowFacts;
namespace row_state {
inline constexpr std::uint32_t SELECTED = 0x1;
inline constexpr std::uint32_t OPEN = 0x8;
inline constexpr std::uint32_t DRAGGED = 0x800;
inline constexpr std::uint32_t DROP_TARGET = 0x1000;
inline constexpr std::uint32_t LEAD = 0x4000;
inline constexpr std::uint32_t CURRENT = 0x8000;
}  // namespace row_state

// The lead of an index-keyed collection as its memory kept it; none before it ran.
std::optional<std::size_t> kept_lead(const gui::Context& ctx, gui::Id collection);

}  // namespace tovrin_ui_contract::contract::items

namespace tovrin_ui_contract::contract::items::header {

// A row's accessible names for its toggle cells.
struct ToggleName {
  collection::columns::ColumnKey key{};
  std::string text{};
  bool flag = false;
};
using ToggleNames = std::vector<ToggleName>;

// Publishes a row's toggle-cell names for `cell_name`, replacing earlier ones.
void put_toggle_names(const gui::Context& ctx, gui::Id item, ToggleNames names);
// The collection the row `item` runs in (from its run's `env`) reports the toggle of `column` itself,
// with its checked state and chord: the row reports only the toggle's cell.
bool reports_toggle(const runtime::env::Env& env, gui::Id item, const collection::columns::ColumnKey& column);

}  // namespace tovrin_ui_contract::contract::items::header
