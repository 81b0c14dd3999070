/*
 * Reads a region's ancestry through borrowed stack nodes: start at the ui's own entry and step to
 * parents until an entry tests false.
 */
#include "runtime/toolkit/regions.hpp"

#include <gui/ui.hpp>

namespace tovrin_ui_contract::runtime::toolkit::regions {

gui::Id Entry::id() const { return node_->id; }
bool Entry::has_kind() const { return node_->kind.has_value(); }
Entry Entry::parent() const { return Entry(node_->parent.get()); }

Entry own_entry(const gui::Ui& ui) { return Entry(&ui.stack()); }

bool disabled_outside_sizing(const gui::Ui& ui) { return ui.stack().disabled && !ui.stack().sizing_pass; }

}  // namespace tovrin_ui_contract::runtime::toolkit::regions
