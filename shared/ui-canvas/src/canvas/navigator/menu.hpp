#pragma once
// The navigator panel's menu.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_canvas::canvas::navigator::menu {

struct NavigatorCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_canvas::canvas::navigator::menu::NavigatorCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_canvas::canvas::navigator::menu
