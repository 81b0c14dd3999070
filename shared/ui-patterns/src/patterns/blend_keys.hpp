#pragma once
// Blend modes by keyboard: one Shift+Alt letter per mode, and two keys that step through them.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_patterns::patterns::blend_keys {

struct BlendShortcut {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_patterns::patterns::blend_keys::BlendShortcut";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

struct BlendStep {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_patterns::patterns::blend_keys::BlendStep";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_patterns::patterns::blend_keys
