/*
 * Keeps facts about item rows between frames: cell flags in the context's memory, and measured
 * pairs of floats in the lazy store. Writes to that store go through record_measure. The readers
 * are not passive: each stamps the collection, and the entries it finds, with the current frame.
 * keep_fit combines a read and a write to tell its caller whether a row's stored fit changed.
 */
#include "tovrin_ui_contract/contract/items/rows.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "tovrin_ui_contract/contract/items.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/lasting_facts.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::contract::items::rows {

namespace {

// Shared read-only, so part declarations read it without copying.
struct CellFlagList {
  CellFlags entries{};
};
using SharedCellFlags = std::shared_ptr<const CellFlagList>;

}  // namespace

// Replaces the row's whole list. The list is stored under the row's own id, so cell_flags must be
// asked with that same id.
void put_cell_flags(const gui::Context& ctx, gui::Id row, CellFlags flags) {
  runtime::toolkit::memory::put<SharedCellFlags>(ctx, row,
                                                 std::make_shared<const CellFlagList>(CellFlagList{std::move(flags)}));
}

std::uint32_t cell_flags(const gui::Context& ctx, gui::Id row, std::uint64_t cell) {
  const auto list = runtime::toolkit::memory::peek_clone<SharedCellFlags>(ctx, row);
  if (!list || !*list) return 0;
  const auto& entries = (*list)->entries;
  // The first entry wins if a cell is listed twice. A cell that is not listed gives 0, just like a
  // listed cell whose flags are 0.
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == cell; });
  return it != entries.end() ? it->second : 0;
}

gui::Id sub_id(gui::Id collection, std::string_view kind, std::uint64_t hash) { return collection.with(kind).with(hash); }

gui::Id fit_marker(gui::Id collection) { return collection.with("row_fit_marker"); }

void record_measure(const gui::Context& ctx, gui::Id collection, gui::Id sub, float a, float b) {
  // A pending discard is settled before the new measure goes in, and the journal is told when one
  // took place.
  if (runtime::layout_memory::discard_pending(ctx, runtime::frame::facts(ctx).viewport, runtime::frame::facts(ctx).frame)) {
    tovrin_ui_contract::runtime::journal::note_discard(ctx);
  }
  runtime::lazy::record_row(ctx, collection, sub, {a, b});
}

std::optional<std::array<float, 2>> recorded(const gui::Context& ctx, gui::Id collection, gui::Id sub) {
  const std::uint64_t frame = runtime::frame::facts(ctx).frame;
  return runtime::lazy::with(ctx, [&](runtime::lazy::Store& s) noexcept -> std::optional<std::array<float, 2>> {
    // The collection is stamped even when the sub id has no measure, so asking alone marks it as
    // used in this frame.
    s.owners[collection] = frame;
    const auto it = s.entries.find(sub);
    if (it == s.entries.end() || !it->second.measure) return std::nullopt;
    it->second.touched_frame = frame;
    return it->second.measure->measured;
  });
}

std::optional<Kept> recorded_in_pass(const gui::Context& ctx, gui::Id collection, gui::Id sub) {
  const auto facts = runtime::frame::facts(ctx);
  return runtime::lazy::with(ctx, [&](runtime::lazy::Store& s) noexcept -> std::optional<Kept> {
    s.owners[collection] = facts.frame;
    const auto it = s.entries.find(sub);
    if (it == s.entries.end() || !it->second.measure) return std::nullopt;
    it->second.touched_frame = facts.frame;
    // The second value tells whether the measure was taken in the current pass or is left over
    // from an earlier one.
    return Kept{it->second.measure->measured, it->second.measured_pass == facts.pass};
  });
}

void recorded_each(const gui::Context& ctx, gui::Id collection, std::size_t n,
                   absl::FunctionRef<std::optional<gui::Id>(std::size_t)> sub,
                   absl::FunctionRef<void(std::size_t, std::array<float, 2>)> got) {
  const std::uint64_t frame = runtime::frame::facts(ctx).frame;
  // Both callbacks run inside this noexcept lambda while the store is held, so an exception from
  // either would end the program.
  runtime::lazy::with(ctx, [&](runtime::lazy::Store& s) noexcept {
    s.owners[collection] = frame;
    // With an empty store neither callback is called, but the collection has its stamp by then.
    if (s.entries.empty()) return;
    for (std::size_t i = 0; i < n; ++i) {
      const auto id = sub(i);
      if (!id) continue;
      const auto it = s.entries.find(*id);
      if (it == s.entries.end() || !it->second.measure) continue;
      it->second.touched_frame = frame;
      got(i, it->second.measure->measured);
    }
  });
}

void recorded_heights(const gui::Context& ctx, gui::Id collection, std::size_t n,
                      absl::FunctionRef<std::optional<std::uint64_t>(std::size_t)> word,
                      absl::FunctionRef<void(std::size_t, float)> got) {
  const std::uint64_t frame = runtime::frame::facts(ctx).frame;
  runtime::lazy::with(ctx, [&](runtime::lazy::Store& s) noexcept {
    s.owners[collection] = frame;
    if (s.entries.empty()) return;
    runtime::lazy::RowIds& kept = s.row_ids[collection];
    // Words and ids are resized together, so index i is valid in both; a new row count drops all
    // the kept ids.
    if (kept.ids.size() != n) {
      kept.words.assign(n, 0);
      kept.ids.assign(n, gui::Id{});
    }
    const gui::Id base = collection.with(std::string_view("row_size"));
    for (std::size_t i = 0; i < n; ++i) {
      const std::optional<std::uint64_t> w = word(i);
      if (!w) continue;
      // An id is derived again only when the row's word changes. Words start at 0, which can also
      // be a real word, so the empty id is what shows that a slot was not filled yet.
      if (kept.ids[i] == gui::Id{} || kept.words[i] != *w) {
        kept.words[i] = *w;
        kept.ids[i] = base.with(key_hash(*w));
      }
      const auto it = s.entries.find(kept.ids[i]);
      if (it == s.entries.end() || !it->second.measure) continue;
      it->second.touched_frame = frame;
      const float h = it->second.measure->measured[1];
      // A NaN height is not reported, though its entry was already stamped as touched.
      if (!std::isnan(h)) got(i, h);
    }
  });
}

// Returns true only when something was written. Starting with nothing stored, a fit of 120 stores
// {120, 0} and gives true, and the same call again gives false. Letting the fit go stores {0, 0}
// and gives true once, then false.
bool keep_fit(const gui::Context& ctx, gui::Id collection, std::uint64_t row_hash, bool has_fit, float width) {
  const gui::Id sub = sub_id(collection, "row_fit", row_hash);
  const auto stored = recorded(ctx, collection, sub);
  if (stored && !has_fit) {
    // A fit let go before stays let go: nothing changes.
    if (!((*stored)[0] > 0.0F)) return false;
    record_measure(ctx, collection, sub, 0.0F, 0.0F);
    return true;
  }
  if (!has_fit) return false;
  if (stored && (*stored)[0] == width) return false;
  record_measure(ctx, collection, sub, width, 0.0F);
  // The marker is written whenever a fit is set or changed, and stays when a fit is let go.
  record_measure(ctx, collection, fit_marker(collection), 1.0F, 1.0F);
  return true;
}

}  // namespace tovrin_ui_contract::contract::items::rows
