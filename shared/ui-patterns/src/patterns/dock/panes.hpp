#pragma once
// The commands of one pane, where a component opens the "pane" scope.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_patterns::patterns::dock::panes {

struct PaneCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_patterns::patterns::dock::panes::PaneCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_patterns::patterns::dock::panes
