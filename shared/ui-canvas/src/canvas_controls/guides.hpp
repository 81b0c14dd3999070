#pragma once
// The guides' commands.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_canvas::canvas_controls::guides {

struct GuideCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_canvas::canvas_controls::guides::GuideCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_canvas::canvas_controls::guides
