/*
 * Carries a label from request to screen in two stages. `decide_step` builds the label leaf,
 * measures it and has `place::decide` choose the rectangles; `show` consumes that decision, runs
 * the leaf, passes its presses and resets on to the field and opens the field's accessibility
 * scope. Between the stages a caller may move the rectangles, as long as it also drops the
 * prepared child ui. A decision without a leaf is a normal result, for hidden labels and those
 * inside the field, and still opens the scope.
 */
#include "contract/label/step.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::contract::label::step {

namespace {

using layout::column_group::ColumnKey;
namespace scope = runtime::access::scope;

constexpr float STEP_INF = std::numeric_limits<float>::infinity();

// A container may ask for a side label without naming itself: its label is then empty.
const Label& own_label_of(const LabelRequest& request) {
  // Static, so that the returned reference stays valid after the call.
  static const Label NONE{};
  return request.own_label != nullptr ? *request.own_label : NONE;
}

// A custom label replaces the component's own text for display and for accessibility, while the
// colon is still decided from the own label.
const Label& text_label(const LabelRequest& request) {
  if (const auto* c = request.side->kind.custom()) return c->label;
  return own_label_of(request);
}

gui::Layout leaf_layout(bool rtl) {
  return rtl ? gui::Layout::right_to_left(gui::Align::Min) : gui::Layout::left_to_right(gui::Align::Min);
}

// Written as a negated test so that a rectangle with a NaN edge counts as empty too.
bool is_empty_rect(gui::Rect r) { return !(r.min.x <= r.max.x && r.min.y <= r.max.y); }

}  // namespace

// Both stages derive the id here, so the leaf that was laid out and the node the field names as
// its label agree.
gui::Id leaf_id(gui::Id field) { return field.with("label.leaf"); }

place::LeafSize measure_leaf(const gui::Ui& ui, const runtime::env::Env& env, const leaf::LabelLeaf& leaf,
                             float width, ControlSize size_class) {
  const style::cx::StyleCx cx(*env.inherited().tokens, Variants::default_variant(), size_class,
                              env->key);
  const leaf::LabelStyle style = leaf::LabelLeaf::style(leaf.style_key(), cx).style;
  const leaf::LeafLayout l =
      leaf.lay_out(ui.ctx(), style, ui.layout().prefer_right_to_left(), width, std::isfinite(width));
  // The leaf is const, yet it remembers the baseline and height of its latest measurement. The
  // last call therefore has to be the one at the width that is used; `place::decide` keeps to this
  // by measuring the natural size first and the wrapped one after it.
  leaf.baseline = l.baseline;
  leaf.height = l.size.y;
  return {l.size.x, l.size.y, l.baseline};
}

// Needs `request.side` and an environment with tokens, since both are dereferenced without a test.
// The label is neither run nor drawn here; the leaf and its child ui are handed back for `show`.
Decided decide_step(gui::Ui& ui, const runtime::env::Env& env, const LabelRequest& request) {
  const gui::Context& ctx = ui.ctx();
  const SideLabel& side = *request.side;
  const bool rtl = ui.layout().prefer_right_to_left();
  const float gap = props::label_gap(env);
  const auto& tokens = *env.inherited().tokens->tokens;

  Decided out;
  out.reset = scope::last_reset(ctx, request.field_id);
  out.least = request.least;
  out.in_column = request.in_column;
  out.offers_claim = request.offers_claim;
  out.rtl = rtl;
  out.env = env;
  out.field_rect = request.rect;

  const bool hidden = side.kind.hidden();
  // Nothing stands beside the field when its label is hidden and there is no mark, or when the
  // label goes inside the field. The result then has no leaf, and `show` takes its short path.
  if ((request.mark.x == 0.0F && hidden) || side.place.inside()) {
    // An unlabelled field in a labels column lines up with the labelled ones.
    if (hidden && side.place.column()) {
      const auto w = layout::column_group::ambient_width(ctx, ColumnKey::named("labels"), 0.0F);
      if (w && *w > 0.0F && request.room >= gap + *w + request.least) {
        const float width = request.rect.width();
        // The step is clamped to the rectangle's width so that its edges cannot cross. A column of
        // 80 and a gap of 8 move a field 200 wide by 88; a rectangle 84 wide is moved by 84 at
        // most.
        const float skip = std::min(*w, width);
        const float step = skip + std::min(gap, width - skip);
        if (rtl) out.field_rect.max.x -= step;
        else out.field_rect.min.x += step;
      }
    }
    return out;
  }

  leaf::LabelLeaf l;
  const Label resolved = props::resolved_label(env, text_label(request));
  l.text = resolved;
  l.spoken = l.text.plain();
  l.common_mut().id = leaf_id(request.field_id);
  l.common_mut().label = resolved;
  // The reset handle needs both a reset fact recorded for this field and a side label that allows
  // resetting.
  if (out.reset && side.resettable) {
    l.reset_width = tokens.size.handle.sm;
    l.has_reset = true;
    l.modified = out.reset->flag;
    l.reset_text = out.reset->text;
  }
  // A field that scrubs by its label takes the label's drags wherever the label stands.
  l.acts = (request.presses && (side.scrub || scope::has_label_name(ctx, request.field_id))) ||
           scope::scrubs(ctx, request.field_id);
  // A hidden label gets this far when there is a mark to hold. The leaf then shows the mark alone,
  // and the text moves to the tooltip below unless the side label brings its own.
  l.show_text = !hidden || request.mark.x == 0.0F;
  if (l.show_text) l.colon_text = leaf::colon(env, own_label_of(request), side);
  l.after = side.place.after();
  l.link = side.link;
  l.offers_claim = request.offers_claim;
  l.mark_width = request.mark.x;
  l.mark_height = request.mark.y;
  if (side.tooltip) {
    l.common_mut().tooltip = side.tooltip->main;
    l.common_mut().tooltip_disabled = side.tooltip->disabled;
  } else if (!l.show_text) {
    l.common_mut().tooltip = resolved;
  }
  // A glyph takes the place of icon and note, so those two are filled in for the other kinds
  // alone.
  if (const auto* g = side.kind.glyph()) {
    l.glyph = g->glyph.resolved(env);
  } else {
    l.icon = side.icon;
    if (side.note) l.note = props::resolved_label(env, *side.note);
  }

  gui::UiBuilder leaf_builder = gui::UiBuilder{}.rect(request.rect).with_layout(leaf_layout(rtl));
  leaf_builder.access_parent = request.access_parent;
  gui::Ui leaf_ui = ui.new_child(std::move(leaf_builder));
  const bool has_glyph = l.glyph.has_value();
  // `LeafMeasure` keeps references to callables and does not own them, so both lambdas are named
  // locals that outlive the call to `decide`. They also refer to `l` and `leaf_ui`, which may be
  // moved out once the placement is done.
  const auto natural = [&] { return measure_leaf(leaf_ui, env, l, STEP_INF, request.size_class); };
  const auto wrapped = [&](float w) { return measure_leaf(leaf_ui, env, l, w, request.size_class); };
  const place::LeafMeasure measure{natural, wrapped};
  const place::Placed placed = place::decide(leaf_ui, env, request, measure, has_glyph, {request.rect, rtl});
  out.label_rect = placed.label;
  out.field_rect = placed.field;
  out.column_width = placed.column_width;

  if (request.mark.x > 0.0F) {
    const gui::Rect lr = out.label_rect;
    // The mark stands at the label's trailing end, short of the reset handle. In a label from 0 to
    // 100 with a handle of 12 and a mark of 10, the area is 88 and the mark starts at 78; right to
    // left it starts at 12, beside the handle.
    const float area = std::min(lr.width(), std::max(lr.width() - l.reset_width, 0.0F));
    const float x = rtl ? lr.max.x - area : lr.min.x + std::max(area - request.mark.x, 0.0F);
    // Centred on the height of the latest measurement, so this has to follow `decide`. A label 20
    // high puts a mark of 10 at an offset of 5.
    const float y = lr.min.y + l.height / 2.0F - request.mark.y / 2.0F;
    out.mark_rect = {{x, y}, {x + request.mark.x, y + request.mark.y}};
  }
  out.leaf.emplace(std::move(l));
  out.ui.emplace(std::move(leaf_ui));
  return out;
}

std::optional<std::string> description(const runtime::env::Env& env, const SideLabel& side, const Label* notes) {
  std::string out;
  bool any = false;
  // The separator goes in front of each part but the first, so "Optional" and "In pixels" become
  // "Optional. In pixels", and a single part stays as it is.
  const auto add = [&](const Label& l) {
    if (any) out += ". ";
    out += env.text_of(l);
    any = true;
  };
  if (side.note) add(*side.note);
  if (notes != nullptr && !notes->empty()) add(*notes);
  if (!any) return std::nullopt;
  return out;
}

namespace {

// `room` is passed in for its buffer and its old content is overwritten. `translated` has to live
// until `assign` has copied the text, because the view may point into it.
scope::FieldLabel filled_field_label(std::string room, const runtime::env::Env& env, const LabelRequest& request,
                                     gui::Id label_id, gui::Rect label_rect) {
  scope::FieldLabel f;
  f.text = std::move(room);
  std::shared_ptr<const std::string> translated;
  f.text.assign(env.view_of(text_label(request), translated));
  f.description = description(env, *request.side, request.notes);
  f.label_node = label_id;
  f.anchor = label_rect;
  // Bit 1 carries the request's access flag; `show` adds the higher bits once the label has run.
  f.flags = request.access_flag ? 1U : 0U;
  return f;
}

}  // namespace

scope::FieldLabel field_label(const runtime::env::Env& env, const LabelRequest& request, gui::Id label_id,
                              gui::Rect label_rect) {
  return filled_field_label({}, env, request, label_id, label_rect);
}

scope::FieldLabel field_label(const gui::Context& ctx, const runtime::env::Env& env, const LabelRequest& request,
                              gui::Id label_id, gui::Rect label_rect) {
  // Filled into the room of a finished label's text: a steady frame makes no new one.
  return filled_field_label(scope::spare_text(ctx), env, request, label_id, label_rect);
}

// Takes the decision by value and uses it up, because leaf and child ui are moved out of it.
// `field` is optional: a caller may pass none and run its control in the returned rectangle.
Shown show(gui::Ui& ui, const runtime::env::Env& env, const LabelRequest& request, Decided decided,
           std::optional<FieldFn> field) {
  const gui::Context& ctx = ui.ctx();
  Shown out{decided.label_rect, decided.field_rect, decided.mark_rect, false, false};

  // Without a leaf the scope is opened with no label node and an empty anchor, though the text is
  // still filled in. `field` is not called on this path.
  if (!decided.leaf) {
    scope::begin(ctx, request.field_id, request.node_id, field_label(ctx, env, request, gui::Id{}, gui::Rect::nothing()));
    scope::place_controls(ctx, request.field_id, decided.field_rect.min.y);
    return out;
  }

  const gui::Id label_id = leaf_id(request.field_id);
  // A placeholder that the block below overwrites, needed because the result has to exist outside
  // that block.
  leaf::LeafOutput ran{Response{gui::Response(ctx, ctx.viewport_id(), gui::WidgetRect{})}};
  {
    // Empty when the caller moved the rectangles after the decision; the child is then built at
    // the label's present place.
    if (!decided.ui) {
      gui::UiBuilder b = gui::UiBuilder{}.rect(decided.label_rect).with_layout(leaf_layout(decided.rtl));
      b.access_parent = request.access_parent;
      decided.ui.emplace(ui.new_child(std::move(b)));
    }
    gui::Ui& leaf_ui = *decided.ui;
    leaf_ui.shrink_clip_rect(decided.label_rect);
    // Installs the label's environment for the leaf alone. The block ends before the field runs,
    // so the field sees the earlier environment again.
    const runtime::env::Restore restore(ctx, runtime::env::Env::install_for(leaf_ui, decided.env));
    std::optional<leaf::LabelLeaf> slot(std::move(*decided.leaf));
    ran = contract::show_leaf(slot, leaf_ui, Placement::at(decided.label_rect));
  }

  // A double press on the label resets the whole field just as the handle does, provided there is
  // something to reset.
  if (decided.reset && (ran.double_pressed || ran.reset_pressed)) {
    runtime::keys::intents::route_whole_reset(ctx, request.field_id);
    out.reset = true;
  }
  out.pressed = ran.pressed;
  if (field) (*field)(ui, decided.field_rect);

  scope::FieldLabel label = field_label(ctx, env, request, label_id, decided.label_rect);
  // Flags: 2 the label was pressed, 4 activated as a label, 8 activated as a link.
  if (ran.pressed) label.flags |= 2U;
  if (ran.activated) label.flags |= request.side->link ? 8U : 4U;
  // Activating a label moves the focus to its field, but a link label leaves the focus where it
  // is.
  label.focus_on_press = ran.activated && !request.side->link;
  scope::begin(ctx, request.field_id, request.node_id, std::move(label));
  scope::place_controls(ctx, request.field_id, decided.field_rect.min.y);
  if (decided.offers_claim) scope::offer_claim(ctx, decided.label_rect);
  return out;
}

// Works on a copy of `base`, so one base can serve several leaves: rectangle, ids, label, side and
// mark come from `flow`, the rest stays shared. `offset` moves the rectangle down before anything
// is decided.
LeafPlaced show_leaf(gui::Ui& ui, const runtime::env::Env& env, const FlowLeaf& flow, const LabelRequest& base,
                     FieldFn field, float offset) {
  LabelRequest request = base;
  request.rect = {{flow.rect.min.x, flow.rect.min.y + offset}, {flow.rect.max.x, flow.rect.max.y + offset}};
  request.field_id = flow.id.with("label.field");
  request.node_id = flow.id;
  request.own_label = flow.own_label;
  request.side = flow.side;
  request.mark = flow.mark;
  Decided decided = decide_step(ui, env, request);
  // Read before the decision is moved into `show`. Without a leaf the callback is withheld, and
  // the caller gets the field's rectangle back unused.
  const bool leafless = !decided.leaf;
  Shown shown = show(ui, env, request, std::move(decided), leafless ? std::nullopt : std::optional<FieldFn>(std::move(field)));
  return {leaf_id(request.field_id), shown};
}

// Starts a new row when control and label would not fit in what is left of this one. It matters in
// horizontal layouts that wrap; elsewhere it returns at once.
void wrap_before(gui::Ui& ui, const runtime::env::Env& env, const Label& own, const SideLabel& side,
                 float field_width) {
  const gui::Layout& layout = ui.layout();
  if (!layout.is_horizontal() || !layout.main_wrap) return;
  const gui::Rect avail = ui.available_rect_before_wrap();
  const bool rtl = layout.main_dir == gui::Direction::RightToLeft;
  const gui::Rect cursor = ui.cursor();
  const gui::Rect area = ui.max_rect();
  // Already at the start of a row, within half a unit: wrapping here would leave an empty row and
  // gain no width.
  if (rtl ? std::abs(area.max.x - cursor.max.x) <= 0.5F : std::abs(cursor.min.x - area.min.x) <= 0.5F) return;
  if (!std::isfinite(avail.width())) return;
  float label_w = 0.0F;
  if (!side.kind.hidden() && !side.place.inside()) {
    leaf::LabelLeaf l;
    const Label* custom = side.kind.custom() != nullptr ? &side.kind.custom()->label : &own;
    l.text = props::resolved_label(env, *custom);
    label_w = measure_leaf(ui, env, l, STEP_INF, ControlSize::Small).width + props::label_gap(env);
  }
  // With 100 left, a control of 16, a label of 90 and a gap of 8 need 114, so the row breaks. A
  // hidden or inside label adds nothing, and the control's width decides alone.
  if (avail.width() < field_width + label_w) {
    // A frame at the row's end moves the cursor past it, so the next placement starts a new row.
    const float x = rtl ? avail.min.x : avail.max.x;
    // Taking the lower of the cursor's bottom and that of the content so far lets the next row
    // start below the tallest item placed.
    const float bottom = std::max(cursor.max.y, ui.min_rect().max.y);
    ui.advance_cursor_after_rect({{x, cursor.min.y}, {x, bottom}});
  }
}

bool in_column(const gui::Ui& ui) { return ui.layout().is_vertical(); }

void report_after_reach(const gui::Context& ctx, const runtime::env::Env& env, const SideLabel& side, gui::Rect first,
                        gui::Rect second, float reach, bool rtl) {
  if (!side.place.after() || is_empty_rect(first) || is_empty_rect(second)) return;
  // The distance by which the control was indented past the region's leading edge. Zero means
  // there was no labels column to clear, so there is nothing to report.
  const float a = rtl ? first.max.x - second.max.x : second.min.x - first.min.x;
  if (!(a > 0.0F)) return;
  const ColumnKey key = ColumnKey::named("labels");
  const auto group = layout::column_group::report_beyond(ctx, std::span<const ColumnKey>(&key, 1));
  if (!group) return;
  layout::column_group::report(ctx, group->first,
                               layout::column_group::Report::one(key, reach - (a - props::label_gap(env))));
}

}  // namespace tovrin_ui_contract::contract::label::step
