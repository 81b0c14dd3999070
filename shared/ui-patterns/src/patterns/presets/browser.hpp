#pragma once
// The commands on an item or a group of a preset browser.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_patterns::patterns::presets::browser {

struct PresetItemCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_patterns::patterns::presets::browser::PresetItemCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_patterns::patterns::presets::browser
