#pragma once
// The component contract: the CRTP base every component derives from, the holder and pass view that
// implement the erased seams for one component type, and the show entry points.
//
// A component's source instantiates `Typed<W>` and `TypedPass<W>`; its header declares them
// `extern template`, so the generic code is compiled once per type.

#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "tovrin_ui_contract/contract/erased.hpp"
#include "tovrin_ui_contract/contract/leaf_hooks.hpp"
#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/contract/run.hpp"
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

// The component context of one run.
template <class W>
class Cx {
 public:
  using Style = typename W::Style;
  Cx(CxCore& core, std::shared_ptr<const Style> style) : core_(&core), style_(std::move(style)) {}

  const Style& style() const { return *style_; }
  CxCore& core() const { return *core_; }
  gui::Rect rect() const { return core_->response->rect(); }
  gui::Id id() const { return core_->response->id(); }
  // The component's own update records how it was activated.
  void activate(Activation a) const { core_->activation = a; }
  void mark_changed() const { core_->changed = true; }

  Response response() && {
    return Response{*core_->response, core_->clicked, core_->programmatic_click, core_->changed};
  }

 private:
  CxCore* core_;
  std::shared_ptr<const Style> style_;
};

// What a component's measure reads.
template <class W>
struct MeasureCx {
  const gui::Ui& ui;
  const typename W::Style& style_ref;
  const run::MeasureRoom& room;
  const typename W::Style& style() const { return style_ref; }
};

template <class W>
class Component;

template <class W>
concept BaseComponent = requires {
  { W::FACTS } -> std::convertible_to<TypeFacts>;
  typename W::Style;
  typename W::StyleKey;
  requires std::derived_from<typename W::Style, style::look::StyleView>;
  requires std::is_final_v<typename W::Style>;
  requires std::derived_from<W, Component<W>>;
  {
    W::style(std::declval<const typename W::StyleKey&>(), std::declval<const style::cx::StyleCx&>())
  } -> std::same_as<style::cache::Styled<typename W::Style>>;
} && std::move_constructible<W>;

template <class W>
concept LeafComponent = BaseComponent<W> && requires(W&& w, Cx<W>&& cx) { std::move(w).finish(std::move(cx)); };

template <class W>
concept ContainerComponent = LeafComponent<W> && requires(W& w) { &W::header; };

template <class W>
concept CollectionComponent = LeafComponent<W> && requires(W& w) { &W::filtered; };

template <class W>
using OutputOf = decltype(std::declval<W&&>().finish(std::declval<Cx<W>&&>()));

// The holder of a component for its whole run.
template <class W>
class Typed final : public Erased {
 public:
  using Style = typename W::Style;
  using StyleKey = typename W::StyleKey;
  using Output = OutputOf<W>;
  enum class Kind : std::uint8_t { Shown, Measuring };

  Typed(std::optional<W>& slot, ShapeHooks& hooks, Kind kind = Kind::Shown)
      : Erased(hooks), kind_(kind), slot_(&slot) {}

  const TypeFacts& facts() const override { return FACTS; }
  const props::Common& common() const override { return held().common(); }
  props::Common take_common() override { return std::move(held().common_mut()).taken(); }

  Variants variants(const VariantProvider* provider) const override {
    held();
    constexpr auto key_type = runtime::type_id::of<StyleKey>();
    if (provider != nullptr && provider->answer) {
      if (auto a = provider->answer(key_type); a && a->first == key_type) return {a->second, true};
    }
    return {};
  }

  const std::shared_ptr<const style::look::StyleView>& style(const StyleRequest& request) override {
    const W& w = held();
    StyleKey key{};
    if constexpr (requires { w.style_key(); }) key = w.style_key();
    style_ = style::cache::resolve_style<StyleKey, Style>(detail::cache_request(request), key, &W::style);
    return style_;
  }

  // Components without a value have nothing to resolve; the value step fills the rest in.
  bool value(runtime::memory::MemoryStage&, gui::Id, bool) override {
    held();
    return false;
  }

  std::uint8_t fills() const override { return held().common().fill; }
  bool cut_first() const override {
    if constexpr (requires(const W& w) { w.cut_first(); }) return held().cut_first();
    return false;
  }

  gui::Vec2 measure_content(const gui::Ui& ui, const run::MeasureRoom& room) override {
    const W& w = held();
    const Style& s = kept_style();
    if constexpr (requires(MeasureCx<W>& m) { w.measure(m); }) {
      MeasureCx<W> m{ui, s, room};
      return w.measure(m);
    }
    return {};
  }
  gui::Vec2 measured_extent() const override {
    held();
    kept_style();
    return hooks().measured_extent();
  }
  gui::Vec2 pass_extent() const override {
    held();
    kept_style();
    return hooks().pass_extent();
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
    style_.reset();
    return out;
  }

 private:
  static constexpr TypeFacts FACTS = W::FACTS;

  W& held() const {
    if (!slot_->has_value()) detail::fatal_not_held();
    return **slot_;
  }
  const Style& kept_style() const {
    if (!style_) detail::fatal_no_style();
    const Style* s = style_->as_any().template get<Style>();
    if (s == nullptr) detail::fatal_other_style();
    return *s;
  }

  Kind kind_;
  std::optional<W>* slot_;
  std::optional<Output> output_{};
  std::shared_ptr<const style::look::StyleView> style_{};
};

// The component during one pass.
template <class W>
class TypedPass final : public ErasedPass {
 public:
  TypedPass(W& w, ShapeHooks& hooks, Cx<W>& cx) : ErasedPass(hooks, cx.core()), w_(&w), cx_(&cx) {}

  gui::Vec2 measure_content(const gui::Ui& ui, const run::MeasureRoom& room) override {
    if constexpr (requires(MeasureCx<W>& m) { w_->measure(m); }) {
      MeasureCx<W> m{ui, cx_->style(), room};
      return w_->measure(m);
    }
    return {};
  }
  void update(gui::Ui& ui) override {
    if constexpr (requires { w_->update(ui, *cx_); }) w_->update(ui, *cx_);
  }
  void paint(gui::Ui& ui) override {
    if constexpr (requires { w_->paint(ui, *cx_); }) w_->paint(ui, *cx_);
  }
  float paint_outset() const override {
    if constexpr (requires { w_->paint_outset(); }) return w_->paint_outset();
    return 0.0F;
  }
  bool changed() const override { return cx_->core().changed; }
  bool activated() const override { return cx_->core().activation.kind != Activation::Kind::None; }
  std::optional<std::string> value_text() const override {
    if constexpr (requires { w_->value_text(); }) return w_->value_text();
    return std::nullopt;
  }

 private:
  W* w_;
  Cx<W>* cx_;
};

template <class W>
void Typed<W>::with_cx(CxCore& core, RunPassesFn passes) {
  if (!style_ || style_->as_any().type != runtime::type_id::of<Style>()) detail::fatal_other_style();
  W& w = held();
  Cx<W> cx(core, std::shared_ptr<const Style>(style_, style_->as_any().template get<Style>()));
  {
    TypedPass<W> pass(w, hooks(), cx);
    passes(pass);
  }
  finish(std::move(cx));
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

// The base of every component: its common props, their builders, and `show`.
template <class W>
class Component : public props::Props<W> {
 public:
  auto show(gui::Ui& ui) && {
    std::optional<W> slot(std::move(static_cast<W&>(*this)));
    return show_leaf(slot, ui);
  }
  auto show_at(gui::Ui& ui, gui::Rect rect) && {
    std::optional<W> slot(std::move(static_cast<W&>(*this)));
    return show_leaf(slot, ui, Placement::at(rect));
  }
};

}  // namespace tovrin_ui_contract::contract
