#pragma once
// Reaching one root's arena state in the current viewport's arenas, with the preparation each pass
// needs first. Shared by the sensing sources only.

#include <gui/context.hpp>

#include <cstdint>
#include <type_traits>
#include <utility>

#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"

namespace tovrin_ui_contract::runtime::sensing::detail {

using Store = runtime::frame::PerViewport<Arenas>;

// Drops stale states once per pass; true when the arenas were never prepared before, so the
// caller registers the end-of-pass hooks and the press probe (outside the borrow).
bool prepare(Arenas& arenas, std::uint64_t pass) noexcept;
// Gives a state just made the room of one a root that left dropped, if any is kept.
void take_kept_lists(ArenaState& fresh) noexcept;
void register_hooks(const gui::Context& ctx);

// Runs `f(state, created)` on the root's state, made fresh when missing.
template <class F>
auto with_arena(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass, ArenaId id, F&& f) {
  bool first = false;
  const auto step = [&](Arenas& arenas) noexcept {
    first = prepare(arenas, pass);
    auto [it, created] = arenas.states.try_emplace(id);
    if (created) take_kept_lists(it->second);
    return f(it->second, created);
  };
  if constexpr (std::is_void_v<std::invoke_result_t<F&, ArenaState&, bool>>) {
    Store::visit(ctx, viewport, step);
    if (first) register_hooks(ctx);
  } else {
    auto out = Store::with(ctx, viewport, step);
    if (first) register_hooks(ctx);
    return out;
  }
}

// The press state of a press record as a pass reports it.
PressState state_of(const Press& p, Phase phase, const std::optional<LayerTransform>& t);

}  // namespace tovrin_ui_contract::runtime::sensing::detail
