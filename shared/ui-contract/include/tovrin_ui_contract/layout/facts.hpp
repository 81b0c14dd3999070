#pragma once
// The facts a running body writes into its children's environment scope, read and written by name.
// They live in the scope record's general slots; this header is the one place that says which.

#include <algorithm>
#include <array>
#include <cstddef>
#include <bit>
#include <cstdint>
#include <optional>

#include <gui/id.hpp>
#include <tovrin_behavior/flow.hpp>

#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"

namespace tovrin_ui_contract::layout::facts {

using runtime::env::Scoped;
using runtime::env::values::RowLine;
using tovrin_behavior::flow::Axis;

// A scrolled parent's view.
struct View {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;  // the visible rectangle
  float origin_x = 0, origin_y = 0;                  // the content's origin
  float end_x = 0;                                   // the content's end along x
  bool right_to_left = false;
  tovrin_behavior::flow::PerAxis<bool> filled{};
};

// RowLine's fields by meaning.
inline std::optional<float> line_of(const RowLine& r) { return r.first; }
inline std::optional<float> height_of(const RowLine& r) { return r.second; }
inline gui::Id row_of(const RowLine& r) { return gui::Id::from_hash(r.mark); }
inline bool active(const RowLine& r) { return r.active; }
inline RowLine make_row_line(std::optional<float> line, std::optional<float> height, gui::Id row, bool settled,
                             bool active_row) {
  return RowLine{line, height, row.value(), settled, active_row};
}

inline gui::Id flow_body(const Scoped& s) { return gui::Id::from_hash(s.item.grid_mark); }
inline void set_flow_body(Scoped& s, gui::Id id) { s.item.grid_mark = id.value(); }
inline gui::Id flow_row(const Scoped& s) { return gui::Id::from_hash(s.item.layout_mark); }
inline void set_flow_row(Scoped& s, gui::Id id) { s.item.layout_mark = id.value(); }
inline gui::Id first_line_key(const Scoped& s) { return gui::Id::from_hash(s.item.content_mark); }
inline void set_first_line_key(Scoped& s, gui::Id id) { s.item.content_mark = id.value(); }
inline gui::Id bracket_row(const Scoped& s) { return gui::Id::from_hash(s.room.room_mark); }
inline void set_bracket_row(Scoped& s, gui::Id id) { s.room.room_mark = id.value(); }
inline bool cell_top(const Scoped& s) { return s.item.cell_top; }
inline void set_cell_top(Scoped& s, bool top) { s.item.cell_top = top; }

inline const std::optional<RowLine>& row_line(const Scoped& s) { return s.item.row_line; }
inline void set_row_line(Scoped& s, std::optional<RowLine> r) { s.item.row_line = r; }
// The per-axis pair whose vertical entry says the child sits in a row line.
inline bool axis_flag(const Scoped& s, Axis a) { return s.item.item_bytes[static_cast<std::size_t>(a)] != 0; }
inline void set_axis_flag(Scoped& s, Axis a, bool v) { s.item.item_bytes[static_cast<std::size_t>(a)] = v ? 1 : 0; }
inline bool scrolls(const Scoped& s, Axis a) { return s.layer.spread_bytes[static_cast<std::size_t>(a)] != 0; }
inline void set_scrolls(Scoped& s, Axis a, bool v) { s.layer.spread_bytes[static_cast<std::size_t>(a)] = v ? 1 : 0; }

// The parent's main fill: its axis and layout-memory key, and the share a sharing run assigned.
inline std::optional<Axis> fill_axis(const Scoped& s) {
  if (!s.item.share) return std::nullopt;
  return s.item.share->second == 0 ? Axis::Horizontal : Axis::Vertical;
}
inline gui::Id fill_key(const Scoped& s) { return gui::Id::from_hash(s.item.share ? s.item.share->first : 0); }
inline void set_fill(Scoped& s, gui::Id key, std::optional<Axis> axis) {
  if (axis) s.item.share = std::pair{key.value(), static_cast<std::uint8_t>(*axis)};
  else s.item.share.reset();
}
inline std::optional<float> fill_share(const Scoped& s) { return s.item.share_extent; }
inline void set_fill_share(Scoped& s, std::optional<float> v) { s.item.share_extent = v; }

inline std::optional<float> room_width(const Scoped& s) { return s.item.row_height; }
inline void set_room_width(Scoped& s, std::optional<float> v) { s.item.row_height = v; }
inline std::optional<float> given_width(const Scoped& s) {
  if (!s.item.slot_b) return std::nullopt;
  return std::bit_cast<float>(*s.item.slot_b);
}
inline void set_given_width(Scoped& s, std::optional<float> v) {
  if (v) s.item.slot_b = std::bit_cast<std::uint32_t>(*v);
  else s.item.slot_b.reset();
}

// The shrink context's modes: report natural and least widths, report the least only, apply the
// decisions, or no shrinking row applies (a wrapping row or a column).
enum class ShrinkMode : std::uint8_t { Report = 0, Least = 1, Apply = 2, Off = 3 };

// The enclosing row's report: its mode and key.
struct RowReport {
  ShrinkMode kind = ShrinkMode::Report;
  std::uint64_t key = 0;
  friend bool operator==(const RowReport&, const RowReport&) = default;
};
inline std::optional<RowReport> row_report(const Scoped& s) {
  if (!s.item.slot_a) return std::nullopt;
  return RowReport{static_cast<ShrinkMode>(s.item.slot_a->second), s.item.slot_a->first};
}
inline void set_row_report(Scoped& s, std::optional<RowReport> r) {
  if (r) s.item.slot_a = std::pair{r->key, static_cast<std::uint8_t>(r->kind)};
  else s.item.slot_a.reset();
}

// A column that holds widths: its held-widths key, its held width, and whether it holds it (else
// it collects its rows' widths).
struct Held {
  gui::Id column{};
  float width = 0.0F;
  bool holding = false;
  friend bool operator==(const Held&, const Held&) = default;
};
inline std::optional<Held> held(const Scoped& s) {
  if (!s.item.lead) return std::nullopt;
  const std::uint64_t packed = (*s.item.lead)[1];
  return Held{gui::Id::from_hash((*s.item.lead)[0]), std::bit_cast<float>(static_cast<std::uint32_t>(packed)),
              (packed >> 32U) != 0};
}
inline void set_held(Scoped& s, std::optional<Held> h) {
  if (!h) {
    s.item.lead.reset();
    return;
  }
  const std::uint64_t holding = h->holding ? 1U : 0U;
  const std::uint64_t packed = std::uint64_t{std::bit_cast<std::uint32_t>(h->width)} | (holding << 32U);
  s.item.lead = std::array<std::uint64_t, 2>{h->column.value(), packed};
}

// The environment's width flags that decide which axes a parent gives: the body sits in a label
// column, and its width (or height) goes by its content, never taken as given. Bits of one word
// that every new layer clears.
inline bool label_column(const Scoped& s) { return (s.layer.label_mark & 1U) != 0; }
inline void set_label_column(Scoped& s, bool v) { s.layer.label_mark = v ? (s.layer.label_mark | 1U) : (s.layer.label_mark & ~std::uint64_t{1}); }
inline bool width_by_content(const Scoped& s) { return (s.layer.label_mark & 2U) != 0; }
inline void set_width_by_content(Scoped& s, bool v) { s.layer.label_mark = v ? (s.layer.label_mark | 2U) : (s.layer.label_mark & ~std::uint64_t{2}); }
inline bool height_by_content(const Scoped& s) { return (s.layer.label_mark & 4U) != 0; }
inline void set_height_by_content(Scoped& s, bool v) { s.layer.label_mark = v ? (s.layer.label_mark | 4U) : (s.layer.label_mark & ~std::uint64_t{4}); }

// A parent's word that its flow starts at this body.
inline bool flow_start(const Scoped& s) { return s.item.flow_start; }
inline void set_flow_start(Scoped& s, bool v) { s.item.flow_start = v; }

inline void set_shrink(Scoped& s, ShrinkMode mode, gui::Id row) {
  set_row_report(s, RowReport{mode, row.value()});
}

// Facts a whole subtree inherits: the writing direction, the least-size probe, filling turned off
// per axis, and columns that hold their children's widths.
inline bool right_to_left(const Scoped& s) { return s.cascade_bytes[0] != 0; }
inline void set_right_to_left(Scoped& s, bool v) { s.cascade_bytes[0] = v ? 1 : 0; }
inline bool least_size(const Scoped& s) { return s.layer.layer_bytes[0] != 0; }
inline void set_least_size(Scoped& s, bool v) { s.layer.layer_bytes[0] = v ? 1 : 0; }
inline bool fill_off(const Scoped& s, Axis a) { return s.layer.layer_bytes[1 + static_cast<std::size_t>(a)] != 0; }
inline void set_fill_off(Scoped& s, Axis a, bool v) { s.layer.layer_bytes[1 + static_cast<std::size_t>(a)] = v ? 1 : 0; }
inline bool holds_widths(const Scoped& s) { return s.layer.layer_bytes[3] != 0; }
inline void set_holds_widths(Scoped& s, bool v) { s.layer.layer_bytes[3] = v ? 1 : 0; }
// The width a wrapping row is narrowed to.
inline std::optional<float> wrap_width(const Scoped& s) { return s.end_extent; }
inline void set_wrap_width(Scoped& s, std::optional<float> v) { s.end_extent = v; }

// The shortfall the container engine carries into a row's next shrinking run.
inline std::optional<float> shortfall(const Scoped& s) {
  if (!s.room.slot_c) return std::nullopt;
  return std::bit_cast<float>(*s.room.slot_c);
}
inline void set_shortfall(Scoped& s, std::optional<float> v) {
  if (v) s.room.slot_c = std::bit_cast<std::uint32_t>(*v);
  else s.room.slot_c.reset();
}

// The column whose children run, with its vertical gap.
struct ColumnFlow {
  gui::Id column{};
  float gap = 0.0F;
  friend bool operator==(const ColumnFlow&, const ColumnFlow&) = default;
};
inline std::optional<ColumnFlow> column_flow(const Scoped& s) {
  if (!s.item.column_line) return std::nullopt;
  const auto& bytes = s.item.column_line->second;
  std::array<std::byte, 8> id{};
  std::array<std::byte, 4> gap{};
  std::copy_n(bytes.begin(), 8, id.begin());
  std::copy_n(bytes.begin() + 8, 4, gap.begin());
  return ColumnFlow{gui::Id::from_hash(std::bit_cast<std::uint64_t>(id)), std::bit_cast<float>(gap)};
}
inline void set_column_flow(Scoped& s, std::optional<ColumnFlow> c) {
  if (!c) {
    s.item.column_line.reset();
    return;
  }
  const auto id = std::bit_cast<std::array<std::byte, 8>>(c->column.value());
  const auto gap = std::bit_cast<std::array<std::byte, 4>>(c->gap);
  std::array<std::byte, 12> bytes{};
  std::copy(id.begin(), id.end(), bytes.begin());
  std::copy(gap.begin(), gap.end(), bytes.begin() + 8);
  s.item.column_line = std::pair{std::uint32_t{1}, bytes};
}

inline std::optional<View> view(const Scoped& s) {
  if (!s.room.scroll) return std::nullopt;
  const auto& f = s.room.scroll->floats;
  const auto& b = s.room.scroll->bytes;
  return View{f[0], f[1], f[2], f[3], f[4], f[5], f[6], b[0] != 0, {b[1] != 0, b[2] != 0}};
}
inline void set_view(Scoped& s, std::optional<View> v) {
  if (!v) {
    s.room.scroll.reset();
    return;
  }
  runtime::env::ScrollFacts f;
  f.floats = {v->min_x, v->min_y, v->max_x, v->max_y, v->origin_x, v->origin_y, v->end_x, 0.0F};
  f.bytes = {static_cast<std::uint8_t>(v->right_to_left), static_cast<std::uint8_t>(v->filled.x),
             static_cast<std::uint8_t>(v->filled.y)};
  s.room.scroll = f;
}

}  // namespace tovrin_ui_contract::layout::facts
