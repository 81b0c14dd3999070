#pragma once
// The component contract: the CRTP base every component derives from, the holder and pass view that
// implement the erased seams for one component type, and the show entry points.
//
// A component's source instantiates `Typed<W>` and `TypedPass<W>`; its header declares them
// `extern template`, so the generic code is compiled once per type.

#include <concepts>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <tovrin_behavior/value.hpp>

#include "tovrin_ui_contract/contract/body/adapter.hpp"
#include "tovrin_ui_contract/contract/cx/measure.hpp"
#include "tovrin_ui_contract/contract/cx/parts.hpp"
#include "tovrin_ui_contract/contract/cx/pointer.hpp"
#include "tovrin_ui_contract/contract/leaf_hooks.hpp"
#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/contract/run.hpp"
#include "tovrin_ui_contract/contract/steps/apply.hpp"
#include "tovrin_ui_contract/contract/steps/holders.hpp"
#include "tovrin_ui_contract/contract/steps/measure.hpp"
#include "tovrin_ui_contract/contract/steps/paint.hpp"
#include "tovrin_ui_contract/contract/steps/state.hpp"
#include "tovrin_ui_contract/contract/steps/update.hpp"
#include "tovrin_ui_contract/contract/steps/value.hpp"
#include "tovrin_ui_contract/contract/values.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/style/cache.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_contract::contract {

namespace detail {
[[noreturn]] void fatal_slot_empty();
[[noreturn]] void fatal_not_held();
[[noreturn]] void fatal_no_style();
[[noreturn]] void fatal_other_style();
[[noreturn]] void fatal_no_output();
[[noreturn]] void fatal_finish_twice();
[[noreturn]] void fatal_measure_finished();
// The request as the style cache takes it.
style::cache::Request cache_request(const StyleRequest& request);
}  // namespace detail

// A component's output when it answers with its toolkit response: the response as the pass core
// holds it at the end of the run, with the flags the run set.
struct Response {
  gui::Response toolkit;
  bool clicked = false;
  bool programmatic_click = false;
  bool changed = false;

  gui::Id id() const { return toolkit.id(); }
  gui::Rect rect() const { return toolkit.rect(); }
};

// How a declared part was activated this pass.
enum class PartActivation : std::uint8_t {
  None = 0,
  Keyboard = 1,   // a keyboard activation reached the component while the part had its focus
  Pointer = 2,    // the part's sensing result is a completed click
  Assistive = 3,  // an untaken accessibility click for the part was routed to the component
};

namespace detail {
// Whether a pass's edits changed the value: a set or commit from no value or to another one.
template <class V>
bool edits_changed(std::span<const tovrin_behavior::value::EditEvent<V>> events) {
  using Event = tovrin_behavior::value::EditEvent<V>;
  for (const Event& e : events) {
    if (const auto* set = std::get_if<typename Event::Set>(&e.kind)) {
      if (!set->from || (!std::is_same_v<V, values::NoValue> && !(*set->from == set->value))) return true;
    } else if (const auto* commit = std::get_if<typename Event::Commit>(&e.kind)) {
      if (!commit->from || (!std::is_same_v<V, values::NoValue> && !(*commit->from == commit->value))) return true;
    }
  }
  return false;
}
}  // namespace detail

// What a value component's finish answers: the response (its `changed` answer true when a set or
// commit changed the value), the value shown (a value, mixed as an inner none, none without one),
// the binding's verdict on it, and the pass's edit events with each gesture's events merged.
template <class V>
struct EditResponse {
  Response response;
  std::optional<std::optional<V>> value{};
  values::Validity<V> validity{typename values::Validity<V>::Valid{}};
  tovrin_behavior::value::EditEvents<V> events{};

  gui::Id id() const { return response.id(); }
  gui::Rect rect() const { return response.rect(); }
  bool changed() const { return response.changed; }
  bool clicked() const { return response.clicked; }
  bool hovered() const { return response.toolkit.hovered(); }
  bool mixed() const { return value.has_value() && !value->has_value(); }
};

// A boxed piece of content that a component of type W hosts (a notice's content below its text):
// it gives the host its size, and paints itself once at the rectangle the host gives it. Not the
// mount host's record `body::mount::Hosted`.
template <class W>
class HostedPiece {
 public:
  virtual ~HostedPiece() = default;
  // The piece's size; `part` names it among the host's pieces (its key and the piece's index).
  virtual gui::Vec2 measure(cx::measure::MeasureCx<W>& m, const cx::PartRef& part) const = 0;
  // Paints the piece; the host drops it after.
  virtual void paint(steps::paint::PaintUi& p, const cx::PartRef& part, gui::Rect rect) && = 0;
};
template <class W>
using BoxedPiece = std::unique_ptr<HostedPiece<W>>;

// What the context of a run offers whatever the component's type: its rectangle and id, the facts
// the run resolved, its activation, motion, popups, keys, parts, the pointer and its memory. `Cx<W>`
// adds the style and the value; helpers shared by several component types take this.
class RunCx {
 public:
  explicit RunCx(CxCore& core) : core_(&core) {}

  gui::Rect rect() const { return core_->response->rect(); }
  gui::Id id() const { return core_->response->id(); }
  // The toolkit's response for the component; none before the run placed it.
  const gui::Response* toolkit_response() const { return core_->response ? &*core_->response : nullptr; }
  // Whether the run's common props hold a tooltip, and the tooltip they hold.
  bool has_tooltip() const { return core_->facts != nullptr && core_->facts->tooltip.has_value(); }
  const TooltipSpec* tooltip() const {
    return core_->facts != nullptr && core_->facts->tooltip ? &*core_->facts->tooltip : nullptr;
  }
  // The label as the run resolved it (a literal, shared or translated text); empty without one.
  std::string_view label() const { return core_->facts != nullptr ? core_->facts->label : std::string_view{}; }
  // The resolved label as one shared text, none without a label.
  std::shared_ptr<const std::string> shared_label() const { return cx::label_arc(*core_); }
  // The label as the caller gave it, for a child that shows it again.
  props::Label given_label() const {
    return core_->facts != nullptr && core_->facts->env != nullptr ? core_->facts->env->label : props::Label{};
  }
  // The description the common props give, if any.
  std::optional<std::string_view> description() const {
    return core_->facts != nullptr ? core_->facts->description : std::nullopt;
  }
  // Whether the component takes input, and whether it shows its value without taking edits.
  bool enabled() const { return core_->facts == nullptr || core_->facts->enabled; }
  bool read_only() const { return core_->facts != nullptr && core_->facts->read_only; }
  // The command the component serves, as the run resolved it; none without one.
  const runtime::commands::ResolvedCommand* command() const { return core_->command.get(); }
  const gui::Context& ctx() const { return core_->ctx; }
  // The environment the component runs in.
  const runtime::env::Env& env() const { return *core_->env; }
  // The component's memory for this run: what it keeps from pass to pass; none where the run
  // keeps nothing (a measuring run).
  runtime::memory::MemoryStage* memory() const { return core_->stage; }
  // The rectangle inside the component's padding.
  gui::Rect content_rect() const { return core_->content_rect; }
  // The layer the component is painted and sensed in.
  gui::LayerId layer() const { return core_->layer; }
  // The component lays out right to left.
  bool mirrored() const { return core_->mirrored; }
  // The state word its stateful colours resolve against (selected, checked, focused, ...).
  std::uint32_t state_flags() const { return core_->state_flags; }
  // The keyboard focus is on the component (on one of its stops).
  bool focused() const { return cx::focus_facts(*core_).focused; }
  // The component runs as the passive face of another component's part.
  bool passive_face() const { return core_->steps.passive_face; }
  // The pointer is over the component's response.
  bool hovered() const { return core_->response && core_->response->hovered(); }
  // A pointer button went down on the component's response and is still held.
  bool pressed_on() const { return core_->response && core_->response->is_pointer_button_down_on(); }
  // The clicks and modifiers of the pointer press on the component.
  std::uint32_t press_clicks() const { return core_->press.clicks; }
  tovrin_keymap::chord::Mods press_mods() const { return core_->press.mods; }

  // ---- Activation ----
  // How the component was activated this pass; its own update may record it.
  const Activation& activation() const { return core_->activation; }
  void activate(Activation a) const { core_->activation = a; }
  // An activation through `source` (the command board's source code) that the report step counts
  // even when the component itself reports none.
  void activate_from(runtime::commands::Via source) const { core_->activation_source = source; }
  void mark_changed() const { core_->changed = true; }
  // The component showed its command at `r` this pass.
  void command_shown(gui::Rect r) const { core_->command_shown = r; }
  // An activation of this pass leaves the menus it sits in open.
  void keep_menus_open() const { core_->keep_menus_open = true; }
  // The member of the component activated this pass, as its members report it.
  std::optional<gui::Id> activated_member() const { return core_->activated_member; }
  // The intents that reached the component this pass; the component marks those it takes.
  runtime::keys::intents::Intents& intents() const { return core_->intents; }

  // ---- What the state step found: the animated hover, press and on amounts and the mode ----
  Motion motion() const { return {core_->steps.hover, core_->steps.press, core_->steps.on, core_->steps.mode}; }

  // ---- Popups, keys, focus and members ----
  // Declares a popup for this pass (from the parts step); the update step opens and closes it.
  void declare_popup(PopupDecl decl) const { steps::update::declare_popup(*core_, std::move(decl)); }
  // The popups as the update step left them.
  std::span<const PopupDecl> popups() const { return steps::update::popups(*core_); }
  // Asks for a key claim (kind, chord); the state step registers the claims in the order asked.
  void claim_key(std::uint8_t kind, tovrin_keymap::chord::Chord chord) const {
    steps::state::claim_key(*core_, kind, chord);
  }
  // The stops of deferred parts, which the component registers itself.
  std::span<const runtime::focus::registration::Stop> deferred_stops() const { return core_->steps.deferred_stops; }
  // Names the member focus enters the component's roving group at, and the group that group nests in.
  void roving_anchors(std::optional<gui::Id> entry, std::optional<gui::Id> parent = std::nullopt) const {
    steps::update::roving_anchors(*core_, entry, parent);
  }
  // A member the component runs inside itself, reported as a sub-node of its node.
  void add_member(run::typed::MemberFacts member) const { core_->members.push_back(std::move(member)); }
  std::size_t member_count() const { return core_->members.size(); }

  // ---- Text ----
  // What the text step left this pass, and the editor step's record.
  const std::optional<TextResult>& text_result() const { return core_->text_step.result; }
  const std::optional<EditorRecord>& editor() const { return core_->editor; }
  // The text facts the accessibility report tells of the component.
  void set_text_facts(text::TextFacts facts) const { core_->text_facts = std::move(facts); }

  // ---- The pointer ----
  cx::pointer::Hover pointer_hover() const { return cx::pointer::Pointer::hover(*core_); }
  template <class D>
  void start_drag(D payload, cx::pointer::DragPreview preview) const {
    cx::pointer::Pointer::start_drag(*core_, std::move(payload), std::move(preview));
  }
  template <class D>
  void start_drag_also(D payload, std::vector<cx::pointer::Payload> also, cx::pointer::DragPreview preview) const {
    cx::pointer::Pointer::start_drag_also(*core_, std::move(payload), std::move(also), std::move(preview));
  }
  // A drag of a payload already boxed.
  void start_drag_payload(cx::pointer::Payload payload, cx::pointer::DragPreview preview) const {
    cx::pointer::Pointer::start_raw(*core_, std::move(payload), {}, std::move(preview));
  }
  // The payload being dragged as D, with the pointer in the component's layer.
  template <class D>
  std::optional<std::pair<std::shared_ptr<const D>, gui::Pos2>> dragging() const {
    return cx::pointer::Pointer::dragging<D>(*core_);
  }
  // Offers a drop target for payloads of type D; answers a drop that landed on it this pass.
  template <class D, class Spec>
    requires std::derived_from<Spec, cx::pointer::DropSpec>
  std::optional<Spec> drop_target(Spec spec) const {
    return cx::pointer::Pointer::drop_target<D>(*core_, std::move(spec));
  }
  std::optional<cx::pointer::DoubleClicked> double_click() const { return cx::pointer::double_click(*core_); }
  bool secondary_click() const { return cx::pointer::secondary_click(*core_); }
  // Queues a rectangle to bring into view; the settle step hands it to the scroll owner.
  void reveal(gui::Rect r) const { steps::apply::queue_reveal(*core_, r); }

  // Whether and how a part declared this pass was activated; an undeclared part never is.
  PartActivation part_activated(const cx::PartRef& p) const {
    if (part(p) == nullptr) return PartActivation::None;
    const CxCore& c = *core_;
    if (c.activation.kind == Activation::Kind::Keyboard && c.focus.part == p) return PartActivation::Keyboard;
    if (part(p)->press.clicked) return PartActivation::Pointer;
    if (c.intents.access_click(p)) return PartActivation::Assistive;
    return PartActivation::None;
  }
  PartActivation part_activated(cx::PartKey key) const { return part_activated(cx::PartRef{key, std::nullopt}); }

  // Parts as the sense step found them this pass.
  const cx::PartResult* part(const cx::PartRef& p) const {
    const auto it = core_->part_results.find(p);
    return it != core_->part_results.end() ? &it->second : nullptr;
  }
  cx::PartState part_state(const cx::PartRef& p) const { return cx::part_state_lit(*core_, p, false); }
  cx::PartState part_state_lit(const cx::PartRef& p, bool lit) const { return cx::part_state_lit(*core_, p, lit); }
  cx::PartState scroll_bar_state(cx::PartKey bar) const { return cx::scroll_bar_state(*core_, bar); }
  // The pointer states of the component's response under the framework's press rules.
  const PointerStates& states() const { return core_->states; }
  // A cursor of the component's own, shown over what a hovered part chose.
  void set_cursor(cx::Cursor c, std::uint8_t level) const { core_->own_cursor = std::pair{c, level}; }

 private:
  template <class V>
  friend class ValueCx;
  friend struct internal::CoreAccess;
  CxCore* core_;
};

// The part of a component's context that depends only on its value type: the value shown and
// the gestures that edit it. Compiled once per value type, not per component type.
template <class V>
class ValueCx : public RunCx {
 public:
  using Value = V;
  using EditState = steps::apply::EditState<V>;

  // The value shown this run: null when there is none or it is mixed.
  const Value* value() const { return edit_.mixed ? nullptr : edit_.current.get(); }
  const std::shared_ptr<const Value>* shown() const { return &edit_.current; }
  bool mixed() const { return edit_.mixed; }

  // ---- Edits of the value ----
  // Opens a gesture unless one is open or held off, or the environment refuses edits.
  void begin() { steps::apply::begin(*core_, edit_); }
  // Proposes a value during a gesture, opening one when none is open.
  void propose(const Value& v) { steps::apply::propose(*core_, edit_, v); }
  // Sets the value at once, outside any gesture.
  void set(const Value& v) { steps::apply::set(*core_, edit_, v); }
  void commit() { steps::apply::commit(*core_, edit_); }
  void cancel(values::CancelReason reason) { steps::apply::cancel(*core_, edit_, reason); }
  steps::apply::GesturePhase gesture() const { return steps::apply::gesture_phase(*core_, edit_); }
  // Queues an edit event made where the value cannot be edited in place (a child's edit seen in
  // the paint step); the settle step applies it.
  void queue_edit(values::EditEvent<Value> event) const
    requires(!std::is_same_v<Value, values::NoValue>)
  {
    steps::apply::defer_edit(*core_, runtime::AnyBox::of(std::move(event)));
  }
  EditState& edit_state() { return edit_; }
  const EditState& edit_state() const { return edit_; }

  Response response() && {
    return Response{*core_->response, core_->clicked, core_->programmatic_click, core_->changed};
  }

 protected:
  ValueCx(CxCore& core, const std::shared_ptr<const Value>* shown, bool mixed) : RunCx(core) {
    if (shown != nullptr) edit_.current = *shown;
    edit_.mixed = mixed;
  }

  // The edit outcome of the run, `binding` judging the shown value.
  EditResponse<Value> edit_outcome(const std::optional<values::BindMut<Value>>& binding) && {
    const bool edited = detail::edits_changed<Value>(edit_.events);
    EditResponse<Value> out{Response{*core_->response, core_->clicked, core_->programmatic_click, core_->changed || edited}};
    if (edit_.mixed) {
      out.value.emplace(std::nullopt);
    } else if (edit_.current) {
      out.value.emplace(*edit_.current);
      if (binding && binding->check != nullptr) out.validity = binding->check->validity(*edit_.current);
    }
    for (const auto& e : edit_.events) out.events.push(e);
    return out;
  }

 private:
  EditState edit_{};
};

// The component context of one run.
template <class W>
class Cx : public ValueCx<steps::value::ValueOf<W>> {
 public:
  using Style = typename W::Style;
  using Value = steps::value::ValueOf<W>;
  using EditState = steps::apply::EditState<Value>;
  Cx(CxCore& core, std::shared_ptr<const Style> style, const std::shared_ptr<const Value>* shown = nullptr,
     bool mixed = false)
      : ValueCx<Value>(core, shown, mixed), style_(std::move(style)) {}

  const Style& style() const { return *style_; }

  // The edit outcome of a value component, `w` being the component that finishes (its binding
  // judges the shown value).
  EditResponse<Value> edit_response(const W& w) &&
    requires(!std::is_same_v<Value, values::NoValue>)
  {
    return std::move(*this).edit_outcome(steps::value::binding_of(w));
  }

 private:
  std::shared_ptr<const Style> style_;
};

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

template <class W>
class Component;

// The style key of a type that declares none: one look for every instance, a key type of its own
// (style caches, replacements and variant answers are kept by key type).
template <class W>
struct NoStyleKey {
  friend bool operator==(NoStyleKey, NoStyleKey) = default;
};

namespace detail {
template <class W>
struct StyleKeyOf {
  using type = NoStyleKey<W>;
};
template <class W>
  requires requires { typename W::StyleKey; }
struct StyleKeyOf<W> {
  using type = typename W::StyleKey;
};
}  // namespace detail

// `W::StyleKey`, or `NoStyleKey<W>` when the type declares none.
template <class W>
using StyleKeyOf = typename detail::StyleKeyOf<W>::type;

// The resolved style of a type: its own `style(key, cx)`, `style(cx)` for a type without a key, or
// the style as constructed for a type whose look the style's defaults already hold.
template <class W>
style::cache::Styled<typename W::Style> style_of(const StyleKeyOf<W>& key, const style::cx::StyleCx& cx) {
  if constexpr (requires { W::style(key, cx); }) {
    return W::style(key, cx);
  } else if constexpr (requires { W::style(cx); }) {
    return W::style(cx);
  } else {
    return {typename W::Style{}, false};
  }
}

template <class W>
concept BaseComponent = requires {
  { W::FACTS } -> std::convertible_to<TypeFacts>;
  typename W::Style;
  requires std::derived_from<typename W::Style, style::look::StyleView>;
  requires std::is_final_v<typename W::Style>;
  requires std::derived_from<W, Component<W>>;
  // A type's own style function, when it has one, is one the run can call.
  requires(!requires { &W::style; }) ||
      requires(const StyleKeyOf<W>& key, const style::cx::StyleCx& cx) {
        { W::style(key, cx) } -> std::same_as<style::cache::Styled<typename W::Style>>;
      } ||
      requires(const style::cx::StyleCx& cx) {
        { W::style(cx) } -> std::same_as<style::cache::Styled<typename W::Style>>;
      };
} && std::move_constructible<W>;

template <class W>
concept LeafComponent = BaseComponent<W> && requires(W&& w, Cx<W>&& cx) { std::move(w).finish(std::move(cx)); };

template <class W>
concept ContainerComponent = LeafComponent<W> && requires(W& w) { &W::header; };

template <class W>
concept CollectionComponent = LeafComponent<W> && requires(W& w) { &W::filtered; };

template <class W>
using OutputOf = decltype(std::declval<W&&>().finish(std::declval<Cx<W>&&>()));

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
  std::pair<std::optional<runtime::env::label::Message>, std::uint8_t> validity() const override {
    if (auto v = own_validity()) {
      using Vd = values::Validity<V>;
      if (const auto* w = std::get_if<typename Vd::Warned>(&v->kind)) return {w->message, 1};
      if (const auto* r = std::get_if<typename Vd::Rejected>(&v->kind)) return {r->message, 0};
      if (const auto* n = std::get_if<typename Vd::Noted>(&v->kind)) return {n->message, 0};
    }
    return {std::nullopt, 2};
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
    if (values::third_flag(*env) == 1) bits |= 1U;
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
    bits |= std::uint32_t{values::lock_flag(*env)} << 8U;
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
float cx::measure::MeasureCx<W>::face(std::uint64_t key, C face) const {
  return child(key, std::move(face), run::CallRoom{}).x;
}

// Shows a leaf held in the caller's slot; the finish step empties the slot.
template <LeafComponent W>
OutputOf<W> show_leaf(std::optional<W>& slot, gui::Ui& ui, Placement placement = Placement::in_flow()) {
  if (!slot.has_value()) detail::fatal_slot_empty();
  std::optional<tovrin_keymap::scope::CommandScope> scope{};
  if constexpr (requires { W::COMMAND_SCOPE; }) scope = W::COMMAND_SCOPE;
  LeafHooks hooks(scope);
  Typed<W> holder(slot, hooks);
  run::run(holder, ui, placement, std::nullopt);
  return std::move(holder).output();
}

// A leaf at the current place of its parent's flow, its label placed by the label flow.
template <LeafComponent W>
OutputOf<W> show_leaf_in_flow(std::optional<W>& slot, gui::Ui& ui) {
  return show_leaf(slot, ui, Placement::in_flow());
}

using body::BodyCx;

// What a container answers: the output of its `finish` (none when it was not run), its toolkit
// response, what its body returned in its last run (none when the body never ran) and, once the
// body ran in a shown pass, the context with the response id and a second id derived from it.
template <class O, class R>
struct ContainerOutput {
  struct Facts {
    gui::Context ctx;
    gui::Id id{};
    gui::Id second{};
  };
  std::optional<O> output{};
  gui::Response response;
  std::optional<R> inner{};
  std::optional<Facts> context{};

  bool ran() const { return output.has_value(); }
};

namespace detail {
template <class O>
gui::Response toolkit_response(const O& o) {
  if constexpr (std::is_same_v<O, gui::Response>) {
    return o;
  } else {
    return o.toolkit;
  }
}
}  // namespace detail

// The result a body callable answers; `void` bodies answer `std::monostate`.
template <class F>
using BodyResult = std::conditional_t<std::is_void_v<std::invoke_result_t<F&, gui::Ui&, BodyCx&>>, std::monostate,
                                      std::invoke_result_t<F&, gui::Ui&, BodyCx&>>;

// Shows a container held in the caller's slot with the caller's body; the finish step empties the
// slot. A closed container off its parent's flow is not run.
template <ContainerComponent W, class F>
ContainerOutput<OutputOf<W>, BodyResult<F>> show_container(std::optional<W>& slot, gui::Ui& ui, F&& body_fn,
                                                           Placement placement = Placement::in_flow()) {
  using R = BodyResult<F>;
  if (!slot.has_value()) detail::fatal_slot_empty();
  const TypeFacts facts = W::FACTS;
  if (auto inert = body::unshown(ui, body::ContainerAdapter<W>::props_of(*slot), slot->common(), facts)) {
    return {std::nullopt, std::move(*inert), std::nullopt, std::nullopt};
  }
  std::optional<R> inner;
  std::optional<typename ContainerOutput<OutputOf<W>, R>::Facts> context;
  bool flag = false;
  gui::Id body_id{};
  const auto run_body = [&](gui::Ui& body_ui, BodyCx& b) {
    if (!b.measuring) {
      flag = true;
      body_id = b.id;
    }
    if constexpr (std::is_void_v<std::invoke_result_t<F&, gui::Ui&, BodyCx&>>) {
      body_fn(body_ui, b);
      inner.emplace();
    } else {
      inner.emplace(body_fn(body_ui, b));
    }
  };
  body::ContainerAdapter<W> adapter(*slot, run_body);
  body::RunHooks hooks(adapter.props(), adapter);
  Typed<W> holder(slot, hooks.hooks());
  run::run(holder, ui, placement, std::nullopt);
  OutputOf<W> out = std::move(holder).output();
  gui::Response response = detail::toolkit_response(out);
  if (flag) context.emplace(typename ContainerOutput<OutputOf<W>, R>::Facts{ui.ctx(), response.id(), gui::Id::make(response.id().value())});
  return {std::move(out), std::move(response), std::move(inner), std::move(context)};
}

// The base of every component: its common props, their builders, and `show`.
template <class W>
class Component : public props::Props<W> {
 public:
  // What a component answers unless it says otherwise: its response, and for a value component
  // the edit outcome of its binding.
  auto finish(Cx<W>&& cx) && {
    if constexpr (std::is_same_v<steps::value::ValueOf<W>, values::NoValue>) {
      return std::move(cx).response();
    } else {
      return std::move(cx).edit_response(static_cast<W&>(*this));
    }
  }

  auto show(gui::Ui& ui) && {
    std::optional<W> slot(std::move(static_cast<W&>(*this)));
    return show_leaf(slot, ui);
  }
  auto show_at(gui::Ui& ui, gui::Rect rect) && {
    std::optional<W> slot(std::move(static_cast<W&>(*this)));
    return show_leaf(slot, ui, Placement::at(rect));
  }
  // A container with the caller's body.
  template <class F>
    requires std::is_invocable_v<F&, gui::Ui&, BodyCx&>
  auto show(gui::Ui& ui, F&& body_fn) && {
    std::optional<W> slot(std::move(static_cast<W&>(*this)));
    return show_container(slot, ui, std::forward<F>(body_fn));
  }
  template <class F>
    requires std::is_invocable_v<F&, gui::Ui&, BodyCx&>
  auto show_at(gui::Ui& ui, gui::Rect rect, F&& body_fn) && {
    std::optional<W> slot(std::move(static_cast<W&>(*this)));
    return show_container(slot, ui, std::forward<F>(body_fn), Placement::at(rect));
  }
};

}  // namespace tovrin_ui_contract::contract
