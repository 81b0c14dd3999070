/*
 * Builds one control from a slider and a number field that edit the same number. Measure and paint
 * each turn the shared settings into fresh child widgets through Look, run them under fixed child
 * keys, and place them in one row or with the field above the slider. Measure leaves the field's
 * natural width in field_width, which paint reads, so an inline layout depends on a measure having
 * run first. Paint then rewrites the events of both children as edits of the pair's value and
 * queues them, and finish adds the alert that paint stored.
 */
#include "tovrin_ui_widgets/form/slider_field.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>

#include <tovrin_behavior/codec.hpp>

#include "tovrin_ui_contract/contract/label/row.hpp"
#include "tovrin_ui_contract/widget_source.hpp"

namespace tovrin_ui_widgets::form::slider_field {

using namespace tovrin_ui_contract::widget;

// Lets only a finite step above zero through, so callers can treat a missing step and an unusable
// one (zero, negative, infinite or NaN) alike.
std::optional<double> usable_step(std::optional<double> step) {
  if (step && *step > 0.0 && std::isfinite(*step)) return step;
  return std::nullopt;
}

// Without a usable step the span decides: a range of 0 to 10 steps by 0.01, a range of 0 to 11 by
// 1.0. The absolute value makes a reversed range behave like the same range in order.
double field_step(std::optional<double> step, double min, double max) {
  if (const auto s = usable_step(step)) return *s;
  // A span that is not a number is no small span.
  return std::abs(max - min) <= 10.0 ? 0.01 : 1.0;
}

// An explicit count wins over the step and is marked as fixed, capped at 12, so 20 becomes 12.
// Otherwise the count comes from the step the field will really use, including the fallback by
// span, while the last flag is true only if the caller's own step was usable.
FieldDecimals field_decimals(std::optional<std::size_t> decimals, std::optional<double> step, double min, double max) {
  if (decimals) {
    const std::size_t d = std::min<std::size_t>(*decimals, 12);
    return {d, true, false};
  }
  return {tovrin_behavior::codec::decimals_for_step(field_step(step, min, max)), false, usable_step(step).has_value()};
}

// Labelled marks fill both lists, so a label and its position share an index. Positions that are
// not finite are left out of both together, which keeps the lists aligned: plain marks 0, NaN and
// 5 yield the values 0 and 5.
SliderMarks slider_marks(const std::optional<FieldMarks>& marks) {
  SliderMarks out;
  if (!marks) return out;
  if (const auto* v = std::get_if<MarkValues>(&*marks)) {
    for (const double x : v->values) {
      if (std::isfinite(x)) out.values.push_back(x);
    }
    return out;
  }
  // What is not MarkValues has to be MarkLabels here. std::get throws for any other alternative,
  // so a new form of marks needs its own branch above.
  for (const auto& [x, label] : std::get<MarkLabels>(*marks).labels) {
    if (!std::isfinite(x)) continue;
    out.labels.emplace_back(x, label);
    out.values.push_back(x);
  }
  return out;
}

// A NaN field height or least width drops out, leaving the other operand to decide. Stacked, a
// slider 20 high, a field 22 high, a control height of 24 and a gap of 4 give 20 + 24 + 4 = 48.
gui::Vec2 measured_size(bool inline_, gui::Vec2 slider, gui::Vec2 field, const Lengths& l) {
  if (inline_) {
    return {slider.x + l.section_gap + field.x, std::isnan(field.y) ? slider.y : std::max(slider.y, field.y)};
  }
  // The field's own width is not looked at when stacked: a wide field is held to the pair's width
  // and does not widen it.
  const float width = std::isnan(l.field_min_width) ? slider.x : std::max(slider.x, l.field_min_width);
  const float row = std::isnan(field.y) ? l.control_height : std::max(l.control_height, field.y);
  return {width, slider.y + row + l.gap};
}

// The rectangles are relative to the pair's corner, and paint shifts them. Inline, a width of 300
// with a field of 80 and a section gap of 10 puts the slider at 0 to 210 and the field at 220 to
// 300. The field has first claim: in a width of 60 it takes everything and the slider shrinks to
// zero.
Placed placed(bool inline_, gui::Vec2 size, float field_width, const Lengths& l, bool right_to_left) {
  const float w = size.x;
  const float h = size.y;
  Placed p;
  if (inline_) {
    const float fw = std::isnan(w) ? field_width : std::min(field_width, w);
    p.field = gui::Rect{{w - fw, 0.0F}, {w, h}};
    p.slider = gui::Rect{{0.0F, 0.0F}, {std::max(w - fw - l.section_gap, 0.0F), h}};
  } else {
    const float top = l.gap + l.control_height;
    p.field = gui::Rect{{0.0F, 0.0F}, {w, l.control_height}};
    // The slider gets what is left under the field's row. If the height ends above that row, the
    // bottom is raised to top, so the rectangle is empty and not inverted.
    p.slider = gui::Rect{{0.0F, top}, {w, std::max(h, top)}};
  }
  if (right_to_left) {
    // Reflecting also swaps the two edges, so min stays left of max: in a width of 300, 220 to 300
    // becomes 0 to 80.
    auto mirror = [w](gui::Rect r) { return gui::Rect{{w - r.max.x, r.min.y}, {w - r.min.x, r.max.y}}; };
    p.field = mirror(p.field);
    p.slider = mirror(p.slider);
  }
  return p;
}

namespace {

using Event = tovrin_behavior::value::EditEvent<double>;

// The children run under these salts of the pair's id, in measure and in paint alike.
constexpr std::uint64_t FIELD_KEY = fnv1a("field");
constexpr std::uint64_t SLIDER_KEY = fnv1a("slider");

// The number field's verdict for a present value is the pair's, unchanged; none is valid.
values::Validity<std::optional<double>> field_verdict(const values::BindCheck<double>& check,
                                                      const std::optional<double>& v) {
  using Out = values::Validity<std::optional<double>>;
  if (!v) return Out{Out::Valid{}};
  using In = values::Validity<double>;
  const In verdict = check.validity(*v);
  // The bind's check judges a plain double while the field edits an optional, so the verdict is
  // rebuilt in the other type. The last branch takes every kind not named before it, so a new kind
  // with a message would silently come out as Noted.
  return std::visit(
      [](const auto& k) -> Out {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, In::Valid>) {
          return Out{Out::Valid{}};
        } else if constexpr (std::is_same_v<K, In::Corrected>) {
          return Out{Out::Corrected{std::optional<double>(k.value)}};
        } else if constexpr (std::is_same_v<K, In::Warned>) {
          return Out{Out::Warned{k.message}};
        } else if constexpr (std::is_same_v<K, In::Rejected>) {
          return Out{Out::Rejected{k.message}};
        } else {
          return Out{Out::Noted{k.message}};
        }
      },
      verdict.kind);
}

// Brings a child's value into the pair's type. An emptied number field has no value, and fallback
// stands in for it.
template <class V>
tovrin_behavior::value::Shared<double> value_of(const tovrin_behavior::value::Shared<V>& v, double fallback) {
  if constexpr (std::is_same_v<V, double>) {
    return v;
  } else {
    return tovrin_behavior::value::Shared<double>(v.get().value_or(fallback));
  }
}

gui::Rect moved(gui::Rect r, gui::Pos2 by) { return {{r.min.x + by.x, r.min.y + by.y}, {r.max.x + by.x, r.max.y + by.y}}; }

// The reset value as the number field's shared default. The fields are rebuilt in every measure
// and paint with the same few reset values, so the last values boxed are kept and handed out again
// (values never change once boxed; UI thread only).
std::shared_ptr<const std::optional<double>> shared_default(double v) {
  constexpr std::size_t KEPT = 16;
  thread_local std::array<std::shared_ptr<const std::optional<double>>, KEPT> kept{};
  thread_local std::size_t next = 0;
  // Comparing bit patterns lets a NaN match itself and keeps 0.0 and -0.0 as separate entries.
  const auto bits = std::bit_cast<std::uint64_t>(v);
  for (const auto& k : kept) {
    if (k && std::bit_cast<std::uint64_t>(**k) == bits) return k;
  }
  // Slots are overwritten in turn, so the seventeenth distinct value replaces the first. Fields
  // still holding the old box keep it alive through their shared pointer.
  auto& slot = kept[next];
  next = (next + 1) % KEPT;
  slot = std::make_shared<const std::optional<double>>(v);
  return slot;
}

}  // namespace

// Derived from the same keys that paint passes for the children, so a key and its id have to
// change together.
gui::Id field_id(gui::Id pair) { return pair.with(FIELD_KEY); }
gui::Id slider_id(gui::Id pair) { return pair.with(SLIDER_KEY); }

// Gesture, source and cancel reason pass through, but the start value and the restore target come
// from what the pair showed. With an absent value the start is empty and a cancel goes back to
// mixed, so a fallback of min is never reported as an earlier value.
template <class V>
Event adopted(const tovrin_behavior::value::EditEvent<V>& e, double fallback, bool absent) {
  using In = tovrin_behavior::value::EditEvent<V>;
  const std::optional<double> start = absent ? std::nullopt : std::optional<double>(fallback);
  return std::visit(
      [&](const auto& k) -> Event {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, typename In::Begin>) {
          return Event{Event::Begin{k.gesture, start, k.source}};
        } else if constexpr (std::is_same_v<K, typename In::Propose>) {
          return Event{Event::Propose{k.gesture, value_of(k.value, fallback)}};
        } else if constexpr (std::is_same_v<K, typename In::Commit>) {
          return Event{Event::Commit{k.gesture, value_of(k.value, fallback), start}};
        } else if constexpr (std::is_same_v<K, typename In::Cancel>) {
          const Event::Restore restore = absent ? Event::Restore{Event::BackToMixed{}} : Event::Restore{Event::BackTo{fallback}};
          return Event{Event::Cancel{k.gesture, k.reason, restore}};
        } else {
          return Event{Event::Set{value_of(k.value, fallback), start, k.source}};
        }
      },
      e.kind);
}
// The template body lives in this source file, so both forms are instantiated here: double for the
// slider's events and the optional for the field's.
template Event adopted(const tovrin_behavior::value::EditEvent<double>&, double, bool);
template Event adopted(const tovrin_behavior::value::EditEvent<std::optional<double>>&, double, bool);

// Builds the number field for one pass. Without has_value the field holds nothing and shown is
// ignored; a null check leaves the field unchecked, as measure does.
NumberField Look::field(const Label& label, bool has_value, const values::BindCheck<double>* check,
                        double shown) const {
  NumberField f(label, values::Bind<std::optional<double>>::held(has_value ? std::optional<double>(shown) : std::nullopt));
  if (field_width_mode) f.common_mut().fill = *field_width_mode;
  // The field gets a step even if the caller gave none, whereas the slider is passed only a usable
  // one.
  f.step = field_step(step, min, max);
  const FieldDecimals d = field_decimals(decimals, step, min, max);
  f.max_decimals = d.decimals;
  if (d.fixed) f.fixed_decimals = d.decimals;
  f.decimals_follow_step = d.follows_step;
  f.range = std::pair{min, max};
  f.scale = 1.0;
  if (reset) f.value.default_value = shared_default(*reset);
  // The check has to be wrapped because its argument type differs. The wrapper captures a copy, so
  // it does not rely on the caller's pointer later, and it carries the original key over.
  if (check != nullptr && check->fn) {
    auto fn = std::make_shared<values::CheckFn<std::optional<double>>>();
    fn->check = [c = *check](const std::optional<double>& v) { return field_verdict(c, v); };
    fn->key = check->fn->key;
    f.value.check.fn = std::move(fn);
  }
  f.shows_stepper = field_flag;
  if (unit) f.unit = *unit;
  if (unit_label) f.unit_label = *unit_label;
  return f;
}

// The slider works on plain doubles, so the check is copied in as it is, and absence is expressed
// by a held bind without a value.
Slider Look::slider(const Label& label, bool has_value, const values::BindCheck<double>* check,
                    Slider::GroovePainter groove, double shown) const {
  values::Bind<double> bind{values::bind::Held<double>{has_value ? std::optional<double>(shown) : std::nullopt}};
  if (check != nullptr) bind.check = *check;
  value_drag::slider::Marks m;
  SliderMarks kept = slider_marks(marks);
  m.values = std::move(kept.values);
  m.labels = std::move(kept.labels);
  Slider s = Slider(std::move(bind), min, max)
                 .step(usable_step(step))
                 .wheel_step(wheel_step)
                 .scale(scale)
                 .reset_to(reset)
                 .marks(std::move(m))
                 .sets_on_press(sets_on_press)
                 .show_fill(show_fill)
                 .pointer_thumb(pointer_thumb)
                 .length(length);
  if (groove) s = std::move(s).groove_painter(std::move(groove));
  return std::move(s).label(label);
}

SliderField::SliderField(Label label, values::Bind<double> value, double min, double max) : value(std::move(value)) {
  this->min = min;
  this->max = max;
  common_mut().label = std::move(label);
}

// Copies only the settings both children share. The value and the label are not part of it, and
// measure and paint pass them in separately.
Look SliderField::look() const { return Look{static_cast<const ChildProps&>(*this)}; }

Styled<SliderFieldStyle> SliderField::style(const StyleCx& cx) {
  const auto& t = cx.tokens();
  const bool medium = cx.size() == ControlSize::Medium;
  SliderFieldStyle s;
  s.lengths.gap = t.space.gap.inline_;
  s.lengths.section_gap = t.space.gap.section;
  s.lengths.control_height = cx.control_height();
  s.lengths.field_min_width = medium ? t.size.length.field.md : t.size.length.field.sm;
  return {s, false};
}

// Any length other than Short fills the width, whatever fill the caller set; only Short leaves the
// common setting in charge.
contract::props::Fill SliderField::fills() const {
  if (length == SliderLength::Short) return common().fill;
  return contract::props::Fill::Width;
}

// The pair needs clicks of its own only for the double click in update, which does nothing without
// a reset value.
tovrin_behavior::sense::Sense SliderField::sense() const {
  return reset ? tovrin_behavior::sense::Sense::CLICK : tovrin_behavior::sense::Sense{};
}

void SliderField::update(gui::Ui&, Cx<SliderField>& cx) const {
  // A double click between the children, where neither takes it.
  if (!reset) return;
  const auto clicked = cx.double_click();
  if (!clicked || clicked->part) return;
  // No edit is made if the reset value is already shown. An absent value gives a null pointer and
  // is still reset.
  if (const double* now = cx.value(); now != nullptr && *now == *reset) return;
  cx.set(*reset);
}

// Runs both children under the keys paint uses, but without checks, and with an empty groove
// painter, since the real one is to be moved out in paint.
gui::Vec2 SliderField::measure(MeasureCx<SliderField>& m) const {
  const Look l = look();
  const double* v = m.value();
  const double shown = v != nullptr ? *v : min;
  const Label label = Label::text(m.label());
  const gui::Vec2 s = m.child(SLIDER_KEY, l.slider(label, v != nullptr, nullptr, {}, shown), {});
  const gui::Vec2 f = m.child(FIELD_KEY, l.field(label, v != nullptr, nullptr, shown), {});
  // The least-width measure a body shrinks its children with leaves the natural width alone.
  if (m.room.report_kind != tovrin_ui_contract::layout::facts::ShrinkMode::Least) field_width = f.x;
  // The row's label tells the enclosing label column its width while the column settles.
  if (!inline_ && !label.empty() && m.env()) contract::label::row::report_label_width(m.ui, m.env(), label);
  return measured_size(inline_, s, f, m.style().lengths);
}

// Collects the children's results in typed and slid, then turns their events into the pair's
// edits. Each branch has to fill both optionals, because the end of the method dereferences them
// unchecked. The field and the groove painter are moved into their child, so neither child can be
// run a second time here.
void SliderField::paint(PaintUi& p, Cx<SliderField>& cx) {
  const Look l = look();
  const double* shown = cx.value();
  const bool absent = shown == nullptr;
  const double fallback = absent ? min : *shown;
  const Lengths& lengths = cx.style().lengths;
  const gui::Rect r = p.rect();
  const Placed at = placed(inline_, r.size(), field_width, lengths, cx.mirrored());
  const Label label = cx.given_label();
  const values::BindCheck<double>* check = value.check.fn ? &value.check : nullptr;

  NumberField field = l.field(label, !absent, check, fallback);
  if (const auto* tip = cx.tooltip()) {
    field.common_mut().tooltip = tip->main;
    field.common_mut().tooltip_disabled = tip->disabled;
  }
  std::optional<text::number::NumberOutput> typed;
  std::optional<EditResponse<double>> slid;
  // A lambda because the slider runs at a different moment in each layout: before the field
  // inline, after it when stacked.
  const auto slide = [&] {
    slid.emplace(p.child_with(SLIDER_KEY, moved(at.slider, r.min),
                              l.slider(label, !absent, check, std::move(groove_painter), fallback)));
  };
  if (inline_) {
    // In reading order, the order Tab takes: the slider leads the row, at its left or, mirrored,
    // at its right.
    slide();
    typed.emplace(p.child_with(FIELD_KEY, moved(at.field, r.min), std::move(field)));
  } else {
    gui::Ui& ui = p.ui();
    const gui::Id field_id = p.id().with(FIELD_KEY);
    // The label row needs the field's natural size before the field runs. A second field is built
    // just for measuring, since the real one can be moved out only once.
    const gui::Vec2 natural = [&] {
      std::optional<NumberField> copy(l.field(label, !absent, nullptr, fallback));
      contract::LeafHooks hooks;
      contract::Typed<NumberField> holder(copy, hooks, contract::Typed<NumberField>::Kind::Measuring);
      return contract::run::measure_shape(holder, ui, field_id, {}, std::nullopt, false);
    }();
    // typed is filled only when the label row calls this back with the field's rectangle.
    const auto run = [&](gui::Ui&, gui::Rect row) { typed.emplace(p.child_with(FIELD_KEY, row, std::move(field))); };
    contract::label::row::show_in(ui, p.env(), {field_id, &label, p.enabled()}, moved(at.field, r.min), natural, run);
    slide();
  }
  // A pass without an alert leaves the stored one in place.
  if (typed->alert) alert = typed->alert;

  // The number field's edits first, then the slider's, each told against what the pair showed. A
  // set to the value shown changes nothing and is no edit (a submitted text that names it).
  const auto adopt = [&](const auto& events) {
    for (const auto& e : events) {
      Event mine = adopted(e, fallback, absent);
      // With nothing shown, even a set to min is an edit, as it replaces absence with a number.
      // With 5 shown, a set to 5 is skipped, and so is a set from an emptied field, which
      // adopted() has turned into 5. The other event kinds are not filtered.
      if (const auto* set = std::get_if<Event::Set>(&mine.kind); set != nullptr && !absent && set->value.get() == fallback) {
        continue;
      }
      cx.queue_edit(std::move(mine));
    }
  };
  adopt(typed->events);
  adopt(slid->events);
}

SliderFieldOutput SliderField::finish(Cx<SliderField>&& cx) && {
  SliderFieldOutput out{std::move(cx).edit_response(*this)};
  out.alert = std::move(alert);
  return out;
}

SliderFieldOutput SliderField::show(gui::Ui& ui) && {
  std::optional<SliderField> slot(std::move(*this));
  return show_leaf_in_flow(slot, ui);
}

}  // namespace tovrin_ui_widgets::form::slider_field

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::form::slider_field::SliderField);
