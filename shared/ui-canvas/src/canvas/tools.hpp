#pragma once
// The canvas view's commands: zoom steps, fits and rotation.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_canvas::canvas::tools {

struct ViewCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_canvas::canvas::tools::ViewCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_canvas::canvas::tools
