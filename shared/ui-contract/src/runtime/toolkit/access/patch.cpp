/*
 * Applies label and description changes to nodes after the fact. The visit picks the branch for
 * the patch's kind, and each branch edits one node through with_patched, so a patch whose node
 * cannot be had is dropped without notice.
 */
#include "tovrin_ui_contract/runtime/toolkit/access/patch.hpp"

#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/context_state.hpp>

#include "tovrin_ui_contract/runtime/toolkit/access/node.hpp"

namespace tovrin_ui_contract::runtime::toolkit::access::patch {

namespace {

// `f` runs inside the context's write, so it should touch only the node it is handed and not call
// back into the context.
template <class F>
void with_patched(const gui::Context& ctx, gui::Id id, F&& f) {
  ctx.write([&](gui::ContextState& s) {
    if (gui::access::Node* n = gui::access::node(s, id)) f(*n);
  });
}

}  // namespace

void write_label_patch(const gui::Context& ctx, const LabelPatch& patch) {
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, LabelText>) {
          with_patched(ctx, p.label_node, [&](gui::access::Node& n) {
            // Only a node without a role becomes a label; one that has a role keeps it and its
            // name. The role is set before write_name so that the text also becomes the value.
            if (n.role == gui::access::Role::Unknown) {
              n.role = gui::access::Role::Label;
              node::write_name(n, p.text);
            }
            if (p.all_disabled) n.disabled = true;
          });
        } else if constexpr (std::is_same_v<P, DescribedBy>) {
          // Describers add up over several patches, whereas the label patches replace the list
          // with a single id.
          with_patched(ctx, p.target, [&](gui::access::Node& n) { n.described_by.push_back(gui::access::node_id(p.describer)); });
        } else if constexpr (std::is_same_v<P, NameFromLabel>) {
          with_patched(ctx, p.target, [&](gui::access::Node& n) {
            n.label = p.text;
            // A default id means the label has no node to point to: the name is set and the old
            // relation stays.
            if (p.labelled_by != gui::Id{}) n.labelled_by.assign(1, gui::access::node_id(p.labelled_by));
          });
        } else if constexpr (std::is_same_v<P, LabelledBy>) {
          with_patched(ctx, p.target, [&](gui::access::Node& n) { n.labelled_by.assign(1, gui::access::node_id(p.label_node)); });
        } else {
          with_patched(ctx, p.target, [&](gui::access::Node& n) {
            // Joins with a full stop: "Optional" followed by "Max 20" becomes "Optional. Max 20".
            // An empty description is replaced, so no text starts with the separator.
            if (n.description && !n.description->empty()) {
              *n.description += ". ";
              *n.description += p.text;
            } else {
              n.description = p.text;
            }
          });
        }
      },
      patch);
}

}  // namespace tovrin_ui_contract::runtime::toolkit::access::patch
