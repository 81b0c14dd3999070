#pragma once
// Hash tables that a per-pass record fills again every pass.

namespace tovrin_ui_contract::runtime::tables {

// Empties the table and keeps its slots: an absl table's `clear` frees a table past 127 slots,
// which the next pass would then grow again step by step.
template <class Table>
void empty(Table& t) {
  t.erase(t.begin(), t.end());
}

}  // namespace tovrin_ui_contract::runtime::tables
