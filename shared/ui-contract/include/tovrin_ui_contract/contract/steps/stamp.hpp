#pragma once
// A stamp: a component painted at a part of the one painting, its style, surface and paint steps
// only, on a blank core at the part's rectangle in the part's pointer state. The record it runs on
// and the helpers that open, report and close it are the framework's (src/contract/steps/stamp.cpp);
// the run itself holds the stamped component as a component's run does, so it is defined here, in
// the sources that include widget_source.hpp, and declared for every paint hook in paint.hpp.

#include <gui/context.hpp>

#include <memory>
#include <optional>
#include <utility>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/contract/leaf_hooks.hpp"
#include "tovrin_ui_contract/contract/steps/paint.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace tovrin_ui_contract::contract::steps::stamp {

using paint::PaintUi;
using paint::PartRef;

// What a stamp runs on: its blank core, its memory stage and its environment.
struct Stamp {
  explicit Stamp(const gui::Context& ctx) : core(ctx) {}
  CxCore core;
  std::optional<runtime::memory::MemoryStage> stage{};
  runtime::env::Env env{};
};

// The stamp's core for the host's part; false when the part was not declared this pass.
bool open(const PaintUi& host, const PartRef& part, Stamp& stamp);
// While assistive technology listens, a stamp's report becomes a sub-node of the host for its part.
bool reports_access(const PaintUi& host);
void note_access(const PaintUi& host, const PartRef& part, runtime::access::Access&& a, const props::Common& common,
                 gui::access::Role role, const Stamp& stamp);
StyleRequest style_request(const PaintUi& host, const Stamp& stamp, const props::Common& common,
                           const Variants& variants);
void paint_surface(const PaintUi& host, Stamp& stamp, const style::look::StyleView& style);
void close(Stamp& stamp);

}  // namespace tovrin_ui_contract::contract::steps::stamp

namespace tovrin_ui_contract::contract::steps::paint {

template <class C>
void stamp_with(PaintUi& host, const PartRef& part, C component, primitives::draw::Ink ink) {
  namespace st = steps::stamp;
  using S = typename C::Style;
  st::Stamp stamp(host.ui().ctx());
  if (!st::open(host, part, stamp)) return;
  std::optional<C> slot(std::move(component));
  LeafHooks hooks;
  // Measuring kind: the holder styles the stamp and is never finished.
  Typed<C> holder(slot, hooks, Typed<C>::Kind::Measuring);
  const Variants variants = holder.variants(stamp.env.inherited().values.template find<VariantProvider>());
  const std::shared_ptr<const style::look::StyleView> style =
      holder.style(st::style_request(host, stamp, holder.common(), variants));
  if (!style || style->as_any().type != runtime::type_id::of<S>()) detail::fatal_other_style();
  st::paint_surface(host, stamp, *style);
  Cx<C> cx(stamp.core, std::shared_ptr<const S>(style, style->as_any().template get<S>()));
  {
    TypedPass<C> pass(*slot, hooks, cx);
    PaintUi p(host.ui(), stamp.env, stamp.core, style.get(), {}, ink);
    pass.paint(p);
    if (st::reports_access(host)) {
      runtime::access::Access a{};
      pass.access(a);
      st::note_access(host, part, std::move(a), holder.common(), C::FACTS.role, stamp);
    }
  }
  st::close(stamp);
}

template <class C>
void stamp(PaintUi& host, const PartRef& part, C component) {
  stamp_with(host, part, std::move(component), host.ink());
}

}  // namespace tovrin_ui_contract::contract::steps::paint
