#pragma once
// Commands fired by a component's parts: the command board's source for the way a part was
// activated, and resolving and firing a command through the component's own scope.

#include <gui/context.hpp>

#include <cstdint>
#include <memory>

#include <tovrin_keymap/command.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_contract/contract/steps/env.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"

namespace tovrin_ui_widgets::controls::part_command {

using namespace tovrin_ui_contract::widget;

// How a part's activation fired its command; a component's pass where none is named.
inline tovrin_ui_contract::runtime::commands::Via via_of(PartActivation a) {
  using tovrin_ui_contract::runtime::commands::Via;
  switch (a) {
    case PartActivation::Keyboard: return Via::Keyboard;
    case PartActivation::Pointer: return Via::Pointer;
    case PartActivation::Assistive: return Via::Assistive;
    case PartActivation::None: break;
  }
  return Via::Pass;
}

// The command as the environment's command chain resolves it; none when nobody handles it.
inline std::shared_ptr<const tovrin_ui_contract::runtime::commands::ResolvedCommand> resolved(
    const gui::Context& ctx, const Env& env, const tovrin_keymap::command::CommandRef& command) {
  tovrin_ui_contract::runtime::commands::CommandChain chain;
  if (env) {
    if (const auto* c = env.inherited().values.find<tovrin_ui_contract::contract::steps::env::Commands>()) chain = c->chain;
  }
  return tovrin_ui_contract::runtime::commands::board::resolve_scoped(ctx, chain, command);
}

// Fires the command through the environment's chain; one nobody handles, or a disabled one, is dropped.
inline void fire(const gui::Context& ctx, const Env& env, const tovrin_keymap::command::CommandRef& command,
                 tovrin_ui_contract::runtime::commands::Via via, std::uint32_t mods) {
  if (const auto r = resolved(ctx, env, command)) {
    (void)tovrin_ui_contract::runtime::commands::board::fire_resolved(ctx, *r, via, mods);
  }
}

}  // namespace tovrin_ui_widgets::controls::part_command
