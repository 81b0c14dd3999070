#pragma once
// The commit and cancel commands of the key-map scope "bar".

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/command_set.hpp>

namespace tovrin_ui_widgets::bars::bar {

struct BarCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_widgets::bars::bar::BarCommands";
  static tovrin_ui_contract::widget::CommandDefs defs();
};

}  // namespace tovrin_ui_widgets::bars::bar
