#pragma once
// The workspace's commands: resetting, making, deleting and locking it.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/command_set.hpp>

namespace tovrin_ui_panels::docking::commands::workspace {

struct WorkspaceCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_panels::docking::commands::workspace::WorkspaceCommands";
  static tovrin_ui_contract::widget::CommandDefs defs();
};

}  // namespace tovrin_ui_panels::docking::commands::workspace
