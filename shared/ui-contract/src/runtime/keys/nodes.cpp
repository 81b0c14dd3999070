/*
 * Collects, while components run, which accessibility nodes and hover-delete ids they own. The
 * next routing pass takes both lists out of the stage to find the receiver of a request or a
 * Delete key, so components register again in every pass.
 */
#include "tovrin_ui_contract/runtime/keys/nodes.hpp"

#include <algorithm>
#include <utility>

#include "tovrin_ui_contract/runtime/keys/stage.hpp"

namespace tovrin_ui_contract::runtime::keys {

namespace nodes {

void register_node(const gui::Context& ctx, std::uint64_t node, gui::Id owner, std::optional<PartRef> part, bool scrolls) {
  // Registering again replaces the whole record and clears its expanded state, so
  // register_expanded has to follow this call; for an unknown node it does nothing.
  with_stage(ctx, [&](Stage& s) noexcept { s.nodes[node] = Node{owner, std::move(part), scrolls, std::nullopt}; });
}

void register_expanded(const gui::Context& ctx, std::uint64_t node, std::optional<bool> expanded) {
  with_stage(ctx, [&](Stage& s) noexcept {
    const auto it = s.nodes.find(node);
    if (it != s.nodes.end()) it->second.expanded = expanded;
  });
}

void redirect_node(const gui::Context& ctx, std::uint64_t node, gui::Id owner, PartRef part) {
  with_stage(ctx, [&](Stage& s) noexcept {
    const auto it = s.nodes.find(node);
    if (it == s.nodes.end()) return;
    it->second.owner = owner;
    it->second.part = std::move(part);
  });
}

}  // namespace nodes

void register_hover_delete(const gui::Context& ctx, gui::Id id) {
  with_stage(ctx, [&](Stage& s) noexcept {
    if (std::find(s.hover_delete.begin(), s.hover_delete.end(), id) == s.hover_delete.end()) s.hover_delete.push_back(id);
  });
}

}  // namespace tovrin_ui_contract::runtime::keys
