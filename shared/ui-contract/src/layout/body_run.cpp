// A body's measured run: picks the layout, prepares the child area and the children's environment,
// and hands the children to the column, sharing, shrinking, spread or grid run.

#include <algorithm>
#include <cmath>
#include <limits>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "runtime/env/kept.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::layout::body {

using runtime::env::Env;
using runtime::env::Restore;
namespace lm = runtime::layout_memory;

namespace {
// Cross alignment is at the top in both directions, because place_in_cell itself moves a child
// down to the row's line.
gui::Layout body_row_layout(bool right_to_left) {
  return right_to_left ? gui::Layout::right_to_left(gui::Align::Min) : gui::Layout::left_to_right(gui::Align::Min);
}

runtime::env::values::RowLine body_row_line(const LineFromMemory& line, gui::Id row) {
  return facts::make_row_line(line.line, line.height, row, line.remembered, true);
}

// The site of a start row's children's scope, kept from pass to pass.
constexpr std::uint64_t START_ROW_SITE_SALT = runtime::type_id::fnv1a("layout.start_row.scope");
// Differs from the start row's salt, so the two kinds of row derive separate kept environments
// from one body id.
constexpr std::uint64_t ALIGNED_ROW_SITE_SALT = runtime::type_id::fnv1a("layout.aligned_row.scope");

// Infinite and NaN edges pass through unrounded; place_measured replaces the NaN ones afterwards.
float body_round(float v) { return std::isfinite(v) ? round_cell(v) : v; }

// A wrapping Start or Spread row narrowed to `wrap_width` from its start edge.
std::optional<gui::Rect> body_wrap_confine(gui::Rect a, std::optional<float> wrap_width, bool rtl) {
  // The negated comparison also turns away a NaN width. For a room from 0 to 300 and a wrap width
  // of 200, the result runs from 0 to 200, or from 100 to 300 right to left.
  if (!wrap_width || !(a.width() > *wrap_width)) return std::nullopt;
  if (rtl) {
    // Right to left the left edge is derived from the right one, so an infinite right edge would
    // give no usable rect.
    if (!std::isfinite(a.max.x)) return std::nullopt;
    return gui::Rect{{a.max.x - *wrap_width, a.min.y}, {a.max.x, a.max.y}};
  }
  return gui::Rect{{a.min.x, a.min.y}, {a.min.x + *wrap_width, a.max.y}};
}

// A Center or End row moved in by the spare room its remembered content width leaves.
std::optional<gui::Rect> body_align_confine(gui::Ui& ui, const Env& env, gui::Id body, gui::Rect a, bool center,
                                            bool rtl) {
  // The width comes from an earlier measuring run of body_aligned_row. Until one has been
  // recorded, the row stays at its start edge.
  const auto rec = lm::measured(ui.ctx(), row_width_key(body));
  if (!rec) return std::nullopt;
  const float w = rec->pair_b.x;
  float room = a.width();
  // In a horizontally scrolling body the spare room is judged against the visible width, or the
  // flow room when no visible width is known, rather than the available width.
  if (facts::scrolls(*env, Axis::Horizontal)) {
    const auto visible = view_room(ui, Axis::Horizontal);
    room = visible ? *visible : flow_room(ui).width;
  }
  // Written as negations so that NaN also ends here, along with content that already fills the
  // room.
  if (!std::isfinite(room) || !(w > 0.0F) || !(room > w)) return std::nullopt;
  float spare = room - w;
  if (center) spare *= 0.5F;
  // Capped at the available width so the moved edge cannot pass the opposite one. With room 300
  // and content 100, End moves by 200 and Center by 100.
  const float shift = std::fmin(std::fmax(a.width(), 0.0F), std::fmax(spare, 0.0F));
  if (rtl) return gui::Rect{a.min, {a.max.x - shift, a.max.y}};
  return gui::Rect{{a.min.x + shift, a.min.y}, a.max};
}

struct AlignedRow {
  gui::Id body{};
  BodyLayout::Row row{};
  std::optional<float> line_min{};
};

// Serves every wrapping row and the Center and End rows that do not wrap. A measuring run emits
// the used width, which a later run that is not measuring reads to move the row in. The used width
// is also returned, except for Start.
std::optional<float> body_aligned_row(gui::Ui& ui, const Env& env, const AlignedRow& r, const ChildrenStep& step) {
  const gui::Context& ctx = ui.ctx();
  const bool measuring = runtime::measure::active(ctx);
  const bool rtl = facts::right_to_left(*env);
  const gui::Rect a = ui.available_rect_before_wrap();
  const RowPlacement placement = r.row.placement;

  std::optional<gui::Rect> confine;
  if (placement == RowPlacement::Center || placement == RowPlacement::End) {
    // A measuring run lays the row out in the full room, so the recorded width does not depend on
    // an earlier shift.
    if (!measuring) confine = body_align_confine(ui, env, r.body, a, placement == RowPlacement::Center, rtl);
  } else {
    confine = body_wrap_confine(a, facts::wrap_width(*env), rtl);
  }

  const bool wrap = r.row.wrap;
  const bool least = facts::least_size(*env);
  // When the least size is asked for, a wrapping row stacks its children instead, so its width
  // becomes that of the widest child rather than of a full line.
  const bool wraps_across = wrap && !least;
  std::optional<LineFromMemory> line;
  gui::Layout layout = body_row_layout(rtl);
  if (wrap) {
    if (least) layout = gui::Layout::top_down(rtl ? gui::Align::Max : gui::Align::Min);
    else layout = layout.with_main_wrap(true);
  } else {
    // Only a row that does not wrap has one shared line. For a wrapping row the optional stays
    // empty and the children's row line is cleared.
    line = row_line_from_memory(ctx, r.body, measuring, r.line_min);
  }

  gui::UiBuilder b;
  b.layout = layout;
  if (confine) b.max_rect = *confine;
  if (wraps_across) {
    // The lines stack below one another: a room with a bottom would have the toolkit stretch the
    // first line to all of it and push the second line below the room.
    gui::Rect room = confine.value_or(a);
    room.max.y = std::numeric_limits<float>::infinity();
    b.max_rect = room;
  }
  gui::Rect used{};
  ui.scope_builder(std::move(b), [&](gui::Ui& c) {
    // Carries the inputs that the lambda below uses. Flag 4 marks a row line, 2 an offset within
    // it, 1 a remembered one and 8 wrapping, so a remembered line with an offset gives 7. NAN
    // stands in for a missing offset, which flag 2 tells apart.
    const runtime::env::kept::Edit edit{
        r.body.value(), runtime::env::kept::pair_bits(a.width(), line && line->line ? *line->line : NAN),
        line ? runtime::env::kept::optional_bits(line->height) : 0,
        (line ? 4U : 0U) | (line && line->line ? 2U : 0U) | (line && line->remembered ? 1U : 0U) | (wrap ? 8U : 0U)};
    Env copy = runtime::env::kept::copy_of(ctx, r.body.with(ALIGNED_ROW_SITE_SALT).value(), env, edit, [&] {
      Env made = env;
      facts::Scoped& s = made.local_mut();
      facts::set_room_width(s, a.width());
      facts::set_flow_row(s, r.body);
      if (line) {
        facts::set_row_line(s, body_row_line(*line, r.body));
        // With the key cleared, children placed in this row do not report a first line of their
        // own; record_line reports one for the whole row.
        facts::set_first_line_key(s, gui::Id{});
      } else {
        facts::set_row_line(s, std::nullopt);
      }
      // Children of a wrapping row are run by the plain step and not by run_shrinking, so
      // shrinking is turned off for them.
      if (wrap) facts::set_shrink(s, facts::ShrinkMode::Off, gui::Id{});
      return made;
    });
    {
      // The guard's block closes before record_line is called, because record_line looks up the
      // first line key from the surrounding environment, and the copy installed here has it
      // cleared.
      Restore guard(ctx, Env::install_for(c, std::move(copy)));
      if (wraps_across) open_wraps(ctx, measuring, r.body);
      if (wrap) step(c);
      else run_shrinking(c, r.body, step);
      if (wraps_across) close_wraps(ctx, measuring, r.body, a.width(), a.height());
    }
    if (!wrap) record_line(c, measuring, r.body, r.line_min);
    // Read after record_line, which may raise the minimum height, so the recorded size includes
    // the line's height.
    used = c.min_rect();
  });
  if (placement == RowPlacement::Start) return std::nullopt;
  if (measuring) {
    // The first pair is the room offered and the second the room used. body_align_confine reads
    // the used width back under the same key.
    lm::emit(ctx, row_width_key(r.body), lm::Measured{{a.width(), a.height()}, {used.width(), used.height()}, 0});
  }
  return used.width();
}

// Reads the room and line once, then hands run_sharing a step that installs them for the children
// and runs the shrinking pass.
void body_start_row(gui::Ui& ui, const Env& env, gui::Id body, std::optional<float> line_min, const ChildrenStep& step) {
  const gui::Context& ctx = ui.ctx();
  const bool measuring = runtime::measure::active(ctx);
  const gui::Rect a = ui.available_rect_before_wrap();
  const LineFromMemory line = row_line_from_memory(ctx, body, measuring, line_min);
  const auto start_step = [&](gui::Ui& c) {
    // Taken from the inner Ui and not from env, so facts installed there on the way in are carried
    // into the children's copy.
    const Env parent = Env::of(c);
    const runtime::env::kept::Edit edit{body.value(), runtime::env::kept::pair_bits(a.width(), line.line.value_or(NAN)),
                                        runtime::env::kept::optional_bits(line.height),
                                        (line.line ? 2U : 0U) | (line.remembered ? 1U : 0U)};
    Env copy = runtime::env::kept::copy_of(ctx, body.with(START_ROW_SITE_SALT).value(), parent, edit, [&] {
      Env made = parent;
      facts::Scoped& s = made.local_mut();
      facts::set_room_width(s, a.width());
      facts::set_row_line(s, body_row_line(line, body));
      facts::set_first_line_key(s, gui::Id{});
      facts::set_flow_row(s, body);
      return made;
    });
    {
      // As in the aligned row, this guard must end before record_line looks up the first line key.
      Restore guard(ctx, Env::install_for(c, std::move(copy)));
      run_shrinking(c, body, step);
    }
    record_line(c, measuring, body, line_min);
  };
  run_sharing(ui, env, body, Axis::Horizontal, body_row_layout(facts::right_to_left(*env)), start_step);
}

// Builds its environment copy anew in each pass, without a kept one, and returns the width that
// run_spread reports.
std::optional<float> body_spread_row(gui::Ui& ui, const Env& env, gui::Id body, std::optional<float> line_min,
                                     float gap_x, const ChildrenStep& step) {
  const gui::Context& ctx = ui.ctx();
  const bool measuring = runtime::measure::active(ctx);
  const bool rtl = facts::right_to_left(*env);
  gui::UiBuilder b;
  b.layout = body_row_layout(rtl);
  std::optional<float> width;
  ui.scope_builder(std::move(b), [&](gui::Ui& c) {
    const LineFromMemory line = row_line_from_memory(ctx, body, measuring, line_min);
    Env copy = env;
    facts::Scoped& s = copy.local_mut();
    // A set flow body makes place_in_cell ask cell_in for the child's place before it falls back
    // to allocating space.
    facts::set_flow_body(s, body);
    facts::set_first_line_key(s, gui::Id{});
    facts::set_flow_row(s, body);
    facts::set_cell_top(s, false);
    facts::set_row_line(s, body_row_line(line, body));
    {
      Restore guard(ctx, Env::install_for(c, std::move(copy)));
      width = run_spread(c, body, rtl, step, gap_x);
    }
    record_line(c, measuring, body, line_min);
  });
  return width;
}
}  // namespace

// Each kind of record mixes its own text into the id, so records kept for one body do not
// overwrite each other. The texts must stay distinct.
gui::Id fill_record_key(gui::Id body) { return body.with(std::string_view("tovrin.body.fill")); }
gui::Id row_width_key(gui::Id row) { return row.with(std::string_view("tovrin.body.row_width")); }
gui::Id hold_key(gui::Id column) { return column.with(std::string_view("tovrin.body.hold")); }
// Mixes in the child as well, giving each pair of row and child its own record.
gui::Id shrink_key(gui::Id row, gui::Id child) {
  return row.with(std::string_view("tovrin.body.shrink")).with(child.value());
}

// Rebuilds the decision stored for this child, or returns nullopt when none is stored. The
// record's pair_a.y goes into the Decision, while pair_a.x travels beside it.
std::optional<KeptDecision> kept_decision(const gui::Context& ctx, gui::Id row, gui::Id child) {
  const auto kept = lm::shrink(ctx, shrink_key(row, child));
  if (!kept) return std::nullopt;
  return KeptDecision{Decision{kept->first.pair_a.y, kept->second.dropped, kept->second.shrunk},
                      kept->first.pair_a.x};
}

gui::Rect place_measured(gui::Ui& ui, gui::Rect rect) {
  gui::Rect r{{body_round(rect.min.x), body_round(rect.min.y)}, {body_round(rect.max.x), body_round(rect.max.y)}};
  // A used region that went wrong takes no room rather than carrying NaN into the cursor.
  const gui::Rect at = ui.available_rect_before_wrap();
  // The minimum edges are repaired before the maximum ones, which fall back to them. With min.x 10
  // and a NaN max.x the rect ends at 10 and has no width.
  if (std::isnan(r.min.x)) r.min.x = at.min.x;
  if (std::isnan(r.min.y)) r.min.y = at.min.y;
  if (std::isnan(r.max.x) || r.max.x < r.min.x) r.max.x = r.min.x;
  if (std::isnan(r.max.y) || r.max.y < r.min.y) r.max.y = r.min.y;
  // Advances by the repaired rect, the same one that is returned, so the caller and the cursor
  // agree.
  ui.advance_cursor_after_rect(r);
  return r;
}

// Returns the line record_line stored, raised to the minimum when one is given, and otherwise a
// line in the middle of the minimum height. A record with offset 8 and height 22 under a minimum
// of 20 is raised to offset 10, and its height grows by the same 2 to 24.
LineFromMemory row_line_from_memory(const gui::Context& ctx, gui::Id row, bool measuring, std::optional<float> line_min) {
  const float m = line_min.value_or(0.0F);
  // A measuring run passes over the stored line, so the new record does not build on the one it
  // replaces.
  if (!measuring) {
    const auto rec = lm::measured(ctx, row_line_key(row));
    // The record carries the minimum it was measured with. If that differs by more than half a
    // unit it is stale and the fallback is used, and a stored height of zero counts as no record.
    if (rec && rec->pair_b.x > 0.0F && std::fabs(rec->pair_a.x - m) <= 0.5F) {
      const float offset = rec->pair_a.y;
      const float height = rec->pair_b.x;
      if (!line_min) return LineFromMemory{offset, height, true};
      const float raised = std::fmax(offset, m * 0.5F);
      return LineFromMemory{raised, std::fmax(height + raised - offset, m), true};
    }
  }
  // A minimum of 24 gives a line at 12, marked as not remembered.
  if (line_min) return LineFromMemory{m * 0.5F, m, false};
  return LineFromMemory{};
}

// Prepares one ChildrenStep and picks the run for the layout. Only rows with a placement other
// than Start return a width; Start rows, grids and columns return nullopt.
std::optional<float> run_body_measured(gui::Ui& ui, const Env& env, gui::Id body, const BodyLayout& layout,
                                       std::optional<float> line_min, float line_floor, RunCallback& run, float gap_x,
                                       float gap_y) {
  const gui::Context& ctx = ui.ctx();
  const bool measuring = runtime::measure::active(ctx);
  const auto* row = std::get_if<BodyLayout::Row>(&layout.value);

  ChildrenStep step;
  if (measuring && facts::first_line_key(*env).value() != 0) step.first_lines_key = facts::first_line_key(*env);
  // Only a row that does not wrap collects a shared line, matching the runs that later call
  // record_line.
  if (row && !row->wrap && measuring) step.row_line_id = body;
  step.line_floor = line_floor;
  step.body = body;
  step.flow_start = facts::flow_start(*env);
  // The check against zero keeps a missing bracket row from matching a body whose id is zero.
  step.bracket = facts::bracket_row(*env).value() != 0 && facts::bracket_row(*env) == body;
  step.run = &run;

  if (row) {
    // Tested before the placement, so a wrapping Spread row takes the aligned run and not the
    // spread one.
    if (row->wrap) return body_aligned_row(ui, env, {body, *row, line_min}, step);
    switch (row->placement) {
      case RowPlacement::Start:
        body_start_row(ui, env, body, line_min, step);
        return std::nullopt;
      case RowPlacement::Spread:
        return body_spread_row(ui, env, body, line_min, gap_x, step);
      case RowPlacement::Center:
      case RowPlacement::End:
        return body_aligned_row(ui, env, {body, *row, line_min}, step);
    }
  }
  if (const auto* grid = std::get_if<BodyLayout::Grid>(&layout.value)) {
    run_grid(ui, env, body, *grid, step, gap_x, gap_y);
    return std::nullopt;
  }
  run_column(ui, env, body, gap_y, step);
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::layout::body
