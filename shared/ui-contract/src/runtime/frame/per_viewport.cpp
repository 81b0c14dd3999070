/*
 * Holds the non-template ends of the per-viewport store: two fatal log calls for visits that must
 * not happen, and a forward to register_prune, which keeps one prune function per type.
 */
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/frame/services.hpp"

namespace tovrin_ui_contract::runtime::frame::detail {

void fatal_viewport_visited() {
  tovrin_log::fatal("tovrin_ui_contract::runtime::frame", "the viewport record was visited");
}

void fatal_stamped_visited() {
  tovrin_log::fatal("tovrin_ui_contract::runtime::frame", "the stamped viewport record was visited");
}

void register_store_prune(const gui::Context& ctx, type_id::TypeId type, PruneFn prune) {
  register_prune(ctx, type, prune);
}

}  // namespace tovrin_ui_contract::runtime::frame::detail
