/*
 * Draws a square box holding a tick, a dash or nothing, and turns presses and sweeps into edits of
 * a bound boolean. A resolved style fixes the side that measuring reports and painting centres in
 * its rectangle, so both must read the same style. Input is handled apart from drawing: one step
 * writes the new value through the context, the other reads value, validity and motion into a look
 * state and hands them to a painter routine that needs no widget context. A box built with a fixed
 * state is drawn from that state in place of the bound value.
 */
#include "tovrin_ui_widgets/choice/check.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/widget_source.hpp"
#include "buttons/buttons.hpp"
#include "choice/marks.hpp"
#include "tovrin_ui_widgets/choice/row.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::check::Checkbox);

namespace tovrin_ui_widgets::choice::check {

using namespace tovrin_ui_contract::widget;

namespace check_local {
namespace draw = tovrin_ui_contract::primitives::draw;
namespace surface = tovrin_ui_contract::style::surface;
using tovrin_theme::stateful::Flags;

// Every check box of a viewport sweeps with every other.
constexpr char SWEEP_KEY = 0;

FocusRing focus_of(const tovrin_theme::tokens::Tokens& t) {
  return {t.stroke.focus, token(t, ColorToken::LineFocus), 0.0F};
}
}  // namespace check_local

// Mixed wins over the value, so showing(true, true, false) is drawn as a dash; an absent value
// that is not mixed is drawn as unchecked.
Checkbox Checkbox::showing(std::optional<bool> v, bool mixed, bool scrim_look) {
  Checkbox c;
  c.scrim = scrim_look;
  c.fixed = mixed ? Shown::Mixed : v.value_or(false) ? Shown::Checked : Shown::Unchecked;
  return c;
}

Styled<CheckboxStyle> Checkbox::style(const CheckboxStyleKey& key, const StyleCx& cx) {
  using namespace check_local;
  const auto& t = cx.tokens();
  const auto tok = [&](ColorToken c) { return token(t, c); };
  CheckboxStyle s;
  // Set before the branch, so the scrim look carries the focus ring too.
  s.ring = focus_of(t);
  const float icon = cx.by_size(t.size.icon.sm, t.size.icon.md);
  if (key.scrim) {
    // The scrim box is smaller than the themed one, and its minimum height is the box itself
    // instead of a control row: an icon size of 20 gives a side and height of 12.
    s.size = 0.6F * icon;
    s.sizes.min_height = s.size;
    s.mark = StateColors::all(tok(ColorToken::TextOnStrong));
    SurfaceLook& box = s.indicator;
    box.fill = StateColors::all(tok(ColorToken::SurfaceScrim));
    box.ring = StateColors::all(tok(ColorToken::TextFaint));
    box.ring_width = t.stroke.thin;
    box.radius = gui::CornerRadius::same(2);
    box.kind = SurfaceKind::Well;
    box.plain_border = false;
    return {s, false};
  }
  s.size = icon;
  // Control heights stop at the medium step.
  s.sizes.min_height = buttons::row_height(cx.app_values(), cx.control_height());
  s.indicator = indicator(cx, gui::CornerRadius::same(surface::radius_byte(t.shape.radius.control)));
  s.mark = mark(cx);
  return {s, false};
}

tovrin_behavior::sense::Sense Checkbox::sense() const {
  using tovrin_behavior::sense::Sense;
  return Sense::CLICK | Sense::DRAG | Sense::FOCUS;
}

// The side of the box alone; a label takes no part in this size.
gui::Vec2 Checkbox::measure(MeasureCx<Checkbox>& m) const {
  const float side = m.style().size;
  return {side, side};
}

void Checkbox::update(gui::Ui& ui, Cx<Checkbox>& cx) const {
  using namespace check_local;
  const bool* shown = cx.value();
  const std::optional<bool> a = shown != nullptr ? std::optional<bool>(*shown) : std::nullopt;
  const bool editable = ui.is_enabled() && !cx.read_only();
  // A sweep is tried first and ends the update when it yields a value. Without the return below,
  // an activation seen in the same pass could flip the box the sweep had just set.
  if (const auto v = cx.swept(&SWEEP_KEY, a, editable)) {
    // An equal value needs no write, except when mixed: there the value behind the dash may
    // already equal the swept one, and only a write makes the choice definite.
    if (!cx.mixed() && a == v) return;
    cx.set(*v);
    return;
  }
  // Mixed and absent values both go to true; otherwise true becomes false and false becomes true.
  if (cx.activation().kind != Activation::Kind::None) cx.set(cx.mixed() || !a ? true : !*a);
}

std::optional<bool> Checkbox::reset_value() const {
  // Presence is tested, not the value, so a default of false is still returned as a reset target.
  if (value.default_value) return *value.default_value;
  return std::nullopt;
}

// Only the centre of rect is used; the side comes from the style, so a smaller rect does not
// shrink the box. The caller must keep value and mixed in step with the flags in state, since the
// first two pick the mark and the flags pick the colours.
void Checkbox::paint_box(const gui::Painter& painter, const tovrin_theme::tokens::Tokens& tokens,
                         const CheckboxStyle& s, gui::Rect rect, std::optional<bool> value, bool mixed,
                         const LookState& state, float pixels_per_point) {
  using namespace check_local;
  const gui::Pos2 c = rect.center();
  const float side = s.size;
  // Written as a negated comparison so that a NaN side is turned away along with zero and negative
  // ones.
  if (!std::isfinite(c.x) || !std::isfinite(c.y) || !(side > 0.0F)) return;
  const gui::Rect box{{c.x - side / 2.0F, c.y - side / 2.0F}, {c.x + side / 2.0F, c.y + side / 2.0F}};
  // One list kept per thread: a steady frame allocates nothing for its boxes.
  static thread_local std::vector<gui::Shape> shapes;
  shapes.clear();
  draw::append_surface_look_shapes(shapes, tokens, s.indicator, state, box, false, pixels_per_point);
  // The box goes to the painter before its mark, so the tick or dash lies on top of the fill.
  for (gui::Shape& shape : shapes) painter.add(std::move(shape));
  // The shapes were moved from; clearing drops their husks but leaves the vector's storage for the
  // next box.
  shapes.clear();
  const gui::Color32 ink = s.mark.resolve(state.state, state.flags, state.mix);
  const gui::PathStroke stroke{tokens.stroke.medium, ink};
  if (mixed) {
    // The dash spans half the box: at a width of 16 it runs from 4 left of the centre to 4 right
    // of it.
    const float w = box.width();
    painter.add(gui::Shape::line(gui::Points{{c.x - w / 4.0F, c.y}, {c.x + w / 4.0F, c.y}}, stroke));
  } else if (value.value_or(false)) {
    // Maps fractions of the box to points. In a box of 20 at the origin the tick runs from (4.4,
    // 10.4) down to (8.4, 14.4) and up to (15.6, 6).
    const auto at = [&](float fx, float fy) {
      return gui::Pos2{box.min.x + fx * box.width(), box.min.y + fy * box.height()};
    };
    painter.add(gui::Shape::line(gui::Points{at(0.22F, 0.52F), at(0.42F, 0.72F), at(0.78F, 0.30F)}, stroke));
  }
}

void Checkbox::paint(PaintUi& p, Cx<Checkbox>& cx) const {
  using namespace check_local;
  const auto m = cx.motion();
  std::optional<bool> v;
  bool mixed = false;
  if (fixed) {
    mixed = *fixed == Shown::Mixed;
    v = *fixed == Shown::Checked;
  } else {
    mixed = cx.mixed();
    if (const bool* b = cx.value()) v = *b;
  }
  std::uint32_t bits = 0;
  // Checked and mixed are kept exclusive: a true value under a mixed state sets only the mixed
  // bit.
  if (v.value_or(false) && !mixed) bits |= Flags::CHECKED;
  if (mixed) bits |= Flags::MIXED;
  if (p.invalid()) bits |= Flags::INVALID;
  if (p.warn()) bits |= Flags::WARN;
  // A fixed state jumps straight to 0 or 1, with mixed counting as on, while a bound one follows
  // the animated amount. Hover and press come from the motion in both cases.
  const float on = fixed ? (bits & (Flags::CHECKED | Flags::MIXED)) != 0 ? 1.0F : 0.0F : m.on;
  const LookState state{Flags{bits}, {m.hover, m.press, on}, m.mode};
  const auto& ui = p.ui();
  // The placed box: the response also covers the label it claims.
  paint_box(ui.painter(), *p.tokens().tokens, cx.style(), cx.content_rect(), v, mixed, state, ui.ctx().pixels_per_point());
}

// Callable only on an expiring box: its contents move into a local slot that lives until the flow
// call returns.
EditResponse<bool> Checkbox::show(gui::Ui& ui) && {
  std::optional<Checkbox> slot(std::move(*this));
  return choice::show_leaf_in_flow(slot, ui);
}

}  // namespace tovrin_ui_widgets::choice::check
