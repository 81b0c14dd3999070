#include "tovrin_ui_contract/runtime/inputs.hpp"

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::inputs {

namespace {

template <class F>
void with_kind(const gui::Context& ctx, Kind kind, F&& f) {
  frame::PerViewport<Generations>::visit(ctx, toolkit::pass::current_viewport(ctx),
                                         [&](Generations& g) noexcept { f(g[kind]); });
}

}  // namespace

void detail::observe(const gui::Context& ctx, Kind kind, const Offer& offer) {
  with_kind(ctx, kind, [&](Generation& g) noexcept {
    if (!g.last.has_value()) {
      offer.store(g.last, offer.value);
      return;
    }
    if (offer.equals_last(g.last, offer.value)) return;
    g.count += 1;
    offer.store(g.last, offer.value);
  });
}

void bump(const gui::Context& ctx, Kind kind) {
  with_kind(ctx, kind, [](Generation& g) noexcept { g.count += 1; });
}

}  // namespace tovrin_ui_contract::runtime::inputs
