#pragma once
// Row-level records of a collection: the flags a row publishes for its cell parts, and the row
// measures and fitted widths kept in the viewport's lazy store across passes, so that long
// collections need not measure every row again.

#include <gui/id.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::contract::items::rows {

// (cell value, the flags word its part declaration carries)
using CellFlags = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// Publishes a row's cell flags, replacing the earlier list.
void put_cell_flags(const gui::Context& ctx, gui::Id row, CellFlags flags);
// 0 when the row published none for the value.
std::uint32_t cell_flags(const gui::Context& ctx, gui::Id row, std::uint64_t cell);

// The record id of a collection's ("row_size" | "row_fit" | "column_content", hash).
gui::Id sub_id(gui::Id collection, std::string_view kind, std::uint64_t hash);
// The collection's marker that some row has a remembered fit.
gui::Id fit_marker(gui::Id collection);

// Keeps (a, b) under the record; a discarded pass puts back what was there before.
void record_measure(const gui::Context& ctx, gui::Id collection, gui::Id sub, float a, float b);
// The kept (a, b) of a record, none when nothing was recorded.
std::optional<std::array<float, 2>> recorded(const gui::Context& ctx, gui::Id collection, gui::Id sub);

// Keeps or forgets a row's fitted width; whether the kept record changed.
bool keep_fit(const gui::Context& ctx, gui::Id collection, std::uint64_t row_hash, bool has_fit, float width);

}  // namespace tovrin_ui_contract::contract::items::rows
