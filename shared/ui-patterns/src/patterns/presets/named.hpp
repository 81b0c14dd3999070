#pragma once
// The commands on a named preset, where a component opens the "namedPreset" scope.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_patterns::patterns::presets::named {

struct NamedPresetCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_patterns::patterns::presets::named::NamedPresetCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_patterns::patterns::presets::named
