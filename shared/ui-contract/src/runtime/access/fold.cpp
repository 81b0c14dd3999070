/*
 * Keeps, in the context's toolkit memory, which owner node a folded node belongs to, under a key
 * derived from the folded node's id.
 */
#include "runtime/access/fold.hpp"

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::access::fold {

namespace {
gui::Id fold_owner_key(gui::Id node) { return node.with("tovrin_ui.access.fold_owner"); }
}  // namespace

void request(const gui::Context& ctx, gui::Id folded, gui::Id owner) {
  toolkit::memory::put<Owner>(ctx, fold_owner_key(folded), Owner{owner});
}

gui::Id owner_of(const gui::Context& ctx, gui::Id node) {
  auto found = toolkit::memory::peek_clone<Owner>(ctx, fold_owner_key(node));
  // With no stored owner the result is a default Id.
  return found ? found->node : gui::Id{};
}

}  // namespace tovrin_ui_contract::runtime::access::fold
