/*
 * Turns each header cell into one sub-report and emits it at once. A cell is focusable whenever
 * `enabled` is set, but clickable only if it can also be sorted. The owner serves as parent too,
 * so the cells sit side by side beneath it.
 */
#include "tovrin_ui_contract/runtime/access/items.hpp"

#include "tovrin_ui_contract/runtime/access/emit.hpp"

namespace tovrin_ui_contract::runtime::access::items {

void report_header(const gui::Context& ctx, gui::Id owner, bool enabled, std::span<const HeaderCell> cells) {
  for (const auto& cell : cells) {
    emit::SubReport r;
    r.sub.part = cell.part;
    r.sub.name.kind = Name::Text{cell.title};
    r.sub.role = Role::ColumnHeader;
    r.sub.sortable = cell.sortable;
    r.sub.sort = cell.sort;
    r.bounds = cell.rect;
    r.component = "Collection";
    r.text = cell.title;
    r.owner = owner;
    r.parent = owner;
    r.enabled = enabled;
    r.focusable = enabled;
    r.clickable = enabled && cell.sortable;
    r.focus = cell.focus;
    emit::report_sub(ctx, r);
  }
}

}  // namespace tovrin_ui_contract::runtime::access::items
