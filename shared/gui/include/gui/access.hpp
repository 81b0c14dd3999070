#pragma once
// The accessibility values the toolkit exchanges with the platform: action requests that assistive
// technology sends in, and the tree update each pass sends out. The bridge that speaks to the
// platform's accessibility service sits on top of these.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "gui/geometry.hpp"

namespace gui::access {

struct NodeId {
  std::uint64_t value = 0;
  friend constexpr bool operator==(NodeId, NodeId) = default;
  friend constexpr auto operator<=>(NodeId, NodeId) = default;
};

enum class Action : std::uint8_t {
  Click, Focus, Blur, Collapse, Expand, CustomAction, Decrement, Increment, HideTooltip, ShowTooltip,
  ReplaceSelectedText, ScrollBackward, ScrollDown, ScrollForward, ScrollLeft, ScrollRight, ScrollUp,
  ScrollIntoView, ScrollToPoint, SetScrollOffset, SetTextSelection, SetSequentialFocusNavigationStartingPoint,
  SetValue, ShowContextMenu,
};

enum class ScrollUnit : std::uint8_t { Item, Page };
enum class ScrollHint : std::uint8_t { TopLeft, BottomRight, TopEdge, BottomEdge, LeftEdge, RightEdge };

struct TextPosition {
  NodeId node{};
  std::size_t character_index = 0;
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};
struct TextSelection {
  TextPosition anchor{};
  TextPosition focus{};
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

using ActionData = std::variant<std::int32_t /*custom action*/, std::string /*value*/, double /*numeric value*/,
                                ScrollUnit, ScrollHint, Pos2 /*scroll to point*/, Vec2 /*scroll offset*/,
                                TextSelection>;

struct ActionRequest {
  Action action = Action::Click;
  NodeId target{};
  std::optional<ActionData> data{};
  friend bool operator==(const ActionRequest&, const ActionRequest&) = default;
};

enum class Role : std::uint8_t { Unknown, Window, Group, Button, CheckBox, Label, TextInput, Link, List, ListItem,
                                 Menu, MenuItem, Slider, ScrollView, Image, Tab, TabList, Dialog, Status };

struct Node {
  Role role = Role::Unknown;
  std::optional<std::string> label{};
  std::optional<std::string> value{};
  std::optional<Rect> bounds{};
  std::vector<NodeId> children{};
  std::vector<Action> actions{};
  bool hidden = false;
  friend bool operator==(const Node&, const Node&) = default;
};

struct Tree {
  NodeId root{};
  friend bool operator==(const Tree&, const Tree&) = default;
};

// The nodes that changed this pass, the tree description when it changed, and the focused node.
struct TreeUpdate {
  std::vector<std::pair<NodeId, Node>> nodes{};
  std::optional<Tree> tree{};
  NodeId focus{};
  friend bool operator==(const TreeUpdate&, const TreeUpdate&) = default;
};

}  // namespace gui::access
