#include "canvas/opacity_keys.hpp"

namespace tovrin_ui_canvas::canvas::opacity_keys {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

// One to nine, then zero, as the keys lie on the keyboard; then the same with Shift.
registry::Result<std::vector<registry::CommandDef>> OpacityDigit::defs() {
  constexpr std::string_view scope = "Application";
  constexpr auto none = std::nullopt;
  return registry::build_defs({
      {"toolOpacity.opacity_one", "Opacity 1", scope, none, {"1"}},
      {"toolOpacity.opacity_two", "Opacity 2", scope, none, {"2"}},
      {"toolOpacity.opacity_three", "Opacity 3", scope, none, {"3"}},
      {"toolOpacity.opacity_four", "Opacity 4", scope, none, {"4"}},
      {"toolOpacity.opacity_five", "Opacity 5", scope, none, {"5"}},
      {"toolOpacity.opacity_six", "Opacity 6", scope, none, {"6"}},
      {"toolOpacity.opacity_seven", "Opacity 7", scope, none, {"7"}},
      {"toolOpacity.opacity_eight", "Opacity 8", scope, none, {"8"}},
      {"toolOpacity.opacity_nine", "Opacity 9", scope, none, {"9"}},
      {"toolOpacity.opacity_zero", "Opacity 0", scope, none, {"0"}},
      {"toolOpacity.second_one", "Flow or Fill 1", scope, none, {"Shift+1"}},
      {"toolOpacity.second_two", "Flow or Fill 2", scope, none, {"Shift+2"}},
      {"toolOpacity.second_three", "Flow or Fill 3", scope, none, {"Shift+3"}},
      {"toolOpacity.second_four", "Flow or Fill 4", scope, none, {"Shift+4"}},
      {"toolOpacity.second_five", "Flow or Fill 5", scope, none, {"Shift+5"}},
      {"toolOpacity.second_six", "Flow or Fill 6", scope, none, {"Shift+6"}},
      {"toolOpacity.second_seven", "Flow or Fill 7", scope, none, {"Shift+7"}},
      {"toolOpacity.second_eight", "Flow or Fill 8", scope, none, {"Shift+8"}},
      {"toolOpacity.second_nine", "Flow or Fill 9", scope, none, {"Shift+9"}},
      {"toolOpacity.second_zero", "Flow or Fill 0", scope, none, {"Shift+0"}},
  });
}

}  // namespace tovrin_ui_canvas::canvas::opacity_keys
