#pragma once
// Reports of accessibility nodes: a component's own node, its sub-nodes (cells, toggles, tabs,
// headers, text runs) and overlay layers. A report resolves the name and description, derives the
// checked, selected and expanded states and the actions, writes the node, checks the role rules
// and registers the node with the enclosing scope, the key routing and the inspection log.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/inspect.hpp"

namespace tovrin_ui_contract::runtime::access::emit {

using toolkit::access::node::NodeAction;
using toolkit::access::node::NodeSpec;

// A popup the component shows.
struct PopupShown {
  gui::Id layer{};
  PopupKind kind = PopupKind::Menu;
  bool open = false;
};

struct ReportRequest {
  gui::Rect bounds = gui::Rect::nothing();
  std::optional<std::string> tooltip{};
  std::optional<std::string> fallback_name{};
  std::array<std::optional<std::string>, 3> descriptions{};
  std::optional<std::string> shortcut{};
  std::string_view component{};  // the component's kind, subject of findings
  std::string text{};            // visible text; may be empty
  std::vector<PopupShown> popups{};
  gui::Id node{};
  Access access{};
  std::uint32_t states = 0;
  Role role = Role::Unknown;
  std::optional<bool> on_value{};
  bool scroll_vertical = false;
  bool scroll_horizontal = false;
  bool drop_name = false;
  bool detached = false;
  bool enabled = true;
  bool read_only = false;
  bool focusable = false;
  bool clickable = false;
  bool context_menu = false;
  bool keeps_own_name = false;
  bool part_popup = false;
  bool left_to_right = false;
};

struct Named {
  std::vector<gui::Id> labelled_by{};  // at most one
  std::optional<std::string> name{};
  bool hidden = false;
  friend bool operator==(const Named&, const Named&) = default;
};

// What a sub-node inherits from its owner.
struct OwnerFacts {
  std::optional<std::string> value_text{};
  std::string text{};
  std::optional<ValueFacts> value{};
  std::uint32_t states = 0;
  std::optional<Colour> colour{};
  std::optional<bool> expanded{};
};

struct SubReport {
  gui::Rect bounds = gui::Rect::nothing();
  std::string_view component{};
  std::string text{};
  gui::Id owner{};
  SubNode sub{};
  gui::Id parent{};
  std::optional<OwnerFacts> owner_facts{};
  bool enabled = true;
  bool focusable = false;
  bool clickable = false;
  bool focus = false;
};

void report(const gui::Context& ctx, const ReportRequest& request);
void report_sub(const gui::Context& ctx, const SubReport& request);
// The layer's node: a generic container with the rectangle; the same id in every pass.
gui::Id report_layer(const gui::Context& ctx, gui::Id layer, gui::Rect rect, bool hidden);
void report_modal(const gui::Context& ctx, gui::Id node);
// The node id of a layer, as `report_layer` writes it and a popup's owner names it in `controls`.
gui::Id layer_node(gui::Id layer);

Named named(const Name& name, std::string_view text, std::optional<std::string_view> first = std::nullopt,
            std::optional<std::string_view> second = std::nullopt);
void declare_actions(NodeSpec& spec, bool focus, bool click, bool context_menu, const std::optional<ValueFacts>& value);
void custom_actions(NodeSpec& spec, const CustomActions& actions);
// Role rule violations become findings at once; with `hold_back`, the missing name is returned.
std::optional<inspect::Finding> report_violations(const gui::Context& ctx, std::string_view component,
                                                  const NodeSpec& spec, bool named, bool hold_back);
inspect::Facts facts_of(const NodeSpec& spec);

}  // namespace tovrin_ui_contract::runtime::access::emit
