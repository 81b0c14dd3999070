#pragma once
// A tour's steps forward and back, where a component opens the "tour" scope.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_patterns::patterns::panels::tour {

struct TourCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_patterns::patterns::panels::tour::TourCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_patterns::patterns::panels::tour
