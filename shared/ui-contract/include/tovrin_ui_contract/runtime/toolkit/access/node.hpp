#pragma once
// The contents of one node of the toolkit's accessibility tree, as the runtime's reports give them,
// and the writer that puts them into the tree.

#include <gui/access.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::access::node {

using Role = gui::access::Role;
using PopupKind = gui::access::HasPopup;
using Action = gui::access::Action;

// The runtime's own numbering of node actions; the tree's numbering differs (see `tree_action`).
enum class NodeAction : std::uint8_t {
  Focus, Click, ContextMenu, Increment, Decrement, SetValue, Expand, Collapse,
  ScrollUp, ScrollDown, ScrollLeft, ScrollRight, SetScrollOffset,
};
inline constexpr std::size_t NODE_ACTION_COUNT = static_cast<std::size_t>(NodeAction::SetScrollOffset) + 1;
gui::access::Action tree_action(NodeAction action);
// Expand for a collapsed node, collapse for an expanded one.
inline NodeAction expand_action(bool expanded) { return expanded ? NodeAction::Collapse : NodeAction::Expand; }

struct Colour {
  float red = 0.0F, green = 0.0F, blue = 0.0F, alpha = 1.0F;
  friend bool operator==(const Colour&, const Colour&) = default;
};
// 0xRRGGBBAA, each channel clamped to 0..1 and rounded half away from zero.
std::uint32_t pack_colour(const Colour& colour);

struct ValueFacts {
  std::optional<double> value{};
  std::optional<double> step{};
  std::optional<std::string> text{};
  double min = 0.0;
  double max = 0.0;
  bool wraps = false;  // stepping past one end continues at the other
  friend bool operator==(const ValueFacts&, const ValueFacts&) = default;
};

enum class Sort : std::uint8_t { None, Ascending, Descending };
enum class Live : std::uint8_t { None, Polite, Assertive };
enum class Checked : std::uint8_t { None, False, True, Mixed };

struct SpecPosition {
  std::size_t position = 0;
  std::optional<std::size_t> size{};
  friend bool operator==(const SpecPosition&, const SpecPosition&) = default;
};

struct CustomAction {
  std::int32_t id = 0;
  std::string description{};
  friend bool operator==(const CustomAction&, const CustomAction&) = default;
};

struct NodeSpec {
  std::optional<std::size_t> level{}, row_index{}, row_count{}, column_index{}, column_count{};
  std::optional<ValueFacts> value{};
  std::optional<SpecPosition> set_position{};
  std::vector<gui::Id> labelled_by{}, described_by{}, controls{}, flow_to{};
  std::vector<NodeAction> actions{};
  std::vector<CustomAction> custom_actions{};
  std::optional<std::string> name{}, description{}, placeholder{}, value_text{}, url{}, shortcut{};
  std::optional<gui::Rect> bounds{};
  std::optional<Colour> colour{};
  std::optional<char32_t> access_key{};
  bool hidden = false, current = false, sortable = false, invalid = false, busy = false, disabled = false,
       read_only = false, required = false, left_to_right = false;
  std::optional<bool> expanded{};
  Sort sort = Sort::None;
  Live live = Live::None;
  std::optional<bool> selected{};
  Checked checked = Checked::None;
  std::optional<PopupKind> has_popup{};
  Role role = Role::Unknown;

  // Empties every field, keeping list storage.
  void clear();
  friend bool operator==(const NodeSpec&, const NodeSpec&) = default;
};

// Writes every field of the node record into the node of `id`; without a tree only the written mark.
void write_node(const gui::Context& ctx, gui::Id id, const NodeSpec& spec);
// The node's label; a label node's value too.
void write_name(gui::access::Node& node, std::string_view text);
// Hides the node of `id` in this pass's tree and takes its actions away; nothing without a tree or node.
void hide_node(const gui::Context& ctx, gui::Id id);

}  // namespace tovrin_ui_contract::runtime::toolkit::access::node
