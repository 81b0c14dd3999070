#pragma once
// What a component tells assistive technology about itself: its `Access` record (role override,
// name, value, relations, sub-nodes and flags), filled in its accessibility step and reported by
// `access::emit`. Also the facts other runtime modules report, such as a node's place in its set.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_behavior/columns.hpp>
#include <tovrin_behavior/part.hpp>

#include "tovrin_ui_contract/runtime/access/position.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access/node.hpp"

namespace tovrin_ui_contract::runtime::access {

using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;
using Role = toolkit::access::node::Role;
using PopupKind = toolkit::access::node::PopupKind;
using ValueFacts = toolkit::access::node::ValueFacts;
using Colour = toolkit::access::node::Colour;
using Sort = toolkit::access::node::Sort;
using Live = toolkit::access::node::Live;

// The component reports no node of its own (its descendants' nodes stand for it).
struct NoNode {
  friend bool operator==(NoNode, NoNode) = default;
};
// The component's facts fold into the first node reported inside it.
struct Folded {
  friend bool operator==(Folded, Folded) = default;
};
using RoleOverride = std::variant<Role, NoNode, Folded>;

// How a node is named.
struct Name {
  struct Auto {
    friend bool operator==(Auto, Auto) = default;
  };
  struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Joined {
    std::vector<std::string> parts;
    friend bool operator==(const Joined&, const Joined&) = default;
  };
  struct ByNode {
    gui::Id node;
    friend bool operator==(ByNode, ByNode) = default;
  };
  struct Hidden {
    friend bool operator==(Hidden, Hidden) = default;
  };
  std::variant<Auto, Text, Joined, ByNode, Hidden> kind{};
  friend bool operator==(const Name&, const Name&) = default;
};

// A text selection between two text-run parts, by character index.
struct PartSelection {
  PartRef anchor{};
  std::size_t anchor_character = 0;
  PartRef focus{};
  std::size_t focus_character = 0;
  friend bool operator==(const PartSelection&, const PartSelection&) = default;
};

using CustomActions = std::vector<std::pair<std::int32_t, env::label::Label>>;

// A text run reported as a sub-node.
struct RunFacts {
  std::string text{};
  std::vector<float> positions{};  // one per character
  std::vector<float> widths{};     // one per character
  gui::access::TextDirection direction = gui::access::TextDirection::LeftToRight;
  friend bool operator==(const RunFacts&, const RunFacts&) = default;
};

// State bits of reports.
namespace state {
inline constexpr std::uint32_t SELECTED = 1U << 0;
inline constexpr std::uint32_t CHECKED = 1U << 1;
inline constexpr std::uint32_t MIXED = 1U << 2;
inline constexpr std::uint32_t OPEN = 1U << 3;
inline constexpr std::uint32_t OPEN_TOO = 1U << 4;
inline constexpr std::uint32_t INVALID = 1U << 5;
inline constexpr std::uint32_t BUSY = 1U << 7;
inline constexpr std::uint32_t READ_ONLY = 1U << 8;
inline constexpr std::uint32_t FOCUSED = 1U << 9;
inline constexpr std::uint32_t CURRENT = 1U << 15;
}  // namespace state

// A node for a part of a component: a cell, toggle, tab, column header or text run.
struct SubNode {
  std::optional<std::size_t> row_index{}, row_count{}, column_index{}, column_count{};
  std::optional<std::size_t> level{};
  std::optional<tovrin_behavior::columns::ColumnKey> column_key{};  // a cell's column, placed by the row's keys
  PartRef part{};
  std::optional<ValueFacts> value{};
  std::optional<SetPosition> set_position{};
  std::optional<PartRef> parent_part{};
  Name name{};
  CustomActions custom_actions{};
  std::optional<std::string> description{}, value_text{}, shortcut{}, url{};
  std::optional<RunFacts> run{};
  std::optional<Colour> colour{};
  std::optional<gui::Rect> bounds{};
  std::optional<char32_t> access_key{};
  std::uint32_t states = 0;
  bool sortable = false;
  bool current = false;
  bool stepper = false;  // offers increment and decrement even without a value
  std::optional<bool> expanded{};
  Sort sort = Sort::None;
  std::optional<PopupKind> has_popup{};
  RoleOverride role = Role::Button;
};

struct Access {
  std::optional<std::size_t> level{};
  std::optional<std::size_t> row_index{}, row_count{}, column_index{}, column_count{};
  std::optional<ValueFacts> value{};
  std::optional<SetPosition> set_position{};
  std::optional<PartSelection> selection{};
  Name name{};
  std::vector<gui::Id> labelled_by{}, described_by{}, controls{}, flow_to{};
  CustomActions custom_actions{};
  std::vector<SubNode> sub_nodes{};
  std::optional<std::string> description{}, placeholder{}, value_text{}, url{}, shortcut{};
  std::optional<Colour> colour{};
  std::optional<char32_t> access_key{};
  bool scroll_vertical = false;
  bool scroll_horizontal = false;
  // Offers the click action without sensing the pointer's clicks: assistive technology's click
  // reaches the component as an activation, a pointer click on it does nothing.
  bool clickable = false;
  bool required = false;
  bool no_shortcut = false;  // not even the shortcut the run found
  bool busy = false;
  std::optional<bool> expanded{};
  Live live = Live::None;
  std::optional<PopupKind> has_popup{};
  std::optional<RoleOverride> role{};

  // A new sub-node for the part, for the component to fill in.
  SubNode& node(PartRef part, RoleOverride role);
  SubNode& node(PartKey key, RoleOverride role = Role::Button) { return node(PartRef{key, std::nullopt}, role); }
};

// The node id of a component's part.
gui::Id part_node(gui::Id owner, const PartRef& part);

}  // namespace tovrin_ui_contract::runtime::access
