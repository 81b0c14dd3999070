#pragma once
// The workspace's commands: resetting, making, deleting and locking it.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_panels::docking::commands::workspace {

struct WorkspaceCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_panels::docking::commands::workspace::WorkspaceCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_panels::docking::commands::workspace
