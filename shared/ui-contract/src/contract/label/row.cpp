/*
 * Shows a control and its label as one row, either in the flow of a layout or inside a rectangle
 * the caller has fixed. Both paths build a label request, let the label step decide the
 * rectangles, show the label, run the control and then close its accessibility scope. The label
 * step opens that scope, so the control has to run between `step::show` and `finish`. In the flow
 * the decision comes before space is taken, because the row's size follows from it.
 */
#include "tovrin_ui_contract/contract/label/row.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "contract/label/leaf.hpp"
#include "tovrin_ui_contract/contract/label/props.hpp"
#include "contract/label/step.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"

namespace tovrin_ui_contract::contract::label::row {

namespace {

namespace body = layout::body;
namespace column_group = layout::column_group;

// A choice control's label goes after it.
const props::SideLabel& lr_after_side() {
  // The request stores a pointer to this value, so it is a static that outlives each call.
  static const props::SideLabel side = [] {
    props::SideLabel s;
    s.place.v = props::place::After{};
    return s;
  }();
  return side;
}

// A field's label goes where the environment's scheme puts it.
const props::SideLabel& lr_field_side() {
  static const props::SideLabel side{};
  return side;
}

// What both rows ask of the label step: the label in `rect` beside a control of least width `least`.
step::LabelRequest lr_request(const gui::Ui& ui, const LabelledRow& row, const props::SideLabel& side, gui::Rect rect,
                              float least) {
  // The request points at the row's label and at `side` without copying them, so both must live
  // until the label has been shown. Field and node share the row's id here; the flow row gives its
  // field another one.
  step::LabelRequest request;
  request.rect = rect;
  request.field_id = row.id;
  request.node_id = row.id;
  request.own_label = row.label;
  request.side = &side;
  request.room = rect.width();
  request.least = least;
  request.in_column = step::in_column(ui);
  request.presses = true;
  request.access_flag = row.enabled;
  return request;
}

gui::Rect lr_shifted(gui::Rect r, float dy) { return {{r.min.x, r.min.y + dy}, {r.max.x, r.max.y + dy}}; }

void lr_flow_row(gui::Ui& ui, const LabelledRow& row, bool in_cell, MeasureFn measure, RunFn run) {
  const gui::Context& ctx = ui.ctx();
  const runtime::env::Env env = runtime::env::Env::of(ui);
  const gui::Vec2 natural = measure();
  const float bw = natural.x;
  const float bh = natural.y;
  const props::SideLabel& side = lr_after_side();
  const bool rtl = ui.layout().prefer_right_to_left();

  // This may move the cursor to a new row, so it must come before the region is read. A grid cell
  // is placed by its grid and does not wrap here.
  if (!in_cell) step::wrap_before(ui, env, *row.label, side, bw);
  gui::Rect region = in_cell ? body::flow_region(ui) : ui.available_rect_before_wrap();
  // A cell without a bound on its right would give the label infinite room, and it could not wrap;
  // the available width takes its place.
  if (in_cell && !std::isfinite(region.max.x)) region.max.x = region.min.x + ui.available_width();

  step::LabelRequest request = lr_request(ui, row, side, {region.min, {region.max.x, region.min.y + bh}}, bw);
  request.field_id = row.id.with("label.field");
  request.offers_claim = true;
  step::Decided decided = step::decide_step(ui, env, request);
  const gui::Rect a = decided.label_rect;
  const gui::Rect b = decided.field_rect;
  // Without a label the step leaves the empty rectangle, which has to stay out of the size
  // computed below.
  const bool has_label = a.min.x <= a.max.x && a.min.y <= a.max.y;

  // The row hugs the control and its label: this toolkit lays out no grids of its own.
  const float w1 = std::min(b.width(), bw);
  const float label_bottom = has_label ? a.max.y : b.min.y;
  // Measured from the region's top to the lower of the two bottoms. A control 16 high that was
  // pushed down by 2 ends at 18; a label that ends at 20 makes the row 20 high.
  const float height = std::max(std::max(b.min.y + bh, label_bottom) - region.min.y, bh);
  float width = 0.0F;
  if (rtl) {
    // The row reaches from its leading edge to whichever of label and control ends farther out,
    // measured from the right when the direction is right to left.
    width = region.max.x - std::min(b.max.x - w1, has_label ? a.min.x : b.max.x - w1);
  } else {
    width = std::max(b.min.x + w1, has_label ? a.max.x : b.min.x + w1) - region.min.x;
  }
  body::LineFacts line;
  // The control's vertical middle marks the first line: pushed down by 2 and 16 high, it gives 10.
  line.first_line = (b.min.y - region.min.y) + 0.5F * bh;
  line.as_cell = in_cell;
  const gui::Rect placed = body::place_in_cell(ui, line, width, height);

  // The cell may put the row lower or higher than the decision assumed, so both rectangles move by
  // the difference. The child ui was built for the old place; once it is dropped, `step::show`
  // builds another from the moved label rectangle.
  const float dy = placed.min.y - region.min.y;
  if (dy != 0.0F) {
    decided.label_rect = lr_shifted(decided.label_rect, dy);
    decided.field_rect = lr_shifted(decided.field_rect, dy);
    decided.ui.reset();  // the control's ui follows the label down
  }
  const step::Shown shown = step::show(ui, env, request, std::move(decided), std::nullopt);
  const gui::Rect slot = shown.field;
  // The control keeps its natural size at the leading end of its slot, even when the slot is wider
  // or taller.
  const gui::Rect box = rtl ? gui::Rect{{slot.max.x - w1, slot.min.y}, {slot.max.x, slot.min.y + bh}}
                            : gui::Rect{{slot.min.x, slot.min.y}, {slot.min.x + w1, slot.min.y + bh}};

  if (ui.is_sizing_pass()) step::report_after_reach(ctx, env, side, region, box, width, rtl);

  run(ui, box);
  runtime::access::scope::finish(ctx, request.field_id, std::nullopt);
}

}  // namespace

// A control already inside a label gets no second row around it, and an empty label gets none
// either.
bool wants_row(const gui::Ui& ui, const Label& label) {
  return !label.empty() && !runtime::access::scope::in_label(ui.ctx());
}

// `measure` runs before the label is shown and `run` after it, both within this call, so what they
// refer to need only live that long.
void show_in_flow(gui::Ui& ui, const LabelledRow& row, MeasureFn measure, RunFn run) {
  const auto cell = body::grid_cell(ui);
  if (!cell) {
    lr_flow_row(ui, row, false, measure, run);
    return;
  }
  // The cell's label column lines up with the same column of the grid's other rows.
  column_group::ColumnGroup::cell(ui.ctx(), cell->body, cell->column, cell->content_sized,
                                  [&] { lr_flow_row(ui, row, true, measure, run); });
}

void show_in(gui::Ui& ui, const runtime::env::Env& env, const LabelledRow& row, gui::Rect rect, gui::Vec2 natural,
             RunFn run) {
  const step::LabelRequest request = lr_request(ui, row, lr_field_side(), rect, natural.x);
  step::Decided decided = step::decide_step(ui, env, request);
  const step::Shown shown = step::show(ui, env, request, std::move(decided), std::nullopt);
  gui::Rect field = shown.field;
  // The field keeps the width it was given, but its height is cut to the natural one: a slot of 40
  // with a natural height of 24 ends at 24. A lower slot stays as it is, and a NaN height turns
  // the cut off.
  if (!std::isnan(natural.y) && field.min.y + natural.y < field.max.y) field.max.y = field.min.y + natural.y;
  run(ui, field);
  runtime::access::scope::finish(ui.ctx(), request.field_id, std::nullopt);
}

// Gives the labels column the width of a label without showing it. The text is resolved and the
// colon added first, as for a shown label, so that the measured width agrees. The call on the
// column is made for its effect and its result is dropped.
void report_label_width(const gui::Ui& ui, const runtime::env::Env& env, const Label& label) {
  leaf::LabelLeaf leaf;
  leaf.text = props::resolved_label(env, label);
  leaf.colon_text = leaf::colon(env, label, lr_field_side());
  const float width =
      step::measure_leaf(ui, env, leaf, std::numeric_limits<float>::infinity(), step::ControlSize::Small).width;
  (void)column_group::ambient_width(ui.ctx(), column_group::ColumnKey::named("labels"), width);
}

}  // namespace tovrin_ui_contract::contract::label::row
