#pragma once
// The commands of one section of a reorderable stack, where a component opens the "section" scope.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/command_set.hpp>

namespace tovrin_ui_panels::sections::reorderable {

struct SectionCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_panels::sections::reorderable::SectionCommands";
  static tovrin_ui_contract::widget::CommandDefs defs();
};

}  // namespace tovrin_ui_panels::sections::reorderable
