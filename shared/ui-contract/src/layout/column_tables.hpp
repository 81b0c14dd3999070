#pragma once
// The width tables column groups fill: tables a caller is done with come back emptied, and the next
// group or caller takes one of them, so the tables of a steady sweep have their room already.

#include <gui/context.hpp>

#include "tovrin_ui_contract/layout/column_group.hpp"

namespace tovrin_ui_contract::layout::column_group {

// An emptied table from those handed back, else a new one.
Widths spare_table(const gui::Context& ctx);
// Hands a table back, emptied, for the next group to fill.
void give_back(const gui::Context& ctx, Widths&& widths);

}  // namespace tovrin_ui_contract::layout::column_group
