#pragma once
// The child's side of body layout: the per-pass records a running body and its children exchange,
// the room and size queries a child asks, placing a measured child in its cell (row lines, wraps,
// brackets), and the shrink-or-drop decision of a shrinking row.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <tovrin_behavior/flow.hpp>
#include <tovrin_behavior/grid.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace gui {
class Context;
class Ui;
struct Layout;
}  // namespace gui

namespace tovrin_ui_contract::layout::body {

using tovrin_behavior::flow::Axis;
namespace pass_state = runtime::pass_state;

// Widget ids are hashes already: the maps take them as they are.
struct IdentityHash {
  std::size_t operator()(gui::Id id) const noexcept { return static_cast<std::size_t>(id.value()); }
};
template <class V>
using IdMap = absl::flat_hash_map<gui::Id, V, IdentityHash>;

// ---- Values ----

struct Reported {
  std::vector<float> levels;
  gui::Id child{};
  float natural = 0.0F;
  float floor = 0.0F;
  float used = 0.0F;
  float least = 0.0F;
  std::optional<std::uint8_t> priority{};
  bool least_missing = false;
  bool yields = false;
};

struct LineTook {
  std::optional<float> above{};
  float below = 0.0F;
  float plain = 0.0F;
  friend bool operator==(const LineTook&, const LineTook&) = default;
};

struct BracketTook {
  std::optional<float> first{};
  std::optional<float> last{};
  std::optional<float> reach{};
  std::optional<gui::Rect> bracket{};
  friend bool operator==(const BracketTook&, const BracketTook&) = default;
};

struct WrapTook {
  std::vector<std::pair<std::size_t, float>> taken;
  std::optional<std::vector<std::pair<std::size_t, float>>> previous;
  std::optional<float> top;
};

enum class HeldKind : std::uint8_t { First = 0, Second = 1 };

struct Track {
  std::uint32_t kind = 0;
  float value = 0.0F;
};

// The layout a body runs: none, a row (two settings), or a grid (tracks and two settings).
struct BodyLayout {
  struct None {};
  struct Row {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
  };
  struct Grid {
    std::vector<Track> tracks;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
  };
  std::variant<None, Row, Grid> value{};

  // Values of tracks that carry none are ignored; a NaN value never matches.
  static bool eq(const BodyLayout& a, const BodyLayout& b);
};

// ---- The records (pass-state parts) ----

struct FillCounts {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::FillCounts;
  IdMap<std::uint32_t> map;
};
struct FirstLines {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::FirstLines;
  IdMap<std::optional<float>> map;
};
struct FlowStarts {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::FlowStarts;
  IdMap<bool> map;
};
struct HeldWidths {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::HeldWidths;
  IdMap<IdMap<std::pair<HeldKind, float>>> map;
};
struct LeastReports {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::LeastReports;
  IdMap<IdMap<float>> map;
};
struct ShrinkReports {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::ShrinkReports;
  IdMap<std::vector<Reported>> map;
};
struct RowShortfalls {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::RowShortfalls;
  IdMap<std::optional<float>> map;
};
struct Brackets {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::Brackets;
  IdMap<BracketTook> map;
};
struct RowLines {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::RowLines;
  IdMap<LineTook> map;
};
struct WrapRows {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::WrapRows;
  IdMap<WrapTook> map;
};

// A spread run's cursor: one run of children along x.
struct SpreadCursor {
  std::vector<float> placed;
  std::vector<float> sizes;
  std::size_t count = 0;
  gui::Rect region{};
  bool right_to_left = false;
  float gap = 0.0F;
  float spread_gap = 0.0F;
  float used = 0.0F;
  float last = 0.0F;
  float total = 0.0F;
  bool unbounded = false;
};
using Cursor = std::variant<SpreadCursor, tovrin_behavior::grid::GridCursor>;

struct Cursors {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::Cursors;
  IdMap<Cursor> map;
};

// ---- Record operations ----

void count_fill(const gui::Context& ctx, gui::Id key);
// Resets the count before a sharing body runs its content; removes and returns it afterwards.
void open_fill_count(const gui::Context& ctx, gui::Id key);
std::optional<std::uint32_t> close_fill_count(const gui::Context& ctx, gui::Id key);
bool counting_fills(const gui::Ui& ui, Axis axis);

void open_first_lines(const gui::Context& ctx, std::span<const gui::Id> keys);
void report_first_line(const gui::Context& ctx, gui::Id key, std::optional<float> line);
std::optional<std::optional<float>> close_first_line(const gui::Context& ctx, gui::Id key);

void open_flow_start(const gui::Context& ctx, gui::Id row, bool flag);
std::optional<bool> flow_start(const gui::Context& ctx, gui::Id row);
void close_flow_start(const gui::Context& ctx, gui::Id row);

void open_held(const gui::Context& ctx, gui::Id column);
std::optional<HeldKind> held_kind(const gui::Context& ctx, gui::Id column, gui::Id child);
void report_held(const gui::Context& ctx, gui::Id column, gui::Id child, HeldKind kind, float width);
// The narrowest child width reported to the column; +inf with none.
float held_width(const gui::Context& ctx, gui::Id column);
std::optional<IdMap<std::pair<HeldKind, float>>> close_held(const gui::Context& ctx, gui::Id column);

void open_least(const gui::Context& ctx, gui::Id row);
void report_least(const gui::Context& ctx, gui::Id row, gui::Id child, float least);
std::optional<IdMap<float>> close_least(const gui::Context& ctx, gui::Id row);

void open_shrink(const gui::Context& ctx, gui::Id row);
void report_shrink(const gui::Context& ctx, gui::Id row, gui::Id child, std::optional<std::pair<float, float>> least_pair,
                   bool yields, std::optional<std::uint8_t> priority, float used, float natural);
std::optional<std::vector<Reported>> close_shrink(const gui::Context& ctx, gui::Id row);

std::optional<std::optional<float>> ask_shortfall(const gui::Context& ctx, gui::Id row);
void set_shortfall(const gui::Context& ctx, gui::Id row, std::optional<float> shortfall);
std::optional<float> take_shortfall(const gui::Context& ctx, gui::Id row);

void open_bracket(const gui::Context& ctx, gui::Id row);
void report_bracket_control(const gui::Context& ctx, gui::Id row, gui::Rect rect, bool left);
std::optional<BracketTook> read_bracket(const gui::Context& ctx, gui::Id row);
void record_bracket(const gui::Context& ctx, gui::Id row, gui::Rect rect);
std::optional<BracketTook> take_bracket(const gui::Context& ctx, gui::Id row);

void open_row_line(const gui::Context& ctx, gui::Id row, float min_height);
void add_to_row_line(const gui::Context& ctx, gui::Id row, std::optional<float> line, float height);
std::optional<LineTook> close_row_line(const gui::Context& ctx, gui::Id row);

// ---- Cursors ----

// The spread cursor a run starts with; a justification (content width, child count) widens the gaps.
SpreadCursor make_spread(gui::Rect region, bool right_to_left, float gap, std::vector<float> sizes, bool unbounded,
                         std::optional<std::pair<float, std::size_t>> justify = std::nullopt);
void insert_cursor(const gui::Context& ctx, gui::Id body, Cursor cursor);
std::optional<Cursor> remove_cursor(const gui::Context& ctx, gui::Id body);

// ---- Child queries ----

struct Room {
  float width = 0.0F;
  float height = 0.0F;
  friend bool operator==(Room, Room) = default;
};

Room flow_room(const gui::Ui& ui);
Room flow_fill_room(const gui::Ui& ui);
Room open_room(const gui::Ui& ui);
gui::Rect flow_region(const gui::Ui& ui);
std::optional<gui::Rect> cell_in(const gui::Ui& ui, float width, float height);

struct GridCell {
  gui::Id body{};
  std::size_t column = 0;
  bool content_sized = false;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};
std::optional<GridCell> grid_cell(const gui::Ui& ui);
bool in_grid_content_column(const gui::Ui& ui);
std::optional<float> view_room(const gui::Ui& ui, Axis axis);

struct MainFill {
  struct Counted {};
  struct Shared {
    float share = 0.0F;
    float least = 0.0F;
  };
  struct Least {
    float least = 0.0F;
  };
  std::variant<Counted, Shared, Least> value;
};
MainFill main_fill(const gui::Ui& ui, gui::Id id, Axis axis);
float fill_size(const gui::Ui& ui, gui::Id id, Axis axis, bool fills, float measured, float room);

std::unique_ptr<gui::Ui> laid_out_child(gui::Ui& ui, const gui::Layout& layout);

// ---- Placement ----

struct LineFacts {
  std::optional<float> first_line{};
  bool as_cell = false;
  bool first_is_row_line = false;
};

// A cell coordinate on the 1/32-point grid, halves away from zero.
float round_cell(float v);

gui::Rect place_in_cell(gui::Ui& ui, const LineFacts& facts, float width, float height);
void open_sweep(const gui::Context& ctx, std::optional<gui::Id> first_line_key, std::optional<gui::Id> row,
                float min_height);
void record_line(gui::Ui& ui, bool sweeping, gui::Id row, std::optional<float> min_height);

// Layout-memory keys of a row's line record and wrap plan.
gui::Id row_line_key(gui::Id row);
gui::Id wrap_count_key(gui::Id row);
gui::Id wrap_child_key(gui::Id row, std::size_t i);

void open_wraps(const gui::Context& ctx, bool sweeping, gui::Id row);
std::optional<float> wrap_line(const gui::Context& ctx, gui::Id row, bool breaks, float cursor_top, float height);
void wrap_took(const gui::Context& ctx, gui::Id row, gui::Rect rect);
void close_wraps(const gui::Context& ctx, bool sweeping, gui::Id row, float width, float height);

// The most children a stored wrap plan is read for.
inline constexpr std::size_t MAX_WRAP_CHILDREN = 65536;

// ---- Shrinking and dropping ----

struct ShrinkInput {
  float natural = 0.0F;
  float floor = 0.0F;
  float least = 0.0F;
  bool yields = false;
  std::optional<std::uint8_t> priority{};
};
struct ShrinkRow {
  float fixed = 0.0F;
  float gap = 0.0F;
  float room = 0.0F;
  float limit = 0.0F;
  bool last_first = false;
  bool drop_yielding = false;
};
struct Decision {
  float width = 0.0F;
  bool dropped = false;
  bool shrunk = false;
  friend bool operator==(const Decision&, const Decision&) = default;
};

std::vector<Decision> shrink_or_drop(std::span<const ShrinkInput> children, const ShrinkRow& row);
// (natural, target) per item; widths in item order.
std::vector<float> shrink_widths(std::span<const std::pair<float, float>> items, bool last_first, float fixed,
                                 float room);
// (width, target, yields) per item; the yielding items shrink first.
std::vector<float> shrink_widths_in_turn(std::span<const std::pair<float, float>> items, const std::vector<bool>& yields,
                                         bool last_first, float fixed, float room);
std::vector<std::size_t> plan_levels(std::span<const std::vector<float>> ladders, float available);

}  // namespace tovrin_ui_contract::layout::body
