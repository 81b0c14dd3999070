// The grid layout: children fill the cells of a grid row by row, one cell each. Measuring finds out
// whether the columns fit; a short grid learns its columns' least widths and, when even those do not
// fit, collapses into one full-width column. Showing places the children from what was kept.

#include <cmath>
#include <functional>
#include <utility>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "grid_fill.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "layout/child_ui.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "runtime/env/kept.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"

namespace tovrin_ui_contract::layout::body {

using runtime::env::Env;
using runtime::env::Restore;
using tovrin_behavior::grid::ColumnRule;
using tovrin_behavior::grid::GridCursor;
using tovrin_behavior::grid::GridMeasure;
namespace lm = runtime::layout_memory;
namespace cg = column_group;

namespace {
// Each run of a grid goes through run_grid, which shows the grid when no measuring is active and
// otherwise takes one of two measuring routes. All routes end in grid_cells_into: it installs a
// GridCursor under the body id, runs the children against it, then takes the cursor back with the
// content widths and row heights it gathered. The measuring routes store these with grid_write,
// and a shown run reads them with measured_tracks_into, so writer and reader must agree on the
// keys and on which half of a record holds which value. Cursors and lists are leased from a
// thread-local list, so their storage is reused.
constexpr std::uint32_t GRID_EXACT = 1;

// One optional widths map per label group, in push order.
using LabelWidths = std::vector<std::optional<cg::Widths>>;

// The inputs that stay the same over all runs of one grid. The cursor is installed under `body`,
// and all the keys of the kept tracks derive from it.
struct GridFacts {
  gui::Id body{};
  bool align_top = false;
  bool rtl = false;
  float gap_x = 0.0F;
  float gap_y = 0.0F;
  Body children;
};

// How one run builds its cursor.
struct CursorPlan {
  // One rule per column, so its size is also the column count: a collapsed grid has exactly one.
  std::vector<ColumnRule> rules;
  GridMeasure measure{};
  bool by_content = false;
  // Becomes the cursor's `unbounded`, while `measuring` becomes its `content_auto`; a final or
  // shown run sets neither.
  bool probing = false;
  bool measuring = false;
};

// What one run found out. grid_cells_into sets or clears each field, so a reused object carries
// nothing over from the run before.
struct CellRun {
  GridMeasure measure{};
  bool short_of_room = false;
  // Set only while measuring, and only when some label group gathered widths; a value here tells
  // the measuring routes to run once more with these as seeds.
  std::optional<LabelWidths> labels{};
  gui::Rect used{};
  std::vector<bool> filling{};  // rows holding a child that fills its cell's height
};

// What one run of a grid reuses from the runs before it: its cursor, its groups and, when shown, its plan and run.
struct GridScratch {
  GridCursor cursor;
  std::vector<cg::Scoped> groups;
  CursorPlan plan;
  CellRun run;
};

// Kept scratch for the grids that run now, one each, as deep as grids nest in one another.
thread_local std::vector<GridScratch> GRID_SPARES;

// Takes a scratch off the list for its own lifetime and puts it back at the end. While it is out,
// a grid nested in the children finds another entry or starts with a fresh one, so two running
// grids never share a cursor. It can't be copied, since each copy would hand back an entry of its
// own.
class ScratchLease {
 public:
  ScratchLease() {
    if (!GRID_SPARES.empty()) {
      s_ = std::move(GRID_SPARES.back());
      GRID_SPARES.pop_back();
    }
  }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  ~ScratchLease() { GRID_SPARES.push_back(std::move(s_)); }
  GridScratch& operator*() { return s_; }
  GridScratch* operator->() { return &s_; }

 private:
  GridScratch s_;
};

// The track kind's number becomes the rule's tag unchanged, so the two enumerations must keep the
// same values: tag 1 is compared with GRID_EXACT here, and tag 0 marks a content column in the
// cursor queries.
void grid_rules_into(std::span<const Track> tracks, std::vector<ColumnRule>& rules) {
  rules.clear();
  for (const Track& t : tracks) rules.push_back(ColumnRule{std::to_underlying(t.kind), t.value});
}

std::vector<ColumnRule> grid_rules(std::span<const Track> tracks) {
  std::vector<ColumnRule> rules;
  rules.reserve(tracks.size());
  grid_rules_into(tracks, rules);
  return rules;
}

// Used by both the measuring and the shown run of a collapsed grid, so the two lay out the same
// single column.
constexpr ColumnRule GRID_COLLAPSED{ColumnRule::WEIGHT, 1.0F};
std::vector<ColumnRule> grid_collapsed() { return {GRID_COLLAPSED}; }

gui::Layout grid_layout(bool rtl) { return gui::Layout::top_down(rtl ? gui::Align::Max : gui::Align::Min); }

// Gaps between `entries` columns; none with fewer than two.
float grid_gaps(float gap, std::size_t entries) { return entries < 2 ? 0.0F : gap * static_cast<float>(entries - 1); }

// An empty list gives 0, and a single NaN makes the whole sum NaN; the callers that compare the
// result account for that.
float grid_sum(std::span<const float> v) {
  float s = 0.0F;
  for (const float x : v) s += x;
  return s;
}

// One run of the children in `area` into `out`, the grid's cursor installed under the body id.
void grid_cells_into(gui::Ui& area, const Env& env, const GridFacts& f, const CursorPlan& plan,
                     const LabelWidths* labels, GridScratch& scratch, CellRun& out) {
  const gui::Context& ctx = area.ctx();
  const gui::Rect rect = area.available_rect_before_wrap();
  const tovrin_behavior::geom::Rect region{{rect.min.x, rect.min.y}, {rect.max.x, rect.max.y}};
  GridCursor& cursor = scratch.cursor;
  cursor.reset(region, f.rtl, plan.rules, plan.measure, f.gap_x, f.gap_y, plan.by_content);
  cursor.unbounded = plan.probing;
  cursor.content_auto = plan.measuring;
  // From here until remove_cursor below, the children reach the cursor through the context and the
  // scratch's own one is moved from, so nothing in between may use `cursor`.
  insert_cursor(ctx, f.body, std::move(cursor));

  // Holds the body id and the cell-top flag, the two inputs that the lambda below adds to `env`.
  const runtime::env::kept::Edit edit{f.body.value(), f.align_top ? 1U : 0U, 0, 0};
  Env copy = runtime::env::kept::copy_of(ctx, f.body.with(std::string_view("tovrin.body.grid_env")).value(), env,
                                         edit, [&] {
                                           Env made = env;
                                           facts::Scoped& s = made.local_mut();
                                           facts::set_flow_body(s, f.body);
                                           facts::set_flow_row(s, f.body);
                                           facts::set_cell_top(s, f.align_top);
                                           return made;
                                         });
  out.labels.reset();
  out.short_of_room = false;
  {
    Restore guard(ctx, Env::install_for(area, std::move(copy)));
    // Without labels the groups get an empty span, so no group starts from widths of an earlier
    // run.
    const std::span<const std::optional<cg::Widths>> seeds =
        labels != nullptr ? std::span<const std::optional<cg::Widths>>(*labels)
                          : std::span<const std::optional<cg::Widths>>();
    std::vector<cg::Scoped>& groups = scratch.groups;
    cg::ColumnGroup::grid_into(ctx, f.body, seeds, plan.rules.size(), [&] { f.children(area); }, groups);
    bool collected = false;
    for (const cg::Scoped& g : groups) collected = collected || !g.widths.empty();
    // Every group gets an entry, even one that gathered nothing, because seeds are matched by push
    // order. With three groups of which only the second has widths, the list still holds three
    // entries and the second stays second.
    if (collected && runtime::measure::active(ctx)) {
      LabelWidths widths;
      widths.reserve(groups.size());
      for (cg::Scoped& g : groups) widths.emplace_back(std::move(g.widths));
      out.labels = std::move(widths);
    }
    // Clearing keeps the vector's capacity for the next run that leases this scratch.
    groups.clear();
  }

  // The measure trades storage with the cursor, which clears what it gets on its next run.
  out.measure.floors.clear();
  out.measure.content.clear();
  out.measure.rows.clear();
  // If no cursor comes back, or the entry is not a grid's, the measure stays empty and the run
  // reports no rows and no shortage.
  if (auto back = remove_cursor(ctx, f.body)) {
    if (auto* g = std::get_if<GridCursor>(&*back)) {
      cursor = std::move(*g);
      out.short_of_room = cursor.short_of_room();
      out.measure.content.swap(cursor.content);
      out.measure.rows.swap(cursor.rows);
    }
  }
  out.filling.resize(out.measure.rows.size());
  for (std::size_t r = 0; r < out.measure.rows.size(); ++r) {
    // note_filling_cell counts under this same key while the children run; a row with no count
    // reads as not filling.
    out.filling[r] = close_fill_count(ctx, grid_fill_key(f.body, r)).value_or(0) > 0;
  }
  if (!out.measure.rows.empty()) {
    const float height = grid_sum(out.measure.rows) + grid_gaps(f.gap_y, out.measure.rows.size());
    // Makes the area cover all rows, even where the children are shorter. The height counts from
    // the area's top, so the offset of the first row is added: rows of 20 and 30 with a gap of 4
    // make 54, and a grid starting 10 below the top needs 64. An infinite or NaN height is
    // skipped.
    if (std::isfinite(height) && height > 0.0F) area.set_min_height(rect.min.y + height - area.max_rect().min.y);
  }
  // Read after the minimum height is set, so the used rectangle includes it.
  out.used = area.min_rect();
}

CellRun grid_cells(gui::Ui& area, const Env& env, const GridFacts& f, const CursorPlan& plan,
                   const LabelWidths* labels) {
  ScratchLease scratch;
  CellRun out;
  grid_cells_into(area, env, f, plan, labels, *scratch, out);
  return out;
}

// A run in a scoped child area of the body's ui, confined when given a rectangle.
CellRun grid_scoped(gui::Ui& ui, const Env& env, const GridFacts& f, const CursorPlan& plan, const LabelWidths* labels,
                    std::optional<gui::Rect> confine) {
  gui::UiBuilder b;
  b.layout = grid_layout(f.rtl);
  if (confine) b.max_rect = *confine;
  CellRun out;
  ui.scope_builder(std::move(b), [&](gui::Ui& area) { out = grid_cells(area, env, f, plan, labels); });
  return out;
}

// A run in a fresh detached child whose layout-memory writes stay only when `keep` says so.
CellRun grid_draft(gui::Ui& ui, const Env& env, const GridFacts& f, const CursorPlan& plan, const LabelWidths* labels,
                   const std::function<bool(const CellRun&)>& keep) {
  CellRun out;
  // Both lambdas capture `out` by reference, so `keep` judges the result that the run has just
  // stored there.
  lm::draft(
      ui.ctx(),
      [&] {
        auto area = laid_out_ui(ui, grid_layout(f.rtl));
        out = grid_cells(area, env, f, plan, labels);
      },
      [&] { return keep(out); });
  return out;
}

// A probe: the children measured with no room limit across; nothing it writes stays, no id it claims counts.
CellRun grid_probe(gui::Ui& ui, const Env& env, const GridFacts& f, const std::vector<ColumnRule>& rules, bool least,
                   const LabelWidths* labels) {
  Env probe_env = env;
  // With horizontal scrolling on, open_room answers an infinite width, so the room of the real
  // area doesn't limit children that ask it.
  facts::set_scrolls(probe_env.local_mut(), Axis::Horizontal, true);
  // True asks the children for their least widths, to decide on a collapse; false asks for their
  // natural ones, to fit the columns.
  facts::set_least_size(probe_env.local_mut(), least);
  CursorPlan plan{.rules = rules, .probing = true};
  // Taken before the run and put back after it, so the run that follows can claim the same ids for
  // the same children.
  IdSnapshot ids(ui);
  CellRun out = lm::probing(ui.ctx(), [&] {
    return grid_draft(ui, probe_env, f, plan, labels, [](const CellRun&) { return false; });
  });
  ids.put_back();
  return out;
}

// The grid widened (or narrowed) from its start edge to fit the natural widths of its columns.
gui::Rect grid_fit_rect(gui::Rect avail, std::span<const float> natural, float gap, bool rtl) {
  const float need = grid_sum(natural) + grid_gaps(gap, natural.size());
  // The larger of room and need, so the result is never narrower than the available width. With
  // 300 available, columns of 120, 80 and 130 and gaps of 10 need 350 and widen it to 350, while a
  // need of 200 leaves it at 300. Right to left, the right edge stays fixed and the left one moves
  // out.
  const float width = std::isnan(need) ? avail.width() : std::fmax(avail.width(), need);
  if (rtl) return gui::Rect{{avail.max.x - width, avail.min.y}, avail.max};
  return gui::Rect{avail.min, {avail.min.x + width, avail.max.y}};
}

// Stores one run's tracks, each record with the room it was measured in. `least` is null when the
// columns need no floors, and then no least widths are written.
void grid_write(gui::Ui& ui, gui::Id body, const GridMeasure& measure, const std::vector<float>* least, bool collapsed,
                const std::vector<bool>& filling) {
  const gui::Context& ctx = ui.ctx();
  const gui::Vec2 room = ui.available_rect_before_wrap().size();
  const auto put = [&](gui::Id key, float a, float b) { lm::emit(ctx, key, lm::Measured{room, {a, b}, 0}); };
  for (std::size_t i = 0; i < measure.content.size(); ++i) put(grid_column_key(body, i), measure.content[i], 0.0F);
  if (least != nullptr) {
    for (std::size_t i = 0; i < least->size(); ++i) put(grid_least_key(body, i), (*least)[i], 0.0F);
  }
  for (std::size_t r = 0; r < measure.rows.size(); ++r) {
    // A row's record uses both halves: the filling mark goes first and the height second, so a
    // reader of heights must take `pair_b.y`, unlike a reader of columns.
    put(grid_row_key(body, r), r < filling.size() && filling[r] ? 1.0F : 0.0F, measure.rows[r]);
  }
  put(grid_rows_key(body), static_cast<float>(measure.rows.size()), 0.0F);
  // Written with 0 as well, so each measure states outright whether the grid is collapsed.
  put(grid_collapse_key(body), collapsed ? 1.0F : 0.0F, 0.0F);
}

// Rows whose child fills its cell share the height a bounded area has beyond the measured rows.
void grid_stretch_filling(const gui::Context& ctx, const GridFacts& f, float height, std::vector<float>& rows) {
  // An unbounded area has no spare height to share out.
  if (!std::isfinite(height) || rows.empty()) return;
  std::size_t filling = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto rec = lm::measured(ctx, grid_row_key(f.body, r));
    if (rec && rec->pair_b.x > 0.0F) ++filling;
  }
  if (filling == 0) return;
  // A height of 200 with rows of 40, 50 and 30 and gaps of 10 leaves 60; with two filling rows,
  // each grows by 30 and the third keeps its height.
  const float spare = height - grid_sum(rows) - grid_gaps(f.gap_y, rows.size());
  // Written as a negated test so that a NaN is turned away along with zero and negative values.
  if (!(spare > 0.0F)) return;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto rec = lm::measured(ctx, grid_row_key(f.body, r));
    if (rec && rec->pair_b.x > 0.0F) rows[r] += spare / static_cast<float>(filling);
  }
}

void grid_showing(gui::Ui& ui, const Env& env, const GridFacts& f, const BodyLayout::Grid& grid) {
  const gui::Context& ctx = ui.ctx();
  ScratchLease scratch;
  CursorPlan& plan = scratch->plan;
  // The leased plan still holds the values of its last run, so the flags are reset here; the rules
  // and the measure are overwritten below.
  plan.by_content = plan.probing = plan.measuring = false;
  const auto collapse = lm::measured(ctx, grid_collapse_key(f.body));
  // Follows the decision of the last measure. The choice comes before the tracks are read, because
  // the rule count says how many columns to read: one after a collapse.
  if (collapse && collapse->pair_b.x > 0.0F) plan.rules.assign(1, GRID_COLLAPSED);
  else grid_rules_into(grid.track_list(), plan.rules);
  measured_tracks_into(ctx, f.body, plan.rules.size(), plan.measure);
  // Changes only this run's copy of the row heights, not the kept ones, so the growth does not add
  // up from one shown run to the next.
  grid_stretch_filling(ctx, f, ui.available_rect_before_wrap().height(), plan.measure.rows);
  std::optional<gui::Rect> confine;
  if (grid.fit_columns) confine = grid_fit_rect(ui.available_rect_before_wrap(), plan.measure.content, f.gap_x, f.rtl);
  gui::UiBuilder b;
  b.layout = grid_layout(f.rtl);
  if (confine) b.max_rect = *confine;
  // Runs into the leased scratch instead of a fresh CellRun, so the lists of a steady grid reuse
  // their storage.
  ui.scope_builder(std::move(b),
                   [&](gui::Ui& area) { grid_cells_into(area, env, f, plan, nullptr, *scratch, scratch->run); });
}

// Tries the natural sizes first and is done if they fit. Otherwise it probes the least widths,
// decides between keeping the columns and collapsing, and lays the children out once more with
// that decision.
void grid_measuring(gui::Ui& ui, const Env& env, const GridFacts& f, const BodyLayout::Grid& grid) {
  const std::vector<ColumnRule> rules = grid_rules(grid.track_list());
  const bool by_content = facts::fill_off(*env, Axis::Horizontal);

  // The first run: natural sizes in the available width; label widths that come back run it again once.
  const auto measuring_run = [&](const LabelWidths* labels) {
    IdSnapshot ids(ui);
    bool kept = false;
    CellRun run = grid_draft(ui, env, f, CursorPlan{.rules = rules, .by_content = by_content, .measuring = true},
                             labels, [&](const CellRun& r) {
                               // A first run that brought label widths back is thrown away, since
                               // the seeded one replaces it. The seeded run is kept even if it
                               // returns widths again, which limits this to two runs.
                               kept = labels != nullptr || !r.labels;
                               return kept;
                             });
    // The ids stay claimed only when this run is the last one. After a shortage the final run
    // below claims them again, so they're put back.
    if (!run.short_of_room && kept) ids.drop();
    else ids.put_back();
    return run;
  };
  CellRun run = measuring_run(nullptr);
  if (run.labels) {
    const LabelWidths labels = std::move(*run.labels);
    run = measuring_run(&labels);
  }
  if (!run.short_of_room) {
    // The draft ran in a detached child, so the rectangle it used is passed to the body's ui here;
    // the scoped final run below needs no such step.
    place_measured(ui, run.used);
    grid_write(ui, f.body, run.measure, nullptr, false, run.filling);
    return;
  }

  const CellRun probe = grid_probe(ui, env, f, rules, true, nullptr);
  std::vector<float> least(rules.size(), 0.0F);
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // An exact column counts with its given width, whatever its children reported. A column the
    // probe has no entry for stays at 0.
    if (rules[i].tag == GRID_EXACT) least[i] = rules[i].value;
    else if (i < probe.measure.content.size()) least[i] = probe.measure.content[i];
  }
  const float total = grid_gaps(f.gap_x, rules.size()) + grid_sum(least);
  const float avail = ui.available_rect_before_wrap().width();
  // NaN compares false both ways: such a total collapses rather than keeping columns it cannot size.
  const bool keeps = total <= avail + 0.5F;
  CursorPlan final_plan{.rules = keeps ? rules : grid_collapsed(), .by_content = by_content};
  // Floors are matched to columns by index, so they're given only when the columns are kept; the
  // collapsed plan has a single column of another kind.
  if (keeps) final_plan.measure.floors = least;
  const CellRun final_run = grid_scoped(ui, env, f, final_plan, nullptr, std::nullopt);
  grid_write(ui, f.body, final_run.measure, keeps ? &least : nullptr, !keeps, final_run.filling);
}

// Never collapses: the natural widths become the floors of the final run, in an area widened to
// hold them.
void grid_measuring_fit(gui::Ui& ui, const Env& env, const GridFacts& f, const BodyLayout::Grid& grid) {
  const std::vector<ColumnRule> rules = grid_rules(grid.track_list());
  CellRun probe = grid_probe(ui, env, f, rules, false, nullptr);
  if (probe.labels) {
    const LabelWidths labels = *probe.labels;
    probe = grid_probe(ui, env, f, rules, false, &labels);
    // Keeps the first probe's widths if the seeded one returned none, so the final run is still
    // seeded.
    if (!probe.labels) probe.labels = labels;
  }
  std::vector<float> natural = probe.measure.content;
  const gui::Rect confine = grid_fit_rect(ui.available_rect_before_wrap(), natural, f.gap_x, f.rtl);
  Env final_env = env;
  // An outer probe may have asked for least sizes; the final run needs the natural ones that the
  // floors were taken from.
  facts::set_least_size(final_env.local_mut(), false);
  CursorPlan plan{.rules = rules};
  plan.measure.floors = natural;
  // Points into `probe`, which therefore must stay unchanged until the final run is over.
  const LabelWidths* labels = probe.labels ? &*probe.labels : nullptr;
  const CellRun final_run = grid_scoped(ui, final_env, f, plan, labels, confine);
  // The natural widths are stored as the least ones, so a shown run gets them back as its floors.
  grid_write(ui, f.body, final_run.measure, &natural, false, final_run.filling);
}

// A kept extent as the cursor can use it: what is not a finite, non-negative width reads as 0.
float grid_kept_extent(float v) { return std::isfinite(v) && v > 0.0F ? v : 0.0F; }
}  // namespace

// The index is mixed into the id after the name, so column 2 and row 2 of one grid have different
// keys.
gui::Id grid_column_key(gui::Id grid, std::size_t i) {
  return grid.with(std::string_view("column")).with(std::uint64_t{i});
}
gui::Id grid_least_key(gui::Id grid, std::size_t i) { return grid.with(std::string_view("least")).with(std::uint64_t{i}); }
gui::Id grid_row_key(gui::Id grid, std::size_t r) { return grid.with(std::string_view("row")).with(std::uint64_t{r}); }
gui::Id grid_rows_key(gui::Id grid) { return grid.with(std::string_view("tovrin.body.grid_rows")); }
gui::Id grid_collapse_key(gui::Id grid) { return grid.with(std::string_view("tovrin.body.grid_collapse")); }

GridMeasure measured_tracks(const gui::Context& ctx, gui::Id grid, std::size_t columns) {
  GridMeasure out;
  measured_tracks_into(ctx, grid, columns, out);
  return out;
}

// The lists are cleared and refilled, so a caller can reuse their storage. `content` has exactly
// `columns` entries, with 0 where nothing was kept, but `floors` may be shorter or empty.
void measured_tracks_into(const gui::Context& ctx, gui::Id grid, std::size_t columns, GridMeasure& out) {
  out.floors.clear();
  out.content.clear();
  out.rows.clear();
  std::size_t rows = 0;
  // The count was kept as a float, so it's converted back under the limit of MAX_GRID_ROWS; with
  // no record there are no rows.
  if (const auto rec = lm::measured(ctx, grid_rows_key(grid))) rows = kept_count(rec->pair_b.x, MAX_GRID_ROWS);
  for (std::size_t i = 0; i < columns; ++i) {
    const auto rec = lm::measured(ctx, grid_least_key(grid, i));
    // Stops at the first gap, because skipping it would shift the later floors onto the wrong
    // columns.
    if (!rec) break;
    out.floors.push_back(grid_kept_extent(rec->pair_b.x));
  }
  out.content.reserve(columns);
  for (std::size_t i = 0; i < columns; ++i) {
    const auto rec = lm::measured(ctx, grid_column_key(grid, i));
    out.content.push_back(rec ? grid_kept_extent(rec->pair_b.x) : 0.0F);
  }
  out.rows.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    const auto rec = lm::measured(ctx, grid_row_key(grid, r));
    out.rows.push_back(rec ? grid_kept_extent(rec->pair_b.y) : 0.0F);
  }
}

void run_grid(gui::Ui& ui, const Env& env, gui::Id body, const BodyLayout::Grid& grid, Body children, float gap_x,
              float gap_y) {
  const GridFacts f{body, grid.align_top, facts::right_to_left(*env), gap_x, gap_y, children};
  // Decided by whether a measure is active, not by whether tracks were kept. A grid shown without
  // records still runs, with content widths of 0 and no rows.
  if (!runtime::measure::active(ui.ctx())) grid_showing(ui, env, f, grid);
  else if (grid.fit_columns) grid_measuring_fit(ui, env, f, grid);
  else grid_measuring(ui, env, f, grid);
}

}  // namespace tovrin_ui_contract::layout::body
