/*
 * Defines the commit and cancel commands, with Enter and Escape as their keys in one scope.
 */
#include "bars/bar.hpp"

namespace tovrin_ui_widgets::bars::bar {

tovrin_ui_contract::widget::CommandDefs BarCommands::defs() {
  return tovrin_ui_contract::widget::build_defs({
      {"bar.commit", "Commit", "bar", "check", {"Enter"}},
      {"bar.cancel", "Cancel", "bar", "ban", {"Escape"}},
  });
}

}  // namespace tovrin_ui_widgets::bars::bar
