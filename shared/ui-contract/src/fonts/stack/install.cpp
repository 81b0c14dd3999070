/*
 * Hands out the facts kept in a context's installation state, and completes a postponed font
 * installation by settling the stored stack's system-ui names, installing it and waking the
 * windows.
 */
#include "tovrin_ui_contract/fonts/stack/install.hpp"

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::font_facts {

StackFacts stack_facts(const gui::Context& ctx) {
  return toolkit::memory::Service<fonts::stack::install::State>::run(
      ctx, [](fonts::stack::install::State& s) noexcept { return s.facts; });
}

}  // namespace tovrin_ui_contract::runtime::font_facts

namespace tovrin_ui_contract::fonts::stack::install {

using runtime::toolkit::memory::Service;

void install_pending(const gui::Context& ctx) {
  // Taking the stack out leaves nullopt behind, so a later pass returns early instead of
  // installing it again.
  auto pending = Service<State>::run(ctx, [](State& s) noexcept { return std::exchange(s.pending, std::nullopt); });
  if (!pending) return;
  pending->provide_system_ui();
  pending->install(ctx);
  runtime::toolkit::fonts::wake(ctx);
}

}  // namespace tovrin_ui_contract::fonts::stack::install
