/*
 * Lays out a small control beside its label as one row and runs the control in the box left for
 * it. The order matters: the control is measured, the label step decides the two rectangles, the
 * row claims its place, the label is shown, and only then does the control run. Inside a grid cell
 * a column group frame surrounds this work so labels can line up. Placement may move the row down,
 * so the rectangles decided earlier are shifted before anything is shown.
 */
#include "tovrin_ui_widgets/choice/row.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "tovrin_ui_contract/contract/label/step.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::choice {

using namespace tovrin_ui_contract::widget;

namespace row_local {
namespace label = tovrin_ui_contract::contract::label;
namespace body = tovrin_ui_contract::layout::body;
namespace column_group = tovrin_ui_contract::layout::column_group;

gui::Rect shifted(gui::Rect r, float dy) { return {{r.min.x, r.min.y + dy}, {r.max.x, r.max.y + dy}}; }
}  // namespace row_local

const SideLabel& leaf_side_label() {
  // Built on first use and shared from then on, so callers may keep a pointer to it.
  static const SideLabel side = [] {
    SideLabel s;
    s.place.v = row_local::label::props::place::After{};
    return s;
  }();
  return side;
}

namespace row_detail {

bool wants_row(const gui::Ui& ui, const Label& label) {
  // Inside a field's label no row is made, even for a control with a label of its own.
  return !label.empty() && !in_field_label(ui.ctx());
}

// Tells f whether it runs in a cell. The frame must be pushed before f and popped after it; with
// no cell nothing is pushed, so the early return has nothing to pop.
void in_cell_group(gui::Ui& ui, absl::FunctionRef<void(bool)> f) {
  using namespace row_local;
  const auto cell = body::grid_cell(ui);
  if (!cell) {
    f(false);
    return;
  }
  // The cell's label column lines up with the same column of the grid's other rows.
  column_group::detail::push(ui.ctx(), column_group::CellFrame{column_group::label_group_id(cell->body, cell->column),
                                                                 cell->content_sized});
  f(true);
  (void)column_group::detail::pop(ui.ctx());
}

gui::Vec2 measure_leaf(gui::Ui& ui, contract::Erased& holder, gui::Id id) {
  return measure_held(holder, ui, id);
}

void run_row(gui::Ui& ui, const RowArgs& args, MeasureFn measure, RunFn run) {
  using namespace row_local;
  const gui::Context& ctx = ui.ctx();
  const Env env = Env::of(ui);
  const gui::Vec2 natural = measure();
  const float bw = natural.x;
  const float bh = natural.y;
  const SideLabel& side = *args.side;
  const bool rtl = ui.layout().prefer_right_to_left();

  if (!args.in_cell) label::step::wrap_before(ui, env, *args.label, side, bw);
  gui::Rect region = args.in_cell ? body::flow_region(ui) : ui.available_rect_before_wrap();
  // A cell can offer unbounded width, which would make the room and the right-to-left sums
  // infinite; the available width bounds it.
  if (args.in_cell && !std::isfinite(region.max.x)) region.max.x = region.min.x + ui.available_width();

  label::step::LabelRequest request;
  request.rect = {region.min, {region.max.x, region.min.y + bh}};
  request.field_id = args.id.with("label.field");
  request.node_id = args.id;
  request.own_label = args.label;
  request.side = &side;
  request.room = region.width();
  // The control's natural width is the least the label step is asked to leave for the field.
  request.least = bw;
  request.in_column = label::step::in_column(ui);
  request.presses = true;
  request.offers_claim = true;
  request.access_flag = args.enabled;
  label::step::Decided decided = label::step::decide_step(ui, env, request);
  const gui::Rect a = decided.label_rect;
  const gui::Rect b = decided.field_rect;
  // An inverted label rectangle means there is no label; one of zero size still counts as a label.
  const bool has_label = a.min.x <= a.max.x && a.min.y <= a.max.y;

  // The row hugs the box and its label: this toolkit lays out no grids of its own.
  const float w1 = std::min(b.width(), bw);
  const float label_bottom = has_label ? a.max.y : b.min.y;
  // Taken from the region's top to the lower of box and label. With the region at 0, a box of 16
  // starting at 2 and a label ending at 20, the row is 20 high.
  const float height = std::max(std::max(b.min.y + bh, label_bottom) - region.min.y, bh);
  float width = 0.0F;
  if (rtl) {
    // Right to left, the width is counted from the region's right edge to the leftmost of box and
    // label, the mirror of the sum below.
    width = region.max.x - std::min(b.max.x - w1, has_label ? a.min.x : b.max.x - w1);
  } else {
    width = std::max(b.min.x + w1, has_label ? a.max.x : b.min.x + w1) - region.min.x;
  }
  body::LineFacts line;
  // The row's line runs through the middle of the box: a box of 16 starting 2 below the region
  // gives 10.
  line.first_line = (b.min.y - region.min.y) + 0.5F * bh;
  line.as_cell = args.in_cell;
  const gui::Rect placed = body::place_in_cell(ui, line, width, height);

  // Only the vertical move is carried over. The copies a and b keep the unshifted places, so they
  // must not be used for drawing after this.
  const float dy = placed.min.y - region.min.y;
  if (dy != 0.0F) {
    decided.label_rect = shifted(decided.label_rect, dy);
    decided.field_rect = shifted(decided.field_rect, dy);
    decided.ui.reset();  // the leaf's ui follows the label down
  }
  // Takes over the decided step; the field it returns, not the one decided earlier, places the
  // box.
  const label::step::Shown shown = label::step::show(ui, env, request, std::move(decided), std::nullopt);
  const gui::Rect slot = shown.field;
  const gui::Rect box = rtl ? gui::Rect{{slot.max.x - w1, slot.min.y}, {slot.max.x, slot.min.y + bh}}
                            : gui::Rect{{slot.min.x, slot.min.y}, {slot.min.x + w1, slot.min.y + bh}};

  if (ui.is_sizing_pass()) label::step::report_after_reach(ctx, env, side, region, box, width, rtl);

  // The changed environment covers only the run of the control and is put back before the access
  // scope is closed.
  std::optional<tovrin_ui_contract::runtime::env::Restore> restore;
  if (auto inside = label::props::inside(env, side, side.scrub)) {
    // Works on a copy, since the environment in hand may be in use elsewhere.
    auto scoped = std::make_shared<tovrin_ui_contract::runtime::env::Scoped>(*env);
    scoped->item.inside_label = std::move(inside);
    restore.emplace(ctx, Env::install_for(ui, Env(std::move(scoped))));
  }
  run(ui, box);
  restore.reset();
  // Must name the same field id that the label request was given.
  finish_access_scope(ctx, request.field_id);
}

}  // namespace row_detail
}  // namespace tovrin_ui_widgets::choice
