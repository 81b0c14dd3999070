#pragma once
// The component contract: the CRTP base every component derives from, the contexts its hooks are
// handed and the show entry points. What runs a component (its holder and pass view over the run
// driver's records) is in contract/component_source.hpp, compiled once per type in the type's own
// source: its header declares the type's entries with `TOVRIN_UI_CONTRACT_RUN(extern, W)` (a
// widget's, `TOVRIN_UI_COMPONENT(W)`) and its source defines them with `TOVRIN_UI_CONTRACT_SOURCE(W)`.

#include <gui/ui.hpp>

#include <concepts>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <absl/functional/function_ref.h>

#include <tovrin_behavior/value.hpp>
#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/contract/body/adapter.hpp"
#include "tovrin_ui_contract/contract/cx/measure.hpp"
#include "tovrin_ui_contract/contract/cx/parts.hpp"
#include "tovrin_ui_contract/contract/cx/pointer.hpp"
#include "tovrin_ui_contract/contract/erased.hpp"
#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/contract/run/member.hpp"
#include "tovrin_ui_contract/contract/steps/edit_state.hpp"
#include "tovrin_ui_contract/contract/steps/paint.hpp"
#include "tovrin_ui_contract/contract/steps/value.hpp"
#include "tovrin_ui_contract/contract/text/facts.hpp"
#include "tovrin_ui_contract/contract/values.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/commands/via.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/style/cache.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_contract::runtime::commands {
struct ResolvedCommand;
}  // namespace tovrin_ui_contract::runtime::commands
namespace tovrin_ui_contract::runtime::keys::intents {
class Intents;
}  // namespace tovrin_ui_contract::runtime::keys::intents
namespace tovrin_ui_contract::runtime::wheel {
struct Share;
}  // namespace tovrin_ui_contract::runtime::wheel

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
// commit changed the value), the value shown (a value, mixed as an inner none, none without one;
// a component may hand it back only from a pass with edits), the binding's verdict on it, and
// the pass's edit events with each gesture's events merged.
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

  gui::Rect rect() const;
  gui::Id id() const;
  // The toolkit's response for the component; none before the run placed it.
  const gui::Response* toolkit_response() const;
  // Whether the run's common props hold a tooltip, and the tooltip they hold.
  bool has_tooltip() const;
  const TooltipSpec* tooltip() const;
  // The label as the run resolved it (a literal, shared or translated text); empty without one.
  std::string_view label() const;
  // The resolved label as one shared text, none without a label.
  std::shared_ptr<const std::string> shared_label() const;
  // The label as the caller gave it, for a child that shows it again.
  props::Label given_label() const;
  // The description the common props give, if any.
  std::optional<std::string_view> description() const;
  // Whether the component takes input, and whether it shows its value without taking edits.
  bool enabled() const;
  bool read_only() const;
  // The command the component serves, as the run resolved it; none without one.
  const runtime::commands::ResolvedCommand* command() const;
  const gui::Context& ctx() const;
  // The environment the component runs in.
  const runtime::env::Env& env() const;
  // The component's memory for this run: what it keeps from pass to pass; none where the run
  // keeps nothing (a measuring run).
  runtime::memory::MemoryStage* memory() const;
  // The rectangle inside the component's padding.
  gui::Rect content_rect() const;
  // The layer the component is painted and sensed in.
  gui::LayerId layer() const;
  // The component lays out right to left.
  bool mirrored() const;
  // The state word its stateful colours resolve against (selected, checked, focused, ...).
  std::uint32_t state_flags() const;
  // The keyboard focus is on the component (on one of its stops).
  bool focused() const;
  // The component runs stamped at another component's part (`stamp`).
  bool stamped() const;
  // The pointer is over the component's response.
  bool hovered() const;
  // A pointer button went down on the component's response and is still held.
  bool pressed_on() const;
  // The clicks and modifiers of the pointer press on the component.
  std::uint32_t press_clicks() const;
  tovrin_keymap::chord::Mods press_mods() const;

  // ---- Activation ----
  // How the component was activated this pass; its own update may record it.
  const Activation& activation() const;
  void activate(Activation a) const;
  // An activation through `source` (the command board's source code) that the report step counts
  // even when the component itself reports none.
  void activate_from(runtime::commands::Via source) const;
  void mark_changed() const;
  // The component showed its command at `r` this pass.
  void command_shown(gui::Rect r) const;
  // An activation of this pass leaves the menus it sits in open.
  void keep_menus_open() const;
  // The member of the component activated this pass, as its members report it.
  std::optional<gui::Id> activated_member() const;
  // The intents that reached the component this pass; the component marks those it takes.
  runtime::keys::intents::Intents& intents() const;

  // ---- What the state step found: the animated hover, press and on amounts and the mode ----
  Motion motion() const;

  // ---- Popups, keys, focus and members ----
  // Declares a popup for this pass (from the parts step); the update step opens and closes it.
  void declare_popup(PopupDecl decl) const;
  // The popups as the update step left them.
  std::span<const PopupDecl> popups() const;
  // Asks for a key claim (kind, chord); the state step registers the claims in the order asked.
  void claim_key(std::uint8_t kind, tovrin_keymap::chord::Chord chord) const;
  // The stops of deferred parts, which the component registers itself.
  std::span<const runtime::focus::registration::Stop> deferred_stops() const;
  // Names the member focus enters the component's roving group at, and the group that group nests in.
  void roving_anchors(std::optional<gui::Id> entry, std::optional<gui::Id> parent = std::nullopt) const;
  // A member the component runs inside itself, reported as a sub-node of its node.
  void add_member(run::typed::MemberFacts member) const;
  std::size_t member_count() const;

  // ---- Text ----
  // What the text step left this pass, and the editor step's record.
  const std::optional<TextResult>& text_result() const;
  const std::optional<EditorRecord>& editor() const;
  // The text facts the accessibility report tells of the component.
  void set_text_facts(text::TextFacts facts) const;

  // ---- The pointer ----
  cx::pointer::Hover pointer_hover() const;
  template <class D>
  void start_drag(D payload, cx::pointer::DragPreview preview) const {
    cx::pointer::Pointer::start_drag(*core_, std::move(payload), std::move(preview));
  }
  template <class D>
  void start_drag_also(D payload, std::vector<cx::pointer::Payload> also, cx::pointer::DragPreview preview) const {
    cx::pointer::Pointer::start_drag_also(*core_, std::move(payload), std::move(also), std::move(preview));
  }
  // A drag of a payload already boxed.
  void start_drag_payload(cx::pointer::Payload payload, cx::pointer::DragPreview preview) const;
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
  std::optional<cx::pointer::DoubleClicked> double_click() const;
  bool secondary_click() const;
  // Queues a rectangle to bring into view; the settle step hands it to the scroll owner.
  void reveal(gui::Rect r) const;

  // ---- The wheel and toggle sweeps ----
  // Offers the component's rectangle to the wheel as a value taker (both axes, a point a notch)
  // and takes its share of this pass's input; none when the routing gave it elsewhere.
  std::optional<runtime::wheel::Share> value_wheel() const;
  // The value a toggle takes from a sweep crossing it (a press dragged across the toggles of one
  // `sweep_key`), or none: it then toggles by its own click.
  std::optional<bool> swept(const void* sweep_key, std::optional<bool> current, bool sweepable) const;

  // ---- The frame ----
  // The frame's clock, in seconds.
  double clock() const;
  // What the component shows still moves: another frame follows at once.
  void note_unsettled() const;
  // Opens `url` in the browser, in a new tab when asked.
  void open_url(std::string_view url, bool new_tab) const;

  // Whether and how a part declared this pass was activated; an undeclared part never is.
  PartActivation part_activated(const cx::PartRef& p) const;
  PartActivation part_activated(cx::PartKey key) const { return part_activated(cx::PartRef{key, std::nullopt}); }

  // Parts as the sense step found them this pass.
  const cx::PartResult* part(const cx::PartRef& p) const;
  cx::PartState part_state(const cx::PartRef& p) const;
  cx::PartState part_state_lit(const cx::PartRef& p, bool lit) const;
  cx::PartState scroll_bar_state(cx::PartKey bar) const;
  // The pointer states of the component's response under the framework's press rules.
  const PointerStates& states() const;
  // A cursor of the component's own, shown over what a hovered part chose.
  void set_cursor(cx::Cursor c, std::uint8_t level) const;

 protected:
  // The response as the pass core holds it, `changed` also set when the run's edits changed the value.
  Response run_response(bool edited) const;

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
  void begin();
  // Proposes a value during a gesture, opening one when none is open.
  void propose(const Value& v);
  // Sets the value at once, outside any gesture.
  void set(const Value& v);
  void commit();
  void cancel(values::CancelReason reason);
  steps::apply::GesturePhase gesture() const;
  // A gesture began and has not ended.
  bool gesture_open() const {
    const steps::apply::GesturePhase g = gesture();
    return g == steps::apply::GesturePhase::Began || g == steps::apply::GesturePhase::Changing;
  }
  // Queues an edit event made where the value cannot be edited in place (a child's edit seen in
  // the paint step); the settle step applies it.
  void queue_edit(values::EditEvent<Value> event) const
    requires(!std::is_same_v<Value, values::NoValue>);
  EditState& edit_state() { return edit_; }
  const EditState& edit_state() const { return edit_; }

  Response response() && { return run_response(false); }

 protected:
  ValueCx(CxCore& core, const std::shared_ptr<const Value>* shown, bool mixed) : RunCx(core) {
    if (shown != nullptr) edit_.current = *shown;
    edit_.mixed = mixed;
  }

  // The edit outcome of the run, `binding` judging the shown value. With `only_edited` the value
  // is handed back only from a pass with edits: a long text costs no copy on a pass that left it.
  EditResponse<Value> edit_outcome(const std::optional<values::BindMut<Value>>& binding, bool only_edited = false) && {
    const bool edited = detail::edits_changed<Value>(edit_.events);
    EditResponse<Value> out{run_response(edited)};
    if (edit_.mixed) {
      out.value.emplace(std::nullopt);
    } else if (edit_.current) {
      if (!only_edited || !edit_.events.empty()) out.value.emplace(*edit_.current);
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
  EditResponse<Value> edit_response(const W& w, bool only_edited = false) &&
    requires(!std::is_same_v<Value, values::NoValue>)
  {
    return std::move(*this).edit_outcome(steps::value::binding_of(w), only_edited);
  }

 private:
  std::shared_ptr<const Style> style_;
};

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

// The run of one component type, compiled in the component's own source (see the note at the
// top): shows the component held in `slot` at `placement`, with `body` as a container's body or
// none for a leaf; the finish step empties the slot.
template <class W>
OutputOf<W> run_held(std::optional<W>& slot, gui::Ui& ui, Placement placement, const body::BodyFn* body);
// Runs `with` over a measuring holder of `w`: it resolves its style when asked and is never
// finished.
template <class W>
gui::Vec2 measure_with(W w, absl::FunctionRef<gui::Vec2(Erased&)> with);

// The value types most components show are compiled once in the framework's library.
extern template class ValueCx<values::NoValue>;
extern template class ValueCx<bool>;
extern template class ValueCx<double>;
extern template class ValueCx<std::string>;

// Shows a leaf held in the caller's slot; the finish step empties the slot.
template <LeafComponent W>
OutputOf<W> show_leaf(std::optional<W>& slot, gui::Ui& ui, Placement placement = Placement::in_flow()) {
  if (!slot.has_value()) detail::fatal_slot_empty();
  return run_held(slot, ui, placement, nullptr);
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
  const body::BodyFn body(run_body);
  OutputOf<W> out = run_held(slot, ui, placement, &body);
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

// The entries of one component type that a light header declares (`extern`) and the type's own
// source defines (empty `MODE`, from contract/component_source.hpp).
#define TOVRIN_UI_CONTRACT_RUN(MODE, ...)                                                               \
  MODE template tovrin_ui_contract::contract::OutputOf<__VA_ARGS__>                                     \
  tovrin_ui_contract::contract::run_held<__VA_ARGS__>(std::optional<__VA_ARGS__>&, gui::Ui&,            \
                                                      tovrin_ui_contract::contract::Placement,          \
                                                      const tovrin_ui_contract::contract::body::BodyFn*); \
  MODE template gui::Vec2 tovrin_ui_contract::contract::measure_with<__VA_ARGS__>(                      \
      __VA_ARGS__, absl::FunctionRef<gui::Vec2(tovrin_ui_contract::contract::Erased&)>)
