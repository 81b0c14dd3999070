#pragma once
// Per-context install state of the font stack: the measured stack facts that text layout applies,
// a stack waiting for the system UI font, and the installed-faces provider.

#include <memory>
#include <optional>

#include "tovrin_ui_contract/fonts/stack/stack.hpp"
#include "tovrin_ui_contract/runtime/font_facts.hpp"

namespace tovrin_ui_contract::fonts::stack::install {

struct State {
  // Installed at the next pass begin.
  std::optional<Stack> pending{};
  runtime::font_facts::StackFacts facts{};
  // Made by the first installation on the context and kept.
  std::shared_ptr<faces::Installed> installed{};
};

// A fonts step: installs the pending stack, if any, and wakes the viewports.
void install_pending(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::fonts::stack::install
