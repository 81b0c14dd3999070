#pragma once
// The commit and cancel commands of the key-map scope "bar".

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_widgets::bars::bar {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

struct BarCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_widgets::bars::bar::BarCommands";
  static registry::Result<std::vector<registry::CommandDef>> defs();
};

}  // namespace tovrin_ui_widgets::bars::bar
