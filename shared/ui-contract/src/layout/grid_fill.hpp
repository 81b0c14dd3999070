#pragma once
// A grid's filling rows: a child that fills the height of its cell marks its row while the grid is
// measured, and the shown grid gives those rows the height its area has to spare.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <gui/id.hpp>

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::layout::body {

inline gui::Id grid_fill_key(gui::Id grid, std::size_t row) {
  return grid.with(std::string_view("tovrin.body.grid_fill")).with(std::uint64_t{row});
}

// Marks the row of the grid cell the ui's next child takes; false outside a grid.
bool note_filling_cell(const gui::Ui& ui);

}  // namespace tovrin_ui_contract::layout::body
