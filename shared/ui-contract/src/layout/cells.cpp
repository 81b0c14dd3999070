// Placing a measured child in its cell, and the row lines, wraps and brackets that placing feeds.

#include <algorithm>
#include <cmath>
#include <limits>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"

namespace tovrin_ui_contract::layout::body {

using runtime::env::Env;
using runtime::pass_state::with;
namespace lm = runtime::layout_memory;

namespace {
// A reported size as a cell can hold it: NaN and negative take no room, infinity the most there is.
float cell_extent(float v) {
  // NaN has to be caught first, since fmin would turn it into the largest float.
  if (std::isnan(v) || v < 0.0F) return 0.0F;
  return std::fmin(v, std::numeric_limits<float>::max());
}

// A line counts when it is marked as a row's line or lies within a quarter unit of the child's
// middle. At height 20 a line of 10 is used and a line of 6 is dropped, leaving the child without
// one.
std::optional<float> usable_line(const LineFacts& f, float height) {
  if (f.first_is_row_line) return f.first_line;
  if (f.first_line && std::fabs(2.0F * *f.first_line - height) <= 0.5F) return f.first_line;
  return std::nullopt;
}
}  // namespace

// Snaps to the nearest 1/32, so 10.02 becomes 10.03125.
float round_cell(float v) { return std::round(v * 32.0F) / 32.0F; }

gui::Id row_line_key(gui::Id row) { return row.with(std::string_view("tovrin.body.row_line")); }
gui::Id wrap_count_key(gui::Id row) { return row.with(std::string_view("tovrin.body.wrap_count")); }
gui::Id wrap_child_key(gui::Id row, std::size_t i) { return row.with(std::string_view("wrap")).with(std::uint64_t{i}); }

// Finds how far down the child must move to meet the row's line, takes a cell tall enough for
// that, and returns the child's rect inside it. In a measuring run it also reports the child's
// line and height.
gui::Rect place_in_cell(gui::Ui& ui, const LineFacts& line_facts, float width_in, float height_in) {
  const gui::Context& ctx = ui.ctx();
  const float width = cell_extent(width_in);
  const float height = cell_extent(height_in);
  std::optional<runtime::env::values::RowLine> row_line;
  gui::Id flow_row{};
  gui::Id flow_body{};
  gui::Id first_key{};
  gui::Id bracket_row{};
  bool top = false;
  {
    const Env env = Env::of(ui);
    row_line = facts::row_line(*env);
    // An inactive row line is treated as none, so the child follows the wrap or centring rules.
    if (row_line && !facts::active(*row_line)) row_line.reset();
    flow_row = facts::flow_row(*env);
    flow_body = facts::flow_body(*env);
    first_key = facts::first_line_key(*env);
    bracket_row = facts::bracket_row(*env);
    top = facts::cell_top(*env);
  }
  const std::optional<float> line = usable_line(line_facts, height);
  const bool wraps = flow_row.value() != 0 && ui.layout().main_wrap;

  float t = 0.0F;
  std::optional<float> row_height;
  std::optional<float> planned;
  std::optional<BracketTook> bracket;
  if (!row_line) {
    if (wraps) {
      const gui::Rect max = ui.max_rect();
      const gui::Rect cur = ui.cursor();
      const bool narrow = ui.available_rect_before_wrap().width() < width;
      // A line breaks only when the cursor has already left its start edge, so a child wider than
      // the whole row does not break before the first place.
      const bool breaks = ui.layout().main_dir == gui::Direction::RightToLeft ? max.max.x > cur.max.x && narrow
                                                                               : max.min.x < cur.min.x && narrow;
      planned = wrap_line(ctx, flow_row, breaks, cur.min.y, height);
      row_height = planned;
    }
  } else {
    std::optional<float> target = facts::line_of(*row_line);
    if (bracket_row.value() != 0 && bracket_row == facts::row_of(*row_line)) {
      bracket = read_bracket(ctx, bracket_row);
      // Two controls at different heights are needed. Their middle is turned from a position into
      // an offset: middles at 20 and 60 with the room's top at 10 give a target of 30.
      if (bracket && bracket->first && bracket->last && *bracket->first < *bracket->last) {
        target = (*bracket->first + *bracket->last) / 2.0F - ui.available_rect_before_wrap().min.y;
      }
    }
    // A child is only moved down. A target of 12 and a line of 8 give 4, while a line already
    // below the target stays put.
    if (target && line) t = std::fmax(*target - *line, 0.0F);
    row_height = facts::height_of(*row_line);
  }
  float u = height + t;
  if (row_height) u = std::fmax(*row_height, u);

  // From the first placed child on, flow_start finds no record for this row.
  if (flow_row.value() != 0) close_flow_start(ctx, flow_row);

  gui::Rect cell{};
  bool aligned = true;
  std::optional<gui::Rect> taken;
  if (flow_body.value() != 0) taken = cell_in(ui, width, u);
  if (taken) {
    cell = gui::Rect{{round_cell(taken->min.x), round_cell(taken->min.y)}, {round_cell(taken->max.x), round_cell(taken->max.y)}};
    ui.advance_cursor_after_rect(cell);
    aligned = !line_facts.as_cell;
  } else {
    cell = ui.allocate_space({width, u}).second;
  }
  if (wraps) wrap_took(ctx, flow_row, cell);

  gui::Rect rect = cell;
  if (aligned) {
    const float y0 = cell.min.y;
    const float y1 = cell.max.y;
    float offset = 0.0F;
    float inset = 0.0F;
    if (!row_line) {
      // Spare height is split evenly when centring and left below otherwise. A child of 20 in a
      // cell of 30 gets 5 on both sides, or 0 above and 10 below. On a wrapped line only a child
      // with a centred line is centred.
      const float slack = std::fmax(y1 - y0 - height, 0.0F);
      const bool centred_line = line && std::fabs(2.0F * *line - height) <= 0.5F;
      const bool centre = planned ? centred_line : !top;
      offset = centre ? slack / 2.0F : 0.0F;
      inset = centre ? slack / 2.0F : slack;
    } else {
      offset = t;
      inset = std::fmax(y1 - y0 - t - height, 0.0F);
    }
    rect = gui::Rect{{cell.min.x, y0 + offset}, {cell.max.x, y1 - inset}};
  }
  if (bracket) record_bracket(ctx, bracket_row, rect);
  if (runtime::measure::active(ctx)) {
    // Passes the child's own height, not the cell's, so an earlier, taller row height does not
    // feed back into the new measurement.
    if (row_line) add_to_row_line(ctx, facts::row_of(*row_line), line, height);
    // Only a child with a line reports: the first line of a component is its first child's that has one.
    if (first_key.value() != 0 && line) report_first_line(ctx, first_key, *line + rect.min.y);
  }
  return rect;
}

// Has to run before the children are placed, as add_to_row_line drops reports for a row that is
// not open and report_first_line keeps an old entry.
void open_sweep(const gui::Context& ctx, std::optional<gui::Id> first_line_key, std::optional<gui::Id> row,
                float min_height) {
  if (first_line_key) open_first_lines(ctx, std::span<const gui::Id>(&*first_line_key, 1));
  if (row) open_row_line(ctx, *row, min_height);
}

// Turns the collected extents into the row's line and height and emits them for
// row_line_from_memory. With above 10, below 14 and a minimum of 30, the line moves to 15 and the
// height becomes 30.
void record_line(gui::Ui& ui, bool sweeping, gui::Id row, std::optional<float> min_height) {
  if (!sweeping) return;
  const gui::Context& ctx = ui.ctx();
  const LineTook took = close_row_line(ctx, row).value_or(LineTook{});
  const float lined = took.above ? *took.above + took.below : 0.0F;
  float height = std::fmax(lined, took.plain);
  float line = took.above.value_or(0.0F);
  const float used = ui.min_rect().height();
  const float m = min_height.value_or(0.0F);
  // With no usable height reported, the row takes the larger of the minimum and the used height.
  // The negation sends NaN here too.
  if (!(height > 0.0F)) {
    line = min_height ? m / 2.0F : 0.0F;
    height = std::fmax(std::fmax(m, used), 0.0F);
  } else {
    const float raised = std::fmax(line, m / 2.0F);
    height = std::fmax(height + raised - line, m);
    line = raised;
    height = std::fmax(height, used);
  }
  const bool has_height = height > 0.0F;
  // The minimum is stored as well, so that a later read can tell whether the record still fits. A
  // height of zero marks it as unusable.
  lm::emit(ctx, row_line_key(row),
           lm::Measured{{m, has_height ? line : 0.0F}, {has_height ? height : 0.0F, 0.0F}, 0});
  if (!has_height) return;
  const float top = ui.max_rect().min.y;
  ui.set_min_height(height);
  gui::Id key{};
  {
    const Env env = Env::of(ui);
    key = facts::first_line_key(*env);
  }
  if (key.value() != 0) {
    // An empty line is still reported when no child had one. It holds the place, so a later
    // sibling's line does not become the first line.
    report_first_line(ctx, key, took.above ? std::optional<float>(line + top) : std::nullopt);
  }
}

}  // namespace tovrin_ui_contract::layout::body
