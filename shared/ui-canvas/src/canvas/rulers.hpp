#pragma once
// The rulers' commands: their zero point and the unit they count in.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_canvas::canvas::rulers {

struct RulerCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_canvas::canvas::rulers::RulerCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_canvas::canvas::rulers
