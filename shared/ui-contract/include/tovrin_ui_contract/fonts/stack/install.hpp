#pragma once
// Per-context install state of the font stack: the measured stack facts that text layout applies,
// a stack waiting for the system UI font, and the installed-faces provider.

#include <memory>
#include <optional>

#include "tovrin_ui_contract/fonts/stack/stack.hpp"

namespace tovrin_ui_contract::fonts::stack::install {

struct StackFacts {
  // The proportional family's row height per unit of font size.
  float row_height = 0.0F;
  // The proportional family lists the system UI font and its data is installed.
  bool has_system_ui = false;
  // A named family "semibold" is installed.
  bool has_semibold = false;
  friend bool operator==(const StackFacts&, const StackFacts&) = default;
};

struct State {
  // Installed at the next pass begin.
  std::optional<Stack> pending{};
  StackFacts facts{};
  // Made by the first installation on the context and kept.
  std::shared_ptr<faces::Installed> installed{};
};

// The facts `load_with` measured last; zero before any.
StackFacts stack_facts(const gui::Context& ctx);
// A fonts step: installs the pending stack, if any, and wakes the viewports.
void install_pending(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::fonts::stack::install
