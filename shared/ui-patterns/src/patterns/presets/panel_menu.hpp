#pragma once
// A preset panel's menu: its two views, then making a group and loading, replacing and saving presets.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_patterns::patterns::presets::panel_menu {

struct PresetCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_patterns::patterns::presets::panel_menu::PresetCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_patterns::patterns::presets::panel_menu
