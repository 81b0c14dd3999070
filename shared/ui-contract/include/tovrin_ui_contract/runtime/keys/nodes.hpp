#pragma once
// Key nodes: assistive technology addresses nodes, not widgets, so every component and part that
// reports an accessibility node registers who receives what is aimed at it. Collections redirect
// their items' nodes to themselves. Registrations of one pass are routed in the next.

#include <gui/id.hpp>

#include <cstdint>
#include <optional>

#include <tovrin_behavior/part.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::keys {

namespace nodes {

using tovrin_behavior::part::PartRef;

// Registers the node, replacing an earlier entry whole (its redirect and expanded state too).
void register_node(const gui::Context& ctx, std::uint64_t node, gui::Id owner, std::optional<PartRef> part, bool scrolls);
// Only for a node registered earlier in this pass.
void register_expanded(const gui::Context& ctx, std::uint64_t node, std::optional<bool> expanded);
// Only for a node registered earlier in this pass; keeps its scrolling and expanded state.
void redirect_node(const gui::Context& ctx, std::uint64_t node, gui::Id owner, PartRef part);

}  // namespace nodes

// A component that deletes items with Delete while the pointer hovers it.
void register_hover_delete(const gui::Context& ctx, gui::Id id);

}  // namespace tovrin_ui_contract::runtime::keys
