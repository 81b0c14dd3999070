#include "runtime/ime.hpp"

#include <utility>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "runtime/ime/engine.hpp"

namespace tovrin_ui_contract::runtime::ime {

namespace {
struct DiscardAsked {
  bool asked = false;
};
}  // namespace

void request_discard(const gui::Context& ctx, gui::ViewportId viewport) {
  frame::PerViewport<DiscardAsked>::visit(ctx, viewport, [](DiscardAsked& d) noexcept { d.asked = true; });
}

bool take_discard(const gui::Context& ctx, gui::ViewportId viewport) {
  const bool asked = frame::PerViewport<DiscardAsked>::with_existing(ctx, viewport, [](DiscardAsked& d) noexcept {
                       return std::exchange(d.asked, false);
                     }).value_or(false);
  // The engine's own request counts too: a composition it ended must leave the host as well.
  return take_engine_discard(ctx, viewport) || asked;
}

}  // namespace tovrin_ui_contract::runtime::ime
