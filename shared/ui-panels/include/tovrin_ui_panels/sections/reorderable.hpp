#pragma once
// The commands of one section of a reorderable stack, where a component opens the "section" scope.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_panels::sections::reorderable {

struct SectionCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_panels::sections::reorderable::SectionCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_panels::sections::reorderable
