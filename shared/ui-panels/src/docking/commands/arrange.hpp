#pragma once
// The commands that arrange document windows: tiles, fixed layouts, tabs, floating and matching.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/command_set.hpp>

namespace tovrin_ui_panels::docking::commands::arrange {

struct ArrangeCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_panels::docking::commands::arrange::ArrangeCommands";
  static tovrin_ui_contract::widget::CommandDefs defs();
};

}  // namespace tovrin_ui_panels::docking::commands::arrange
