#pragma once
// The commands that align and distribute a selection of objects.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/command_set.hpp>

namespace tovrin_ui_widgets::bars::align {

struct AlignAction {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_widgets::bars::align::AlignAction";
  static tovrin_ui_contract::widget::CommandDefs defs();
};

}  // namespace tovrin_ui_widgets::bars::align
