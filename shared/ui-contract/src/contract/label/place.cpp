/*
 * Turns a measured label and the request around it into two rectangles, one for the label and one
 * for the field. The natural size comes first, since the width at which an `After` label wraps,
 * the column width and the stacking test all build on it. `Before` and `After` placements are
 * worked out here and return early; the others end in `place_label`, whose result is then nudged.
 * Nothing is drawn, but the shared column widths and the field's stored baseline are read from the
 * context, so the result depends on more than the arguments.
 */
#include "contract/label/place.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "contract/label/step.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "layout/label.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::contract::label::place {

namespace {

using layout::column_group::ColumnKey;
constexpr float PLACE_INF = std::numeric_limits<float>::infinity();

// Falls back to 0 without an environment or tokens, which leaves a `Before` field no width of its
// own. Each size class other than Small takes the `md` value.
float control_size(const runtime::env::Env& env, style::control_size::ControlSize size_class) {
  if (!env || !env.inherited().tokens) return 0.0F;
  const auto& c = env.inherited().tokens->tokens->size.control;
  return size_class == style::control_size::ControlSize::Small ? c.sm : c.md;
}

// An environment that sets no scheme counts as the default one, so callers need not tell the two
// apart.
bool default_scheme(const runtime::env::Env& env) {
  const auto s = props::label_scheme(env);
  return !s || *s == props::LabelScheme::Kind::Default;
}

gui::Rect from_behavior(const tovrin_behavior::geom::Rect& r) { return {{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }

}  // namespace

Placed decide(gui::Ui& ui, const runtime::env::Env& env, const step::LabelRequest& request,
              const LeafMeasure& leaf, bool has_glyph, Area area) {
  const gui::Context& ctx = ui.ctx();
  const props::SideLabel& side = *request.side;
  const float gap = props::label_gap(env);
  const bool rtl = area.rtl;
  const gui::Rect a = area.rect;
  const bool after = side.place.after();

  // 1. An `After` label in a labels column indents its field past the column, room permitting.
  float g = 0.0F;
  if (after && request.in_column && default_scheme(env)) {
    const auto w = layout::column_group::ambient_width(ctx, ColumnKey::named("labels"), 0.0F);
    // With a column of 80, a gap of 8 and a least width of 16, the room must be at least 104; the
    // field then starts 88 in. With less room the indent stays 0 rather than squeezing the field.
    if (w && *w > 0.0F && request.room >= request.least + *w + gap) g = *w + gap;
  }

  // 2 and 3. The natural size; an `After` label wraps to what the field leaves it.
  LeafSize size = leaf.natural();
  if (after && !request.compact) {
    // In an area of 200 with an indent of 88, a least width of 16 and a gap of 8, the label keeps
    // 88. Measuring again also updates the height and baseline used below, so `size` must not be
    // read before this point.
    const float avail = std::max(0.0F, a.width() - g - request.least - gap);
    if (size.width > avail) size = leaf.wrapped(avail);
  }
  const float lw = size.width;
  const float lh = size.height;

  // 4. The label's width and what it needs beside the field.
  float u = lw;
  float s = 0.0F;
  if (side.place.column()) {
    // Glyph labels share a column of their own, so a short glyph is not padded to the width of the
    // text labels.
    const ColumnKey key = ColumnKey::named(has_glyph ? "glyphs" : "labels");
    const auto w = layout::column_group::ambient_width(ctx, key, lw);
    // A missing scheme compares unequal to `OwnWidths`, so it shares the column width as well.
    const bool shared = props::label_scheme(env) != props::LabelScheme::Kind::OwnWidths;
    if (w && *w > 0.0F && shared) u = *w;
    s = gap + u + request.least;
  } else if (const auto* sized = std::get_if<props::place::Sized>(&side.place.v)) {
    // An exact track caps the label's width: 120 with a label of 90 gives 90, with a label of 150
    // gives 120. Other track kinds keep the natural width.
    if (sized->kind == layout::body::TrackKind::Exact) u = std::isnan(lw) ? sized->value : std::min(sized->value, lw);
    s = PLACE_INF;
  } else if (std::holds_alternative<props::place::Above>(side.place.v)) {
    s = PLACE_INF;
  }

  // 8. Before: the field takes a control-sized box at the row's trailing end, or the width a
  // container's body keeps.
  if (side.place.before()) {
    // A missing, infinite, NaN or negative width falls back to the control size.
    const bool own = request.field_width && std::isfinite(*request.field_width) && *request.field_width >= 0.0F;
    const float c = own ? *request.field_width : control_size(env, request.size_class);
    const float right = request.compact ? a.min.x + gap + lw + c : a.max.x;
    const float span_w = right - a.min.x;
    // The field's width is taken off first and the label gets what is left. In a span of 200 with
    // a field of 24, a gap of 8 and a label of 60, the label area is 176 and the field runs from
    // 176 to 200. If the field needs more than the span, the label shrinks to 0 and the field
    // fills the span.
    const float label_area = std::max(span_w - c, 0.0F);
    const float label_w = std::min(lw, std::max(label_area - gap, 0.0F));
    const float top = a.min.y + std::max(a.height() - lh, 0.0F) / 2.0F;
    Placed p;
    if (!rtl) {
      p.label = {{a.min.x, top}, {a.min.x + label_w, top + lh}};
      p.field = {{a.min.x + label_area, a.min.y}, {right, a.max.y}};
    } else {
      const float left = a.max.x - span_w;
      p.label = {{a.max.x - label_w, top}, {a.max.x, top + lh}};
      p.field = {{left, a.min.y}, {a.max.x - label_area, a.max.y}};
    }
    return p;
  }

  // 5. Stacking.
  bool stacked = false;
  if (std::isinf(s) || s > request.room) {
    // An infinite need stacks `Above` and `Sized` labels whatever the room. A column label that
    // does not fit stays beside its field when the request is compact or asks to keep it there.
    stacked = !(side.place.column() && (request.keep_beside || request.compact));
    if (stacked && !request.compact) u = std::min(u, a.width());
  }
  const bool above_like = !side.place.column() && !after;
  Placed out;
  out.column_width = above_like ? u : 0.0F;

  // 6. The span the row takes.
  float n = 0.0F;
  if (after && request.compact) {
    n = request.least + g + gap + lw;
  } else if (request.compact && stacked) {
    n = std::max(u, request.least);
  } else {
    n = stacked ? 0.0F : s;
  }
  gui::Rect span = a;
  if (request.compact) {
    span = {a.min, {a.min.x + n, a.max.y}};
  } else if (a.width() < n) {
    // A row that needs more than the area grows past its trailing end, so the leading edge stays
    // in line with the rows around it.
    if (rtl) span.min.x = a.max.x - n;
    else span.max.x = a.min.x + n;
  }

  // 7. After: the field first, then the gap, then the label, mirrored right to left.
  if (after) {
    const float width = span.width();
    // Each part is clamped to what the parts before it leave: indent, field, gap, then label. In a
    // span of 60 with no indent, a field of 16 and a gap of 8, a label of 90 is cut to 36, and no
    // width goes negative.
    const float skip = std::min(g, std::max(width, 0.0F));
    const float rest = std::max(width - skip, 0.0F);
    const float field_w = std::max(0.0F, std::min(rest, request.least));
    const float gap_w = std::min(rest - field_w, gap);
    const float label_room = std::max(rest - field_w - gap_w, 0.0F);
    const float label_w = std::min(lw, label_room);
    float label_top = a.min.y;
    float field_top = a.min.y;
    if (request.centre) {
      const float h = std::max(a.height(), lh);
      label_top = a.min.y + (h - lh) / 2.0F;
      field_top = a.min.y + (h - a.height()) / 2.0F;
    } else {
      // Positive `m` moves the label down, negative moves the field down, so neither rises above
      // the area. A field baseline at 14 and a label baseline at 11 put the label 3 lower. With
      // neither a baseline nor a middle stored for this field, the two tops line up.
      float m = 0.0F;
      if (const auto base = runtime::layout_memory::read(ctx, runtime::access::scope::baseline_key(request.field_id))) {
        m = base->y - size.baseline;
      } else if (const auto mid =
                     runtime::layout_memory::read(ctx, runtime::access::scope::middle_key(request.field_id))) {
        m = mid->y - lh / 2.0F;
      }
      label_top = a.min.y + std::max(m, 0.0F);
      field_top = a.min.y + std::max(-m, 0.0F);
    }
    // Centring moves the field at its full height; baseline alignment lowers the top alone and
    // keeps the bottom edge in place.
    const float field_bottom = request.centre ? field_top + a.height() : a.max.y;
    if (!rtl) {
      const float x0 = span.min.x + skip;
      out.field = {{x0, field_top}, {x0 + field_w, field_bottom}};
      const float lx = x0 + field_w + gap_w;
      out.label = {{lx, label_top}, {lx + label_w, label_top + lh}};
    } else {
      const float x1 = span.max.x - skip;
      out.field = {{x1 - field_w, field_top}, {x1, field_bottom}};
      const float lx = x1 - field_w - gap_w;
      out.label = {{lx - label_w, label_top}, {lx, label_top + lh}};
    }
    return out;
  }

  // 9. The label-column placement does the rest.
  const tovrin_behavior::label_column::LabelColumn column{u, stacked ? PLACE_INF : 0.0F, gap};
  const float label_w = std::min(lw, u);
  const auto placed = layout::label::place_label(ui, request.field_id, column, span, label_w, lh, size.baseline);
  out.label = from_behavior(placed.label);
  out.field = from_behavior(placed.field);
  // In the default scheme a label narrower than its column moves to the column's far side, next to
  // the field: a label of 50 in a column of 80 moves by 30, to the left when the direction is
  // right to left. Stacked labels stay where they are.
  if (!placed.stacked && default_scheme(env)) {
    const float move = std::max(u - out.label.width(), 0.0F);
    const float dx = rtl ? -move : move;
    out.label.min.x += dx;
    out.label.max.x += dx;
  }
  return out;
}

}  // namespace tovrin_ui_contract::contract::label::place
