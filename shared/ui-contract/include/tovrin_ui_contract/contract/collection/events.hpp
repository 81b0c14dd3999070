#pragma once
// What a collection reports to the application after each run (its events in the order they
// happened, the rows it showed, its pending drop and item menu), what its header reports, and what
// the application (or the header menu) asks of the header.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/recycling.hpp>
#include <gui/response.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_behavior/press.hpp>
#include <tovrin_behavior/selection.hpp>
#include <tovrin_behavior/value.hpp>
#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/contract/collection/columns.hpp"
#include "tovrin_ui_contract/contract/collection/props.hpp"
#include "tovrin_ui_contract/contract/cx/item.hpp"
#include "tovrin_ui_contract/runtime/commands/header_commands.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"

namespace tovrin_ui_contract::contract::collection::events {

using columns::ColumnKey;

struct ColumnEvent {
  struct Sorted {
    columns::SortDirection direction = columns::SortDirection::Ascending;
    ColumnKey key{};
    friend bool operator==(const Sorted&, const Sorted&) = default;
  };
  struct Resized {
    float width = 0.0F;
    ColumnKey key{};
    friend bool operator==(const Resized&, const Resized&) = default;
  };
  struct Moved {
    std::size_t to = 0;
    ColumnKey key{};
    friend bool operator==(const Moved&, const Moved&) = default;
  };
  struct Shown {
    bool shown = false;
    ColumnKey key{};
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  struct Unsorted {
    friend bool operator==(Unsorted, Unsorted) = default;
  };
  struct Reset {
    friend bool operator==(Reset, Reset) = default;
  };
  std::variant<Sorted, Resized, Moved, Shown, Unsorted, Reset> kind{Reset{}};
  friend bool operator==(const ColumnEvent&, const ColumnEvent&) = default;
};

struct ColumnRequest {
  struct SetShown {
    ColumnKey key{};
    bool shown = false;
    friend bool operator==(const SetShown&, const SetShown&) = default;
  };
  struct Reset {
    friend bool operator==(Reset, Reset) = default;
  };
  struct Command {
    runtime::commands::header_commands::ColumnCommands command{};
    friend bool operator==(Command, Command) = default;
  };
  std::variant<SetShown, Reset, Command> kind{Reset{}};
  friend bool operator==(const ColumnRequest&, const ColumnRequest&) = default;
};


// Modifier keys when the event came from input; none otherwise.
using OptMods = std::optional<tovrin_keymap::chord::Mods>;

// An inline rename: the item and the text, as the rename's edit events carry it.
template <class K>
struct Rename {
  K key{};
  std::string text{};
  friend bool operator==(const Rename&, const Rename&) = default;
};

// A toggle cell that changed: its column, its row's item, the modifiers held and the new state.
template <class K>
struct ToggleEdit {
  ColumnKey column{};
  K key{};
  OptMods mods{};
  bool on = false;
  friend bool operator==(const ToggleEdit&, const ToggleEdit&) = default;
};

// Rows moved (or copied) under a parent, to a first display index.
template <class K>
struct ReorderMove {
  std::optional<K> parent{};
  std::vector<K> keys{};
  K grabbed{};
  std::size_t index = 0;
  bool copy = false;
  friend bool operator==(const ReorderMove&, const ReorderMove&) = default;
};

// What asked for an item menu: the pointer, the keyboard, or the row's own menu.
enum class MenuOrigin : std::uint8_t { Pointer = 0, Keyboard = 1, RowMenu = 2 };

// An item menu asked for, on a cell's column or the row.
template <class K>
struct MenuRequest {
  MenuOrigin origin = MenuOrigin::Pointer;
  std::optional<ColumnKey> column{};
  K key{};
  gui::Pos2 anchor{};
  friend bool operator==(const MenuRequest&, const MenuRequest&) = default;
};

// Where a drop lands: in an empty collection, between rows, or onto a row.
enum class DropPlace : std::uint8_t { Empty = 0, Between = 1, Onto = 2 };

template <class K>
struct DropAt {
  DropPlace place = DropPlace::Empty;
  std::optional<K> key{};
  std::size_t index = 0;
  runtime::drag::DropMark mark{};
  friend bool operator==(const DropAt&, const DropAt&) = default;
};

// A drop held for the application: a reorder inside the collection, or a kind drop.
template <class K>
struct PendingDrop {
  std::optional<ReorderMove<K>> reorder{};
  std::optional<DropAt<K>> at{};
  friend bool operator==(const PendingDrop&, const PendingDrop&) = default;
};

// One row shown in a run, filled by the row runner.
template <class K>
struct ShownRow {
  std::vector<std::pair<ColumnKey, gui::Rect>> cells{};
  std::vector<cx::item::ItemOpener> openers{};
  gui::Id id{};
  K key{};
  gui::Rect rect{};
  bool hovered = false;
};
// Made every pass and handed out: their room is recycled, so a steady pass takes no heap for them.
template <class K>
using ShownRows = std::vector<ShownRow<K>, gui::detail::Recycling<ShownRow<K>>>;

// One event of a collection run; `E` is the row component's own event type.
template <class K, class E>
struct CollectionEvent {
  struct Reorder {
    tovrin_behavior::value::EditEvent<ReorderMove<K>> edit;
  };
  struct SelectionChanged {
    // The selection after the change; the change itself is not kept (its cell form is not copyable).
    tovrin_behavior::selection::Selection<K> now{};
    OptMods mods{};
  };
  struct PickedAgain {
    K key{};
    OptMods mods{};
  };
  struct LeadMoved {
    K key{};
    bool by_pointer = false;
  };
  struct Activated {
    K key{};
  };
  struct DisabledActivated {
    K key{};
  };
  struct CurrentChanged {
    K key{};
  };
  struct EmptyDoublePressed {};
  struct EmptyMenuPressed {
    gui::Pos2 pos{};
  };
  struct KeyTriggered {
    K key{};
  };
  struct MenuRequested {
    MenuRequest<K> request{};
  };
  struct EdgePressed {
    std::pair<std::optional<K>, std::optional<K>> edge{};  // the rows above and below
    OptMods mods{};
  };
  struct ModifiedClick {
    K key{};
    OptMods mods{};
  };
  struct ItemPressed {
    K key{};
  };
  struct DeletePressed {
    std::vector<K> keys{};
  };
  struct OpenChanged {
    K key{};
    bool open = false;
    bool all = false;  // the second flag: the whole subtree
  };
  struct PointerAt {
    gui::Pos2 pos{};
    bool cancelled = false;  // else released
    std::optional<gui::Vec2> travel{};
    tovrin_behavior::press::PointerButton button = tovrin_behavior::press::PointerButton::Primary;
  };
  struct KindDropped {
    DropAt<K> at{};
    runtime::drag::Payload payload{};
    runtime::drag::DropOperation operation = runtime::drag::DropOperation::Move;
  };
  struct Zoomed {
    gui::Pos2 pos{};
    float factor = 1.0F;
  };
  struct RenameEdit {
    tovrin_behavior::value::EditEvent<Rename<K>> edit;
  };
  struct Toggle {
    tovrin_behavior::value::EditEvent<ToggleEdit<K>> edit;
  };
  struct Column {
    ColumnEvent event{};
  };
  struct Row {
    K key{};
    E event{};
  };
  std::variant<Reorder, SelectionChanged, PickedAgain, LeadMoved, Activated, DisabledActivated, CurrentChanged,
               EmptyDoublePressed, EmptyMenuPressed, KeyTriggered, MenuRequested, EdgePressed, ModifiedClick,
               ItemPressed, DeletePressed, OpenChanged, PointerAt, KindDropped, Zoomed, RenameEdit, Toggle, Column, Row>
      kind;

  template <class T>
  const T* as() const {
    return std::get_if<T>(&kind);
  }
};

// The output of one collection run, as its settle step leaves it.
template <class K, class E>
struct ItemsOut {
  std::optional<K> pressed_row{};
  std::optional<PendingDrop<K>> pending_drop{};
  std::optional<MenuRequest<K>> item_menu{};
  std::vector<CollectionEvent<K, E>> events{};
  ShownRows<K> shown{};
  bool middle_scrolling = false;
  std::uint8_t activated_clicks = 0;
};

// What showing a collection answers: the run's output, its toolkit response, the visible rows
// (first, end) and three props values of the run.
template <class K, class E>
struct CollectionResponse {
  ItemsOut<K, E> out{};
  gui::Response response;
  std::pair<std::size_t, std::size_t> visible{};
  bool renamable = false;
  bool key_role_set = false;
  props::Selection selection_mode = props::Selection::None;

  gui::Id id() const { return response.id(); }
  gui::Rect rect() const { return response.rect(); }
  const std::vector<CollectionEvent<K, E>>& events() const { return out.events; }
};

}  // namespace tovrin_ui_contract::contract::collection::events
