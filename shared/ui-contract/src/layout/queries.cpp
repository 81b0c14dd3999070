// What a child asks while it is sized and placed inside a body: its room, its region, its cell.

#include <cmath>
#include <limits>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "grid_fill.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "layout/child_ui.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"

namespace tovrin_ui_contract::layout::body {

using runtime::env::Env;
using runtime::pass_state::with;
using tovrin_behavior::grid::GridCursor;

namespace {
// Answers come from a cursor, either a row's Spread or a grid's GridCursor, kept in a map in the
// context and found through the flow body id in the child's Env. The room and region queries only
// read that cursor, while cell_in records the child in a Spread and moves it on, so a child must
// ask for its room before it takes its cell. Without a cursor, room and region fall back to the
// ui's own free area. The fill queries at the end decide how large a filling child gets, and while
// measuring they count the fillers so that a shown pass can share out the room.
constexpr float QUERY_INF = std::numeric_limits<float>::infinity();

// Offset of the current child's start, and the room the later children leave it.
float spread_start(const Spread& c) { return c.count == 0 ? 0.0F : c.advance + c.spread_gap; }
// Leaves every later child its least width plus a gap. In an area of 300 with a gap of 10 and
// least widths of 50, 60 and 70, the first child gets 300 - 70 - 80 = 150. If it takes 100, the
// second starts at 110 and gets 300 - 110 - 80 = 110. Never below 0.
float spread_room(const Spread& c) {
  float later = 0.0F;
  for (std::size_t j = c.count + 1; j < c.least.size(); ++j) later += c.least[j] + c.gap;
  return std::fmax(c.area.width() - spread_start(c) - later, 0.0F);
}

// Children fill row by row, so with 3 columns and 7 children placed the next one is in column 1 of
// row 2, both counted from 0. The lower limit of 1 avoids dividing by zero when there are no
// columns.
std::size_t grid_column(const GridCursor& g) { return g.placed % std::max<std::size_t>(g.column_count(), 1); }
std::size_t grid_row(const GridCursor& g) { return g.placed / std::max<std::size_t>(g.column_count(), 1); }
bool grid_content_column(const GridCursor& g) {
  const std::size_t col = grid_column(g);
  return col < g.rules.size() && g.rules[col].tag == 0;
}


// Runs `f` on the cursor of the child's flow body; false when it has none.
template <class F>
bool with_cursor(const gui::Context& ctx, gui::Id body, F&& f) {
  // An id of 0 means that the child is in no flow body. `f` runs inside the access to the
  // context's state and from a noexcept lambda, so it must not throw, and it should copy out what
  // it needs instead of keeping the reference.
  if (body.value() == 0) return false;
  return with<Cursors>(ctx, [&](Cursors& c) noexcept {
    const auto it = c.map.find(body);
    if (it == c.map.end()) return false;
    f(it->second);
    return true;
  });
}

Room query_room(const gui::Ui& ui, bool filling) {
  const Env env = Env::of(ui);
  std::optional<Room> room;
  with_cursor(ui.ctx(), facts::flow_body(*env), [&](Cursor& cursor) noexcept {
    if (const auto* s = std::get_if<Spread>(&cursor)) {
      // A probing row offers unlimited width, so the children show the size they would like.
      room = Room{s->probing ? QUERY_INF : spread_room(*s), s->area.height()};
      return;
    }
    const auto& g = std::get<GridCursor>(cursor);
    const auto [w, h] = g.room();
    room = Room{w, h};
    // A filling child in a content column gets the width the column has, not the room it could
    // grow into, so it doesn't widen the column itself. A column without a width yet offers 0.
    if (filling && grid_content_column(g)) {
      const std::size_t col = grid_column(g);
      room->width = col < g.widths.size() ? g.widths[col] : 0.0F;
    }
  });
  return room ? *room : open_room(ui);
}
}  // namespace

Spread make_spread(gui::Rect area, bool reverse, float gap, std::vector<float> least, bool probing,
                   std::optional<std::pair<float, std::size_t>> justify) {
  Spread c;
  c.least = std::move(least);
  c.area = area;
  c.reverse = reverse;
  c.gap = gap;
  c.spread_gap = gap;
  c.probing = probing;
  // Spreads the spare width over the gaps. With an area of 300, children and gaps taking 240, four
  // children and a gap of 10, each gap becomes 10 + 60 / 3 = 30. Fewer than two children leave no
  // gap to widen, and the test also prevents a division by zero.
  if (justify && justify->first < area.width() && justify->second >= 2) {
    c.spread_gap = gap + (area.width() - justify->first) / static_cast<float>(justify->second - 1);
  }
  return c;
}

// Replaces a cursor already held under the same id, so each body has one at most.
void insert_cursor(const gui::Context& ctx, gui::Id body, Cursor cursor) {
  with<Cursors>(ctx, [&](Cursors& c) noexcept { c.map.insert_or_assign(body, std::move(cursor)); });
}
std::optional<Cursor> remove_cursor(const gui::Context& ctx, gui::Id body) {
  return with<Cursors>(ctx, [&](Cursors& c) noexcept -> std::optional<Cursor> {
    // Extracting the node lets the cursor be moved out with its lists, so the caller gets their
    // storage back too.
    auto node = c.map.extract(body);
    if (node.empty()) return std::nullopt;
    return std::move(node.mapped());
  });
}

Room flow_room(const gui::Ui& ui) { return query_room(ui, false); }
Room flow_fill_room(const gui::Ui& ui) { return query_room(ui, true); }

Room open_room(const gui::Ui& ui) {
  const Env env = Env::of(ui);
  const gui::Rect avail = ui.available_rect_before_wrap();
  Room r;
  r.height = facts::scrolls(*env, Axis::Vertical) ? QUERY_INF : avail.height();
  // In a wrapping row a child can move to the next line, so it's offered the full width and not
  // just what is left on the current line.
  const bool wraps_across = ui.layout().main_wrap && ui.layout().is_horizontal();
  float width = wraps_across ? ui.max_rect().width() : avail.width();
  const auto given = facts::given_width(*env);
  const auto offered = given ? given : facts::room_width(*env);
  // Swaps the area's full width for the offered one and keeps what is already used up. With a full
  // width of 400, 300 still free and 250 offered, 150 remains. A given width takes precedence over
  // the room width.
  if (offered) width = width - ui.max_rect().width() + *offered;
  r.width = facts::scrolls(*env, Axis::Horizontal) ? QUERY_INF : width;
  return r;
}

gui::Rect flow_region(const gui::Ui& ui) {
  const Env env = Env::of(ui);
  std::optional<gui::Rect> out;
  with_cursor(ui.ctx(), facts::flow_body(*env), [&](Cursor& cursor) noexcept {
    if (const auto* s = std::get_if<Spread>(&cursor)) {
      const float start = spread_start(*s);
      const float room = spread_room(*s);
      // A reversed row counts from the right edge. In an area from 0 to 300, a start of 110 and a
      // room of 110 give 110 to 220, or 80 to 190 when reversed.
      const float x0 = s->reverse ? s->area.max.x - start - room : s->area.min.x + start;
      out = gui::Rect{{x0, s->area.min.y}, {x0 + room, s->area.max.y}};
      return;
    }
    const auto& g = std::get<GridCursor>(cursor);
    const std::size_t col = grid_column(g);
    const std::size_t row = grid_row(g);
    float dx = 0.0F;
    for (std::size_t c = 0; c < col && c < g.widths.size(); ++c) dx += g.widths[c] + g.column_gap;
    float dy = 0.0F;
    // Only rows with an entry in `last_rows` move the cell down; a row without one adds neither
    // height nor gap.
    for (std::size_t r = 0; r < row && r < g.last_rows.size(); ++r) dy += g.last_rows[r] + g.row_gap;
    const auto [w, h] = g.room();
    float x = g.body.min.x + dx;
    // Right to left, the cell's left edge lies its own width before the offset. An unlimited width
    // can't be subtracted, so the body's width is used instead.
    if (g.right_to_left) x = g.body.max.x - dx - (std::isfinite(w) ? w : g.body.max.x - g.body.min.x);
    out = gui::Rect::from_min_size({x, g.body.min.y + dy}, {w, h});
  });
  return out ? *out : ui.available_rect_before_wrap();
}

// Call it once per child: for a Spread each call counts as another child and shifts the next one.
std::optional<gui::Rect> cell_in(const gui::Ui& ui, float width, float height) {
  const Env env = Env::of(ui);
  std::optional<gui::Rect> out;
  with_cursor(ui.ctx(), facts::flow_body(*env), [&](Cursor& cursor) noexcept {
    if (auto* s = std::get_if<Spread>(&cursor)) {
      const float start = spread_start(*s);
      float left = s->area.min.x + start;
      float right = left + width;
      if (s->reverse) {
        right = s->area.max.x - start;
        left = right - width;
      }
      // `total` adds the plain gap while `advance` follows the widened one. Widths of 50 and 60
      // with a gap of 10 widened to 30 give a total of 120 but an advance of 140, so the total
      // stays the width before justifying.
      s->total += width + (s->count == 0 ? 0.0F : s->gap);
      s->advance = start + width;
      s->last = width;
      s->count += 1;
      s->placed.push_back(width);
      out = gui::Rect{{left, s->area.min.y}, {right, s->area.min.y + height}};
      return;
    }
    const auto r = std::get<GridCursor>(cursor).cell({width, height});
    out = gui::Rect{{r.min.x, r.min.y}, {r.max.x, r.max.y}};
  });
  return out;
}

std::optional<GridCell> grid_cell(const gui::Ui& ui) {
  const Env env = Env::of(ui);
  const gui::Id body = facts::flow_body(*env);
  std::optional<GridCell> out;
  with_cursor(ui.ctx(), body, [&](Cursor& cursor) noexcept {
    // A Spread leaves the result empty, so callers can tell a grid from a row.
    if (const auto* g = std::get_if<GridCursor>(&cursor)) out = GridCell{body, grid_column(*g), grid_content_column(*g)};
  });
  return out;
}

bool note_filling_cell(const gui::Ui& ui) {
  const Env env = Env::of(ui);
  const gui::Id body = facts::flow_body(*env);
  std::optional<std::size_t> row;
  with_cursor(ui.ctx(), body, [&](Cursor& cursor) noexcept {
    if (const auto* g = std::get_if<GridCursor>(&cursor)) row = grid_row(*g);
  });
  if (!row) return false;
  // Counted after with_cursor has returned, so the context's state isn't entered a second time
  // from inside the lambda. grid_cells_into reads the count under the same key.
  count_fill(ui.ctx(), grid_fill_key(body, *row));
  return true;
}

bool in_grid_content_column(const gui::Ui& ui) {
  const auto cell = grid_cell(ui);
  return cell && cell->content_sized;
}

std::optional<float> view_room(const gui::Ui& ui, Axis axis) {
  const Env env = Env::of(ui);
  const auto v = facts::view(*env);
  // Needs a view that scrolls along this axis and is marked as filled; otherwise the caller has to
  // use the ordinary room.
  if (!v || !facts::scrolls(*env, axis) || !v->filled[axis]) return std::nullopt;
  const gui::Rect avail = ui.available_rect_before_wrap();
  float room = 0.0F;
  if (axis == Axis::Horizontal) {
    // The part already used is measured from the side where content starts. A view 400 wide whose
    // content starts at 0 and whose free area begins at 120 has 280 left; right to left, the
    // distance is taken from the end edge.
    const float used = v->right_to_left ? v->end_x - avail.max.x : avail.min.x - v->origin_x;
    room = (v->max_x - v->min_x) - used;
  } else {
    room = (v->max_y - v->min_y) - (avail.min.y - v->origin_y);
  }
  return std::fmax(room, 0.0F);
}

MainFill main_fill(const gui::Ui& ui, gui::Id id, Axis axis) {
  const gui::Context& ctx = ui.ctx();
  std::optional<float> share;
  gui::Id key{};
  {
    const Env env = Env::of(ui);
    // Off the body's fill axis nothing is shared, and a least of 0 lets fill_size hand out the
    // whole room.
    if (facts::fill_axis(*env) != axis) return MainFill{MainFill::Least{0.0F}};
    share = facts::fill_share(*env);
    key = facts::fill_key(*env);
  }
  const bool measuring = runtime::measure::active(ctx);
  // Checked on every pass, also when showing; a refused leaf is reported as a mismatch and the
  // query still goes on to an answer.
  if (!runtime::layout_memory::leaf_fill(ctx, key, id, axis)) {
    runtime::layout_memory::mismatch(ctx, runtime::frame::facts(ctx), id);
  }
  const int axis_index = static_cast<int>(axis);
  // A share already set in the Env wins, even while measuring, so such a child isn't counted
  // again.
  if (share) return MainFill{MainFill::Shared{*share, runtime::layout_memory::fill_least(ctx, id, axis_index)}};
  if (!measuring) return MainFill{MainFill::Least{runtime::layout_memory::fill_least(ctx, id, axis_index)}};
  count_fill(ctx, key);
  return MainFill{MainFill::Counted{}};
}

// Registers the leaf but, unlike main_fill, neither counts it nor reports a mismatch.
void note_sizing_fill(const gui::Ui& ui, gui::Id id, Axis axis, bool fills) {
  const gui::Context& ctx = ui.ctx();
  if (!fills || !runtime::measure::active(ctx)) return;
  gui::Id key{};
  {
    const Env env = Env::of(ui);
    if (facts::fill_axis(*env) != axis) return;
    key = facts::fill_key(*env);
  }
  (void)runtime::layout_memory::leaf_fill(ctx, key, id, axis);
}

float fill_size(const gui::Ui& ui, gui::Id id, Axis axis, bool fills, float measured, float room) {
  bool use_view = false;
  {
    const Env env = Env::of(ui);
    // Comes before the test of `fills`, so a child that doesn't fill also gets at least the height
    // of its row line.
    if (axis == Axis::Vertical && facts::axis_flag(*env, Axis::Vertical)) {
      const auto& line = facts::row_line(*env);
      if (line && facts::height_of(*line)) return std::fmax(measured, *facts::height_of(*line));
    }
    if (!fills) return measured;
    use_view = facts::fill_axis(*env) == axis;
  }
  // Height is not the main axis here, so the child may be in a grid cell; its row is then marked
  // to receive spare height. Outside a grid the call does nothing.
  if (axis == Axis::Vertical && !use_view && runtime::measure::active(ui.ctx())) (void)note_filling_cell(ui);
  if (use_view && view_room(ui, axis)) {
    const MainFill f = main_fill(ui, id, axis);
    // While counting, the child reports 0, so its own size doesn't use up the room that is to be
    // shared.
    if (std::holds_alternative<MainFill::Counted>(f.value)) return 0.0F;
    if (const auto* s = std::get_if<MainFill::Shared>(&f.value)) return std::fmax(measured, s->share);
    return measured;
  }
  // An unlimited room can't be filled, so outside the counting case the measured size stands.
  if (!std::isfinite(room)) {
    // Counted all the same, or the shown pass would give the room to fillers it never counted.
    if (use_view && counting_fills(ui, axis)) {
      (void)main_fill(ui, id, axis);
      return 0.0F;
    }
    return measured;
  }
  const MainFill f = main_fill(ui, id, axis);
  if (std::holds_alternative<MainFill::Counted>(f.value)) return 0.0F;
  if (const auto* s = std::get_if<MainFill::Shared>(&f.value)) return std::fmax(s->least, s->share);
  // Takes the whole room but never less than the kept least: a least of 80 in a room of 50 gives
  // 80.
  return std::fmax(std::get<MainFill::Least>(f.value).least, room);
}

gui::Ui laid_out_ui(gui::Ui& ui, const gui::Layout& layout) {
  gui::UiBuilder b;
  b.layout = layout;
  return ui.new_child(std::move(b));
}

// The same child as from laid_out_ui, moved to the heap and owned by the caller.
std::unique_ptr<gui::Ui> laid_out_child(gui::Ui& ui, const gui::Layout& layout) {
  return std::make_unique<gui::Ui>(laid_out_ui(ui, layout));
}

}  // namespace tovrin_ui_contract::layout::body
