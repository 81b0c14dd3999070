#pragma once
// What runs one component type: its holder (`Typed<W>`) and pass view (`TypedPass<W>`) over the run
// driver's records, the calls of its contexts that reach the pass core, and the entries that
// contract/component.hpp declares. Only a component's own source (through widget_source.hpp)
// and the framework include this header; the entries are compiled once per type there:
//
//   TOVRIN_UI_CONTRACT_SOURCE(my::Badge);

#include <gui/ui.hpp>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/contract/body/adapter.hpp"
#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/contract/leaf_hooks.hpp"
#include "tovrin_ui_contract/contract/run.hpp"
#include "tovrin_ui_contract/contract/steps/apply.hpp"
#include "tovrin_ui_contract/contract/steps/holders.hpp"
#include "tovrin_ui_contract/contract/steps/measure.hpp"
#include "tovrin_ui_contract/contract/steps/paint.hpp"
#include "tovrin_ui_contract/contract/steps/paint_children.hpp"
#include "tovrin_ui_contract/contract/steps/state.hpp"
#include "tovrin_ui_contract/contract/steps/update.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace tovrin_ui_contract::contract {

template <class V>
void ValueCx<V>::begin() {
  steps::apply::begin(*core_, edit_);
}
template <class V>
void ValueCx<V>::propose(const Value& v) {
  steps::apply::propose(*core_, edit_, v);
}
template <class V>
void ValueCx<V>::set(const Value& v) {
  steps::apply::set(*core_, edit_, v);
}
template <class V>
void ValueCx<V>::commit() {
  steps::apply::commit(*core_, edit_);
}
template <class V>
void ValueCx<V>::cancel(values::CancelReason reason) {
  steps::apply::cancel(*core_, edit_, reason);
}
template <class V>
steps::apply::GesturePhase ValueCx<V>::gesture() const {
  return steps::apply::gesture_phase(*core_, edit_);
}
template <class V>
void ValueCx<V>::queue_edit(values::EditEvent<Value> event) const
  requires(!std::is_same_v<Value, values::NoValue>)
{
  steps::apply::defer_edit(*core_, runtime::AnyBox::of(std::move(event)));
}

namespace steps::measure {
// Builds a component's measure context and runs its measure; components without one measure (0, 0)
// with the same bracketing.
template <class W>
run::Content measure_content(const W& w, gui::Ui& ui, const run::ContentRoom& room,
                             const typename W::Style& style, const steps::value::ValueOf<W>* value,
                             std::string_view label = {},
                             const runtime::commands::ResolvedCommand* command = nullptr) {
  const float width = room.width ? content_width(*room.width, style.metrics(), room.look.inset) : 0.0F;
  MeasureCx<W> m(ui, room, width, style, value);
  m.set_label(label);
  m.set_command(command);
  return bracket(ui.ctx(), [&]() -> gui::Vec2 {
    if constexpr (requires { w.measure(m); }) {
      return w.measure(m);
    } else {
      return {};
    }
  });
}
}  // namespace steps::measure

// The part of a component's holder that depends only on its value type: the resolved style, the
// value shown and the run's edits, and the steps that only ask the shape hooks. Compiled once per
// value type (the common ones once in the framework's library), not per component type.
template <class V>
class ValueHold : public Erased {
 public:
  using Value = V;

  void peek_value(runtime::memory::MemoryStage& stage, gui::Id id) override {
    check_held();
    shown_ = stage.template recall<values::Shown<V>>(id).value;
    mixed_ = false;
  }
  gui::Vec2 measured_extent(const run::MeasuringInputs& inputs, runtime::memory::MemoryStage& stage) override {
    kept_style();
    check_held();
    // The resolved value stays out of the holder for the run and comes back after it.
    std::shared_ptr<const V> value = std::move(shown_);
    const gui::Vec2 out = run::typed::measured_extent(hooks(), inputs, stage);
    shown_ = std::move(value);
    return out;
  }
  gui::Vec2 pass_extent() const override {
    check_held();
    kept_style();
    return hooks().pass_extent();
  }
  gui::Vec2 pass_extent(const run::MeasuringInputs& inputs, runtime::memory::MemoryStage& stage) override {
    check_held();
    kept_style();
    return hooks().pass_extent_of(inputs, stage);
  }

  const std::shared_ptr<const V>& shown() const { return shown_; }
  bool mixed() const { return mixed_; }
  const std::vector<values::EditEvent<V>>& edits() const { return edits_; }
  std::vector<values::EditEvent<V>>& edits_mut() { return edits_; }

 protected:
  ValueHold(ShapeHooks& hooks, runtime::type_id::TypeId style_type) : Erased(hooks), style_type_(style_type) {}

  // Whether the caller's slot still holds the component.
  virtual bool holds() const = 0;
  void check_held() const {
    if (!holds()) detail::fatal_not_held();
  }
  // The resolved style, which is the component's own style type.
  const style::look::StyleView& kept_style() const {
    if (!style_) detail::fatal_no_style();
    if (style_->as_any().type != style_type_) detail::fatal_other_style();
    return *style_;
  }
  // The value step's outcome: what the run shows, whether it is mixed, and the edit it opens with.
  void take_step(values::ValueStep<V>&& step, bool sizing) {
    shown_ = std::move(step.shown);
    mixed_ = step.mixed;
    edits_.clear();
    // A sizing run drops its stage, so a cancel it found is found again by the next real run.
    if (step.edit && !sizing) edits_.push_back(std::move(*step.edit));
  }

  std::shared_ptr<const style::look::StyleView> style_{};
  std::shared_ptr<const V> shown_{};
  bool mixed_ = false;
  std::vector<values::EditEvent<V>> edits_{};

 private:
  runtime::type_id::TypeId style_type_;
};

// The holder of a component for its whole run.
template <class W>
class Typed final : public ValueHold<steps::value::ValueOf<W>> {
  using Base = ValueHold<steps::value::ValueOf<W>>;

 public:
  using Style = typename W::Style;
  using StyleKey = StyleKeyOf<W>;
  using Output = OutputOf<W>;
  using Value = steps::value::ValueOf<W>;
  enum class Kind : std::uint8_t { Shown, Measuring };

  Typed(std::optional<W>& slot, ShapeHooks& hooks, Kind kind = Kind::Shown)
      : Base(hooks, runtime::type_id::of<Style>()), kind_(kind), slot_(&slot) {}

  const TypeFacts& facts() const override { return FACTS; }
  const props::Common& common() const override { return held().common(); }
  props::Common take_common() override { return std::move(held().common_mut()).taken(); }

  Variants variants(const VariantProvider* provider) const override {
    if (const auto& own = held().common().variant) return {*own, false};
    constexpr auto key_type = runtime::type_id::of<StyleKey>();
    if (provider != nullptr && provider->answer) {
      if (auto a = provider->answer(key_type); a && a->first == key_type) return {a->second, true};
    }
    // A type whose default look is another than the contract's names it.
    if constexpr (requires { { W::default_variant() } -> std::convertible_to<tovrin_theme::variant::Variant>; }) {
      return {W::default_variant(), false};
    }
    return {};
  }

  const std::shared_ptr<const style::look::StyleView>& style(const StyleRequest& request) override {
    const W& w = held();
    StyleKey key{};
    if constexpr (requires { w.style_key(); }) key = w.style_key();
    this->style_ = style::cache::resolve_style<StyleKey, Style>(detail::cache_request(request), key, &style_of<W>);
    return this->style_;
  }

  bool value(runtime::memory::MemoryStage& stage, gui::Id id, bool sizing) override {
    this->take_step(steps::value::resolve_value(held(), stage, id), sizing);
    return this->mixed_;
  }
  std::optional<runtime::reads::BindKey> bind_key(gui::Id id) const override {
    auto binding = steps::value::binding_of(held());
    if (!binding) return std::nullopt;
    return binding->bind_key(id);
  }

  // A type with a fill rule of its own (a divider stretches along its direction) answers it.
  props::Fill fills() const override {
    if constexpr (requires(const W& w) { w.fills(); }) return held().fills();
    return held().common().fill;
  }
  bool cut_first() const override {
    if constexpr (requires(const W& w) { w.cut_first(); }) return held().cut_first();
    return false;
  }

  run::Content measure_content(gui::Ui& ui, const run::ContentRoom& room) override {
    const W& w = held();
    return steps::measure::measure_content(w, ui, room, kept_style(), this->shown_.get(), this->label_text(),
                                           this->command());
  }

  void with_cx(CxCore& core, RunPassesFn passes) override;

  // The finish step: consumes the component and its context into the output.
  void finish(Cx<W>&& cx) {
    if (kind_ == Kind::Measuring) detail::fatal_measure_finished();
    if (!slot_->has_value()) detail::fatal_finish_twice();
    W w = std::move(**slot_);
    slot_->reset();
    output_.emplace(std::move(w).finish(std::move(cx)));
  }

  Output output() && {
    if (!output_) detail::fatal_no_output();
    Output out = std::move(*output_);
    output_.reset();
    this->style_.reset();
    return out;
  }

 private:
  static constexpr TypeFacts FACTS = W::FACTS;

  bool holds() const override { return slot_->has_value(); }
  W& held() const {
    if (!slot_->has_value()) detail::fatal_not_held();
    return **slot_;
  }
  const Style& kept_style() const { return static_cast<const Style&>(Base::kept_style()); }

  Kind kind_;
  std::optional<W>* slot_;
  std::optional<Output> output_{};
};

// The part of the pass view that depends only on the value type: the value's state bits and
// verdict, its edits through the binding, the text and editor slots, and the padding and
// remeasure that only read the style. Compiled once per value type (the common ones once in the
// framework's library), not per component type.
template <class V>
class ValuePass : public ErasedPass {
 public:
  using Value = V;
  using EditState = steps::apply::EditState<V>;

  std::optional<bool> shown_bool() const override {
    if constexpr (std::is_same_v<V, bool>) {
      if (const bool* v = shown_value()) return *v;
    }
    return std::nullopt;
  }
  std::pair<std::optional<runtime::env::label::Message>, ValidityKind> validity() const override {
    if (auto v = own_validity()) {
      using Vd = values::Validity<V>;
      if (const auto* w = std::get_if<typename Vd::Warned>(&v->kind)) return {w->message, ValidityKind::Warned};
      if (const auto* r = std::get_if<typename Vd::Rejected>(&v->kind)) return {r->message, ValidityKind::Rejected};
      if (const auto* n = std::get_if<typename Vd::Noted>(&v->kind)) return {n->message, ValidityKind::Rejected};
    }
    return {std::nullopt, ValidityKind::None};
  }
  // Whether this run's edits changed the value.
  bool value_changed() const { return detail::edits_changed<V>(edit_->events); }
  bool changed() const override { return core().changed || value_changed(); }
  bool activated() const override { return core().activation.kind != Activation::Kind::None; }
  bool bound() const override {
    if constexpr (std::is_same_v<V, values::NoValue>) {
      return false;
    } else {
      return binding().has_value();
    }
  }
  std::array<float, 4> padding() const override { return style_->metrics().pad; }
  void text(gui::Ui& ui, cx::TextStep& step, const cx::TextParams& params) override {
    cx::text_slot(core(), ui, step, params, runtime::type_id::of<V>(), edit_);
  }
  void editor(gui::Ui& ui, cx::TextStep& step, const cx::EditorParams& params) override {
    cx::editor_slot(core(), ui, step, params, [this] { steps::apply::commit(core(), *edit_); });
  }
  void gesture_gate() override { steps::apply::gesture_gate<V>(core()); }
  void edit_intents() override {
    steps::apply::cancel_by_intents(core(), *edit_);
    cx::pointer::reset_intent(core());
  }
  ApplyOutcome apply_values() override { return steps::apply::apply_bound(binding(), core(), *edit_); }
  ApplyOutcome settle_values() override {
    ApplyOutcome out = steps::apply::settle_bound(binding(), core(), *edit_);
    if (owns_popups()) steps::apply::write_popups(core());
    steps::apply::settle_reveal(core(), in_flow());
    return out;
  }
  // Measures the content again in a room an earlier read of the pass took its size from.
  gui::Vec2 remeasure(gui::Ui& ui, const run::ContentRoom& room) override {
    const run::Content c = measure_content(ui, room);
    return steps::measure::size_formula(c.size, {}, style_->metrics(), 0.0F);
  }
  bool parts_value_changed() const override {
    const std::shared_ptr<const V> now = edit_->current;
    if ((now == nullptr) != (kept_value_ == nullptr)) return true;
    // A value edited to another place moves its parts too (a thumb follows its value); an
    // unchanged value keeps its pointer.
    return now != kept_value_ && !(*now == *kept_value_);
  }

 protected:
  ValuePass(ShapeHooks& hooks, CxCore& core, EditState& edit, const style::look::StyleView& style)
      : ErasedPass(hooks, core), edit_(&edit), style_(&style) {}

  // The component's binding view; none for a component without one.
  virtual std::optional<values::BindMut<V>> binding() const = 0;

  // The value shown this run: null when there is none or it is mixed.
  const V* shown_value() const { return edit_->mixed ? nullptr : edit_->current.get(); }
  // The value bits of the state word, before the type's own.
  std::uint32_t value_bits(const runtime::env::Env& env) const {
    std::uint32_t bits = 0;
    if (values::selected_flag(*env)) bits |= cx::STATE_SELECTED;
    if constexpr (std::is_same_v<V, bool>) {
      if (const bool* v = shown_value(); v != nullptr && *v) bits |= 1U << 1U;
    }
    if (edit_->mixed) bits |= 1U << 2U;
    if (const auto v = own_validity()) {
      using Vd = values::Validity<V>;
      if (std::holds_alternative<typename Vd::Rejected>(v->kind) || std::holds_alternative<typename Vd::Noted>(v->kind)) {
        bits |= 1U << 5U;
      }
      if (std::holds_alternative<typename Vd::Warned>(v->kind)) bits |= 1U << 6U;
    }
    if (values::locked(*env)) bits |= 1U << 8U;  // read-only
    return bits;
  }
  // The parts step keeps the value it declared the parts for.
  void keep_shown() { kept_value_ = edit_->current; }

 private:
  std::optional<values::Validity<V>> own_validity() const {
    const V* v = shown_value();
    if (v == nullptr) return std::nullopt;
    auto b = binding();
    if (!b || b->check == nullptr) return std::nullopt;
    return b->check->validity(*v);
  }

  EditState* edit_;
  const style::look::StyleView* style_;
  std::shared_ptr<const V> kept_value_{};
};

// The component during one pass: the calls into its own hooks.
template <class W>
class TypedPass final : public ValuePass<steps::value::ValueOf<W>> {
  using Base = ValuePass<steps::value::ValueOf<W>>;

 public:
  using Value = steps::value::ValueOf<W>;
  TypedPass(W& w, ShapeHooks& hooks, Cx<W>& cx)
      : Base(hooks, internal::core_of(cx), cx.edit_state(), cx.style()), w_(&w), cx_(&cx) {}

  run::Content measure_content(gui::Ui& ui, const run::ContentRoom& room) override {
    return steps::measure::measure_content(*w_, ui, room, cx_->style(), cx_->value(), cx_->label(),
                                           internal::core_of(*cx_).command.get());
  }
  std::uint32_t value_flags(const runtime::env::Env& env) const override {
    std::uint32_t bits = this->value_bits(env);
    // A type's own bits (a spinner is always busy).
    if constexpr (requires { { w_->state_bits() } -> std::convertible_to<std::uint32_t>; }) bits |= w_->state_bits();
    return bits;
  }
  void update(gui::Ui& ui) override {
    if constexpr (requires { w_->update(ui, *cx_); }) w_->update(ui, *cx_);
  }
  // A hook takes the paint view, or only the ui.
  void paint(steps::paint::PaintUi& p) override {
    if constexpr (requires { w_->paint(p, *cx_); }) {
      w_->paint(p, *cx_);
    } else if constexpr (requires { w_->paint(p.ui(), *cx_); }) {
      w_->paint(p.ui(), *cx_);
    }
  }
  void paint_over(steps::paint::PaintUi& p) override {
    if constexpr (requires { w_->paint_over(p, *cx_); }) {
      w_->paint_over(p, *cx_);
    } else if constexpr (requires { w_->paint_over(p.ui(), *cx_); }) {
      w_->paint_over(p.ui(), *cx_);
    }
  }
  float paint_outset() const override {
    if constexpr (requires { w_->paint_outset(); }) return w_->paint_outset();
    return 0.0F;
  }
  std::optional<std::string> value_text() const override {
    if constexpr (requires { w_->value_text(); }) return w_->value_text();
    return std::nullopt;
  }

  std::optional<tovrin_behavior::sense::Sense> comp_sense() const override {
    if constexpr (requires { { w_->sense() } -> std::same_as<tovrin_behavior::sense::Sense>; }) {
      return w_->sense();
    } else if constexpr (requires { { w_->sense(*cx_) } -> std::same_as<tovrin_behavior::sense::Sense>; }) {
      // The common props are the run's by now: a sense that reads them reads the context.
      return w_->sense(*cx_);
    } else {
      return std::nullopt;
    }
  }
  std::pair<NotchKind, tovrin_behavior::wheel::WheelNotch> wheel_notch() const override {
    if constexpr (requires { w_->wheel_notch(); }) {
      return w_->wheel_notch();
    } else {
      return {NotchKind::Notch, tovrin_behavior::wheel::WheelNotch::points(40.0F)};
    }
  }
  props::Fill fill() const override {
    if constexpr (requires(const W& w) { w.fills(); }) return w_->fills();
    return w_->common().fill;
  }
  bool has_parts() const override {
    return requires(cx::PartsCx& p) { w_->parts(p, *cx_); };
  }
  void parts(cx::PartsCx& p) override {
    this->keep_shown();
    if constexpr (requires { w_->parts(p, *cx_); }) w_->parts(p, *cx_);
    this->hooks_parts(p);
  }
  void register_reset() override {
    if constexpr (requires { w_->reset_value(); }) {
      const std::optional<Value> reset = w_->reset_value();
      if (!reset) return;
      const Value* now = cx_->value();
      // The reset value as the component words it, for the label's reset tooltip and the reader.
      std::optional<std::string> text;
      if constexpr (requires { w_->reset_text(*reset, *cx_); }) {
        text = w_->reset_text(*reset, *cx_);
      } else if constexpr (requires { w_->reset_text(*reset); }) {
        text = w_->reset_text(*reset);
      }
      steps::apply::register_reset(this->core(), std::move(text), now == nullptr || !(*now == *reset));
    }
  }
  bool expanded() const override {
    if constexpr (requires { w_->expanded(*cx_); }) {
      return w_->expanded(*cx_);
    } else {
      return this->shape_expanded() == Expansion::Open;
    }
  }
  runtime::focus::registration::KeyFacts keys() const override {
    if constexpr (requires { w_->keys(); }) {
      return w_->keys();
    } else {
      return {};
    }
  }
  runtime::focus::registration::KeySettings key_settings() const override {
    if constexpr (requires { w_->key_settings(); }) {
      return w_->key_settings();
    } else {
      return ErasedPass::key_settings();
    }
  }
  bool owns_popups() const override { return W::FACTS.flags.has(Flag::OwnsPopups); }
  void overlay(const OverlayCx& o, std::vector<gui::Id>& close) override {
    if constexpr (requires { w_->overlay(o, *cx_); }) {
      for (const gui::Id id : w_->overlay(o, *cx_)) close.push_back(id);
    }
  }
  void scrub_by_label() override {
    if constexpr (requires { w_->scrub_by_label(*cx_); }) w_->scrub_by_label(*cx_);
  }
  void access(runtime::access::Access& a) const override {
    if constexpr (requires { w_->access(a); }) {
      w_->access(a);
    } else if constexpr (requires { w_->access(a, *cx_); }) {
      w_->access(a, *cx_);
    }
  }
  bool has_access() const override {
    return requires(runtime::access::Access& a) { w_->access(a); } ||
           requires(runtime::access::Access& a) { w_->access(a, *cx_); };
  }
  bool shows_label() const override {
    if constexpr (requires { w_->shows_label(); }) {
      return w_->shows_label();
    } else {
      return ErasedPass::shows_label();
    }
  }

 private:
  std::optional<values::BindMut<Value>> binding() const override { return steps::value::binding_of(*w_); }

  W* w_;
  Cx<W>* cx_;
};

// The value types most components show are compiled once in the framework's library.
extern template class ValueHold<values::NoValue>;
extern template class ValuePass<values::NoValue>;
extern template class ValueHold<bool>;
extern template class ValuePass<bool>;
extern template class ValueHold<double>;
extern template class ValuePass<double>;
extern template class ValueHold<std::string>;
extern template class ValuePass<std::string>;

template <class W>
void Typed<W>::with_cx(CxCore& core, RunPassesFn passes) {
  if (!this->style_ || this->style_->as_any().type != runtime::type_id::of<Style>()) detail::fatal_other_style();
  W& w = held();
  Cx<W> cx(core, std::shared_ptr<const Style>(this->style_, this->style_->as_any().template get<Style>()), &this->shown_,
           this->mixed_);
  cx.edit_state().events = std::move(this->edits_);
  {
    TypedPass<W> pass(w, this->hooks(), cx);
    passes(pass);
  }
  // What the run ended showing, for callers that read the holder after it.
  this->shown_ = cx.edit_state().current;
  this->mixed_ = cx.edit_state().mixed;
  this->edits_ = cx.edit_state().events;
  finish(std::move(cx));
}

template <class W>
template <class C>
gui::Vec2 cx::measure::MeasureCx<W>::child_in(std::uint64_t key, C child, ShapeHooks& hooks, run::CallRoom room) const {
  std::optional<C> slot(std::move(child));
  Typed<C> holder(slot, hooks, Typed<C>::Kind::Measuring);
  // Measuring reads the ui only; the toolkit's sizing calls want it mutable.
  return run::measure_shape(holder, this->ui_mut(), id().with(key), room, inside_record(), false);
}

template <class W>
template <class C>
gui::Vec2 cx::measure::MeasureCx<W>::child(std::uint64_t key, C child, run::CallRoom room) const {
  std::optional<tovrin_keymap::scope::CommandScope> scope{};
  if constexpr (requires { C::COMMAND_SCOPE; }) scope = C::COMMAND_SCOPE;
  LeafHooks hooks(scope);
  return child_in(key, std::move(child), hooks, room);
}

template <class W>
template <class C>
float cx::measure::MeasureCx<W>::stamp_width(std::uint64_t key, C stamp) const {
  return child(key, std::move(stamp), run::CallRoom{}).x;
}

template <class W>
OutputOf<W> run_held(std::optional<W>& slot, gui::Ui& ui, Placement placement, const body::BodyFn* body) {
  if constexpr (ContainerComponent<W>) {
    if (body != nullptr) {
      body::ContainerAdapter<W> adapter(*slot, *body);
      body::RunHooks hooks(adapter.props(), adapter);
      Typed<W> holder(slot, hooks.hooks());
      run::run(holder, ui, placement, std::nullopt);
      return std::move(holder).output();
    }
  }
  std::optional<tovrin_keymap::scope::CommandScope> scope{};
  if constexpr (requires { W::COMMAND_SCOPE; }) scope = W::COMMAND_SCOPE;
  LeafHooks hooks(scope);
  Typed<W> holder(slot, hooks);
  run::run(holder, ui, placement, std::nullopt);
  return std::move(holder).output();
}

template <class W>
gui::Vec2 measure_with(W w, absl::FunctionRef<gui::Vec2(Erased&)> with) {
  std::optional<W> slot(std::move(w));
  LeafHooks hooks;
  Typed<W> holder(slot, hooks, Typed<W>::Kind::Measuring);
  return with(holder);
}

}  // namespace tovrin_ui_contract::contract

// A component's generic code, compiled once in its own source.
#define TOVRIN_UI_CONTRACT_SOURCE(...)                             \
  template class tovrin_ui_contract::contract::Typed<__VA_ARGS__>;     \
  template class tovrin_ui_contract::contract::TypedPass<__VA_ARGS__>; \
  TOVRIN_UI_CONTRACT_RUN(, __VA_ARGS__)
