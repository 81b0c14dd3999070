#pragma once
// The digit keys that set a tool's opacity, and with Shift its flow or fill.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_canvas::canvas::opacity_keys {

struct OpacityDigit {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_canvas::canvas::opacity_keys::OpacityDigit";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_canvas::canvas::opacity_keys
