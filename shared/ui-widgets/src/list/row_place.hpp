#pragma once
// Where everything of a list row sits: a pure function of the row, its style, the trailing widths,
// the row rectangle and the direction, recomputed by every step that needs it and never kept.

#include <gui/geometry.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <absl/container/inlined_vector.h>
#include <absl/functional/function_ref.h>

#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/primitives/content/doc_text.hpp"
#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/list/row.hpp"

namespace tovrin_ui_widgets::list::row::placement {

using namespace tovrin_ui_contract::widget;

using Words = tovrin_i18n::words::Words;
using Columns = std::span<const std::pair<ColumnKey, gui::Rect>>;
// Lays a run out without a width limit and answers its width.
using TextWidth = absl::FunctionRef<float(const TextRun&)>;

struct TrailingWidth {
  float natural = 0.0F;
  float least = 0.0F;
  bool optional = false;
};
struct LeadWidth {
  bool has_text = false;
  float sample = 0.0F;
};
using TrailingWidths = absl::InlinedVector<TrailingWidth, 4>;

struct Widths {
  TrailingWidths trailing{};
  LeadWidth lead{};
};

struct CellSlot {
  std::size_t cell = 0;
  std::size_t column = 0;
  gui::Rect rect{};
};
struct ThumbSlot {
  gui::Rect rect{};
  std::optional<gui::Rect> badge{};
};
struct TrailingSlot {
  bool shown = false;
  gui::Rect rect{};
};

struct Placed {
  absl::InlinedVector<std::pair<std::size_t, gui::Rect>, 4> toggle_slots{};
  absl::InlinedVector<CellSlot, 6> text_cell_slots{};
  absl::InlinedVector<CellSlot, 4> status_cell_slots{};
  absl::InlinedVector<float, 4> column_lines{};
  absl::InlinedVector<ThumbSlot, 2> thumb_slots{};
  absl::InlinedVector<TrailingSlot, 4> trailing_slots{};
  gui::Rect label_area{};
  gui::Rect label_slot{};
  std::optional<gui::Rect> disclosure_slot{};
  std::optional<gui::Rect> clip_slot{};
  std::optional<gui::Rect> check_slot{};
  std::optional<gui::Rect> lead_slot{};
  std::optional<gui::Rect> thumb_slot{};
  float least_width = 0.0F;
  float natural_width = 0.0F;
};

// The first column no cell of the row claims (nor a spill column), by its index in `columns`.
std::optional<std::size_t> label_column(const RowModel& row, Columns columns);
// (label column, first spanned, last spanned).
std::optional<std::array<std::size_t, 3>> label_span(const RowModel& row, Columns columns);
// The index of the first column with the key.
std::optional<std::size_t> column_index(Columns columns, const ColumnKey& key);

Widths widths(const RowModel& row, const Words& words, TextWidth text_width, float default_width);

// Applies the top gap, then places in the row's own columns.
Placed place(const RowModel& row, const ListRowStyle& s, const Widths& w, gui::Rect rect, bool rtl);
Placed place_in(const RowModel& row, Columns columns, const ListRowStyle& s, const Widths& w, gui::Rect rect, bool rtl);

// The lead slot's width without its gap: thumbnails, the lead text's sample, or a lead icon.
float lead_slot_width(const RowModel& row, const ListRowStyle& s, const LeadWidth& lead);
// The indentation of the row's own depth.
float indentation(const RowModel& row, const ListRowStyle& s);

struct StatusSlots {
  std::optional<gui::Rect> icon{};
  gui::Rect text{};
  std::optional<gui::Rect> action{};
};
struct StatusMeasurer {
  TextWidth text_width;
  absl::FunctionRef<float(std::size_t)> action_width;  // by status cell index
};
StatusSlots status_slots(std::span<const StatusCell> cells, std::size_t index, gui::Rect cell, const ListRowStyle& s,
                         bool rtl, TextRole role, const Words& words, const StatusMeasurer& measurer);

// Copies the collection's facts of this row (same owner) into it.
void adopt_facts(RowModel& row, const RowFacts* facts, gui::Id owner);

// Text runs.
TextRun lead_run(std::string text, TextRole role);
TextRun label_run(const RowModel& row, std::string_view text);
// A document row's label in the row's document font, size and variant, for its measure and paint.
tovrin_ui_contract::primitives::content::DocRun document_run(const RowModel& row, std::string text);
TextRun cell_run(const RowModel& row, const ListRowStyle& s, std::size_t cell, const Words& words);
TextRun lines_run(const RowLines& lines, const Words& words);
std::string lines_text(const RowLines& lines, const Words& words);

// The mirror of a rectangle about [left, right].
inline gui::Rect mirrored(gui::Rect r, float left, float right) {
  return gui::Rect{{left + right - r.max.x, r.min.y}, {left + right - r.min.x, r.max.y}};
}

}  // namespace tovrin_ui_widgets::list::row::placement
