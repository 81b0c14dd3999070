#pragma once
// The commands of a dock group and its panels, where a component opens the "dockGroup" scope.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/command_set.hpp>

namespace tovrin_ui_panels::docking::commands::dock {

struct DockCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_panels::docking::commands::dock::DockCommands";
  static tovrin_ui_contract::widget::CommandDefs defs();
};

}  // namespace tovrin_ui_panels::docking::commands::dock
