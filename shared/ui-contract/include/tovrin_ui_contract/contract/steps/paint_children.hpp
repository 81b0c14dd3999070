#pragma once
// The paint step's calls that run another component inside the one painting: a live child leaf
// and a passive face. They hold the other component as the run does, so they build on the
// component contract, which itself builds on the paint step.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/steps/paint.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"

namespace tovrin_ui_contract::contract {

template <class C>
auto steps::paint::PaintUi::child(std::uint64_t key, C child) {
  return child_with(key, rect_, std::move(child));
}

template <class C>
void steps::paint::PaintUi::face(const PartRef& part, C component) {
  face_run(part, std::move(component), ink_);
}

template <class C>
void steps::paint::PaintUi::face_with(const PartRef& part, C component, primitives::draw::Ink ink) {
  face_run(part, std::move(component), ink);
}

template <class C>
auto steps::paint::PaintUi::child_with(std::uint64_t key, gui::Rect rect, C child) {
  gui::Ui& area = child_area();
  const runtime::env::Env env = child_env();
  std::optional<C> slot(std::move(child).id(id_.with(key)));
  return runtime::layout_memory::boundary(ui_->ctx(), [&]() -> OutputOf<C> {
    return runtime::env::Env::run_in(area, env, [&](gui::Ui& in) -> OutputOf<C> {
      return show_leaf(slot, in, Placement::at(rect));
    });
  });
}

template <class C>
void steps::paint::PaintUi::face_run(const PartRef& part, C component, primitives::draw::Ink ink) {
  using S = typename C::Style;
  Face face(ui_->ctx());
  if (!open_face(part, face)) return;
  std::optional<C> slot(std::move(component));
  LeafHooks hooks;
  // Measuring kind: the holder styles the face and is never finished.
  Typed<C> holder(slot, hooks, Typed<C>::Kind::Measuring);
  const Variants variants = holder.variants(face.env.inherited().values.template find<VariantProvider>());
  const std::shared_ptr<const style::look::StyleView> style =
      holder.style(face_style_request(face, holder.common(), variants));
  if (!style || style->as_any().type != runtime::type_id::of<S>()) detail::fatal_other_style();
  paint_face_surface(face, *style);
  Cx<C> cx(face.core, std::shared_ptr<const S>(style, style->as_any().template get<S>()));
  {
    TypedPass<C> pass(*slot, hooks, cx);
    PaintUi p(*ui_, face.env, face.core, style.get(), {});
    p.ink_ = ink;
    pass.paint(p);
    if (reports_access()) {
      runtime::access::Access a{};
      pass.access(a);
      note_face_access(part, std::move(a), holder.common(), C::FACTS.role, face);
    }
  }
  close_face(face);
}

}  // namespace tovrin_ui_contract::contract
