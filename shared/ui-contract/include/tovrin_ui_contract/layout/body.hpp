#pragma once
// The child's side of body layout: the per-pass records a running body and its children exchange,
// the room and size queries a child asks, placing a measured child in its cell (row lines, wraps,
// brackets), and the shrink-or-drop decision of a shrinking row.

#include <cstddef>
#include <cstdint>
#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <tovrin_behavior/flow.hpp>
#include <tovrin_behavior/grid.hpp>

#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/layout/run_mode.hpp"
#include "tovrin_ui_contract/layout/track.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace gui {
class Context;
class Ui;
struct Layout;
}  // namespace gui

namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env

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
  TrackKind kind = TrackKind::Content;
  float value = 0.0F;
};

enum class RowPlacement : std::uint8_t { Start = 0, Center = 1, End = 2, Spread = 3 };

// How a body places its children: one below the other, side by side, or in a grid.
struct BodyLayout {
  struct Column {};
  struct Row {
    bool wrap = false;
    RowPlacement placement = RowPlacement::Start;
  };
  struct Grid {
    // A static table of the caller's, or a list of the grid's own.
    std::variant<std::span<const Track>, std::vector<Track>> tracks{};
    bool fit_columns = false;
    bool align_top = false;

    std::span<const Track> track_list() const {
      if (const auto* t = std::get_if<std::span<const Track>>(&tracks)) return *t;
      return std::get<std::vector<Track>>(tracks);
    }
  };
  std::variant<Column, Row, Grid> value{};

  // Values of tracks that carry none are ignored; a NaN value never matches.
  static bool eq(const BodyLayout& a, const BodyLayout& b);
  friend bool operator==(const BodyLayout& a, const BodyLayout& b) { return eq(a, b); }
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

// A spread run's cursor: the children of one run side by side along x, and what they took.
struct Spread {
  std::vector<float> placed;  // each child's width, in placing order
  std::vector<float> least;   // the least width reserved for each child; empty when none are known
  std::size_t count = 0;
  gui::Rect area{};
  bool reverse = false;
  float gap = 0.0F;
  float spread_gap = 0.0F;  // the base gap plus the spread share
  float advance = 0.0F;     // from the start edge to the far edge of the last child
  float last = 0.0F;
  float total = 0.0F;       // the children's natural widths and base gaps
  bool probing = false;
};
using Cursor = std::variant<Spread, tovrin_behavior::grid::GridCursor>;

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
Spread make_spread(gui::Rect area, bool reverse, float gap, std::vector<float> least, bool probing,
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
// A measure's sizing pass gives a filling leaf its own size without sharing the room, yet records
// that the leaf fills, as the shown pass checks it against the measure of the body that shares.
void note_sizing_fill(const gui::Ui& ui, gui::Id id, Axis axis, bool fills);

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


// ---- The body runs ----

// Runs all children of a body in the given ui: a borrowed callable, valid while the call runs.
class Body {
 public:
  template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, Body>)
  Body(F&& f)  // NOLINT: converts like a function reference
      : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* o, gui::Ui& ui) { (*static_cast<std::remove_reference_t<F>*>(o))(ui); }) {}
  void operator()(gui::Ui& ui) const { call_(obj_, ui); }

 private:
  void* obj_;
  void (*call_)(void*, gui::Ui&);
};

// How a body's children meet column groups: a group of their own, passing reports through to an
// enclosing group, or hiding enclosing label groups or all of them.
enum class GroupMode : std::uint8_t { Scope, Through, BlockLabels, Block };
struct Grouping {
  GroupMode mode = GroupMode::Block;
  bool through_flag = false;
  gui::Id id{};
  float width = 0.0F;
};
// The column grouping of a body that runs in `mode`, under the body's id.
Grouping grouping_of_role(RunMode mode, gui::Id body, float width);

// The container engine's side of a body run: its column-group settings, the results it reads back
// after the body, and the callback that runs the child components.
struct RunCallback {
  Grouping group{};
  std::optional<column_group::Widths> offered{};
  std::optional<column_group::Reached> through_result{};
  std::optional<float> scope_width{};
  std::optional<column_group::Widths> scope_widths{};
  Body children;

  // Borrows the callable: it must outlive the callback record, so temporaries are refused.
  template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, RunCallback>)
  explicit RunCallback(F& run) : children(run) {}
};

// What every layout runs its children through: opens the per-run records, puts the body's
// column-group setting into force, then calls the engine's callback.
struct ChildrenStep {
  std::optional<gui::Id> first_lines_key{};
  std::optional<gui::Id> row_line_id{};
  float line_floor = 0.0F;
  gui::Id body{};
  bool flow_start = false;
  bool bracket = false;
  RunCallback* run = nullptr;

  void operator()(gui::Ui& ui) const;
};

// Places a body's children by its layout; the content width of aligned and wrapping rows.
std::optional<float> run_body_measured(gui::Ui& ui, const runtime::env::Env& env, gui::Id body, const BodyLayout& layout,
                                       std::optional<float> line_min, float line_floor, RunCallback& run, float gap_x,
                                       float gap_y);

// The line a row hands its children: from the previous pass's record when it still matches.
struct LineFromMemory {
  std::optional<float> line{};
  std::optional<float> height{};
  bool remembered = false;
};
LineFromMemory row_line_from_memory(const gui::Context& ctx, gui::Id row, bool measuring, std::optional<float> line_min);

void run_column(gui::Ui& ui, const runtime::env::Env& env, gui::Id body, float gap_y, Body children);
// The used rectangle of the children measured along `axis`, their fillers sharing what is left.
gui::Rect measure_sharing(gui::Ui& ui, const runtime::env::Env& env, gui::Id body, Axis axis, const gui::Layout& layout,
                          Body children);
void run_sharing(gui::Ui& ui, const runtime::env::Env& env, gui::Id body, Axis axis, const gui::Layout& layout,
                 Body children);
void run_shrinking(gui::Ui& ui, gui::Id row, Body children);
// One run of children along x with the row's spread gap; its content width.
std::optional<float> run_spread(gui::Ui& ui, gui::Id row, bool right_to_left, Body children, float gap_x);
void run_grid(gui::Ui& ui, const runtime::env::Env& env, gui::Id body, const BodyLayout::Grid& grid, Body children,
              float gap_x, float gap_y);

// The spread runner's cursor under the row's id, over the ui's available rectangle; taken back
// after the children ran (none when the row's cursor is not a spread cursor).
void open_spread(const gui::Ui& ui, gui::Id row, bool reverse, float gap, std::vector<float> least,
                 std::optional<std::pair<float, std::size_t>> known);
std::optional<Spread> close_spread(const gui::Context& ctx, gui::Id row);

// Layout-memory keys of a spread row: its (total, count), how many least widths it keeps, and each.
gui::Id spread_total_key(gui::Id row);
gui::Id spread_count_key(gui::Id row);
gui::Id spread_least_key(gui::Id row, std::size_t i);

// The grid's kept column widths, row heights and least widths.
tovrin_behavior::grid::GridMeasure measured_tracks(const gui::Context& ctx, gui::Id grid, std::size_t columns);
// The same into `out`, keeping its storage.
void measured_tracks_into(const gui::Context& ctx, gui::Id grid, std::size_t columns,
                          tovrin_behavior::grid::GridMeasure& out);
gui::Id grid_column_key(gui::Id grid, std::size_t i);
gui::Id grid_least_key(gui::Id grid, std::size_t i);
gui::Id grid_row_key(gui::Id grid, std::size_t r);
gui::Id grid_rows_key(gui::Id grid);
gui::Id grid_collapse_key(gui::Id grid);

// A count kept in layout memory as a whole number: negative and NaN give 0, beyond `cap` gives `cap`.
std::size_t kept_count(float v, std::size_t cap);
// The most children and grid rows a kept count is believed for.
inline constexpr std::size_t MAX_SPREAD_CHILDREN = 65536;
inline constexpr std::size_t MAX_GRID_ROWS = 65536;

// Layout-memory keys of a body's own records.
gui::Id fill_record_key(gui::Id body);
gui::Id row_width_key(gui::Id row);
gui::Id hold_key(gui::Id column);
gui::Id shrink_key(gui::Id row, gui::Id child);

// A shrinking row's decision for one child, as the row kept it.
struct KeptDecision {
  Decision decision{};
  float room = 0.0F;
};
std::optional<KeptDecision> kept_decision(const gui::Context& ctx, gui::Id row, gui::Id child);

// The pass's id occurrence counts, set aside while children run again: put back when that run is
// undone (and when it unwinds), dropped when it stands.
class IdSnapshot {
 public:
  explicit IdSnapshot(const gui::Ui& ui);
  IdSnapshot(const IdSnapshot&) = delete;
  IdSnapshot& operator=(const IdSnapshot&) = delete;
  ~IdSnapshot();
  void put_back();
  void drop();

 private:
  const gui::Ui* ui_;
  std::optional<absl::flat_hash_map<std::uint64_t, std::uint32_t>> kept_;
};

// A measured rectangle on the 1/32-point grid, taken in the ui as one item.
gui::Rect place_measured(gui::Ui& ui, gui::Rect rect);

// The most filling children a kept fill record is believed for.
inline constexpr float MAX_FILL_COUNT = 65536.0F;

}  // namespace tovrin_ui_contract::layout::body
