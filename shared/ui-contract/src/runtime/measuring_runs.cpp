/*
 * Tracks the nesting of measuring runs through a scoped object, and gathers the widest width
 * reported per column while a frame of cell widths is open.
 */
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"

#include <tovrin_behavior/columns.hpp>

#include <cmath>

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::measure {

// Remembers the depth it found and raises it by one.
Open::Open(const gui::Context& ctx)
    : ctx_(ctx), saved_(pass_state::with<Measuring>(ctx, [](Measuring& m) noexcept {
        const std::uint32_t found = m.depth;
        m.depth = found + 1;
        return found;
      })) {}

// Puts back the remembered depth, so Opens must end in reverse order.
Open::~Open() {
  pass_state::with<Measuring>(ctx_, [saved = saved_](Measuring& m) noexcept { m.depth = saved; });
}

void report_cell_width(const gui::Context& ctx, const tovrin_behavior::columns::ColumnKey& key, float width) {
  toolkit::memory::Service<CellWidths>::run(ctx, [&](CellWidths& cells) noexcept {
    if (cells.frames.empty()) return;
    auto& row = cells.frames.back();
    for (auto& [column, stored] : row) {
      if (column != key) continue;
      // NaN never replaces a stored width, though a first one is stored.
      if (std::isnan(width)) return;
      if (std::isnan(stored) || width > stored) stored = width;
      return;
    }
    row.emplace_back(key, width);
  });
}

}  // namespace tovrin_ui_contract::runtime::measure
