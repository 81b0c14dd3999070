#pragma once
// The commands that align and distribute a selection of objects.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_widgets::bars::align {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

struct AlignAction {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_widgets::bars::align::AlignAction";
  static registry::Result<std::vector<registry::CommandDef>> defs();
};

}  // namespace tovrin_ui_widgets::bars::align
