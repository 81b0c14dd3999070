#pragma once
// The facts of the installed font stack that text layout and the environment key read. The fonts
// layer measures them when it installs a stack (fonts/stack/install.hpp) and answers `stack_facts`;
// the runtime below it only reads them.

#include <gui/context.hpp>

namespace tovrin_ui_contract::runtime::font_facts {

struct StackFacts {
  // The proportional family's row height per unit of font size.
  float row_height = 0.0F;
  // The proportional family lists the system UI font and its data is installed.
  bool has_system_ui = false;
  // A named family "semibold" is installed.
  bool has_semibold = false;
  friend bool operator==(const StackFacts&, const StackFacts&) = default;
};

// The facts `load_with` measured last; zero before any.
StackFacts stack_facts(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::font_facts
