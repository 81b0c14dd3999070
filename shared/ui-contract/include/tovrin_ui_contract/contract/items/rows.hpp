#pragma once
// Row-level records of a collection: the flags a row publishes for its cell parts, and the row
// measures and fitted widths kept in the viewport's lazy store across passes, so that long
// collections need not measure every row again.

#include <absl/functional/function_ref.h>
#include <gui/id.hpp>

#include <array>
#include <cstddef>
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

// A kept pair, and whether it was recorded in the current pass.
struct Kept {
  std::array<float, 2> value{};
  bool this_pass = false;
};
std::optional<Kept> recorded_in_pass(const gui::Context& ctx, gui::Id collection, gui::Id sub);
// The kept pairs of records 0..n of a collection, read at once: `sub(i)` names record i (none to
// skip it) and `got(i, pair)` takes each one kept.
void recorded_each(const gui::Context& ctx, gui::Id collection, std::size_t n,
                   absl::FunctionRef<std::optional<gui::Id>(std::size_t)> sub,
                   absl::FunctionRef<void(std::size_t, std::array<float, 2>)> got);

// The kept heights of items 0..n of a collection ("row_size" records): `word(i)` is the word of
// item i's key, none to skip the item, and `got(i, height)` takes each height kept (a height that
// is not a number was never measured). The record ids are kept per collection while each item
// keeps its key, so a pass that reads every item hashes no key again.
void recorded_heights(const gui::Context& ctx, gui::Id collection, std::size_t n,
                      absl::FunctionRef<std::optional<std::uint64_t>(std::size_t)> word,
                      absl::FunctionRef<void(std::size_t, float)> got);

// Keeps or forgets a row's fitted width; whether the kept record changed.
bool keep_fit(const gui::Context& ctx, gui::Id collection, std::uint64_t row_hash, bool has_fit, float width);

}  // namespace tovrin_ui_contract::contract::items::rows
