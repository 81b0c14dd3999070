/*
 * Enters the bar and align command sets in one call, the bar set first.
 */
#include "tovrin_ui_widgets/bars/register.hpp"

#include "bars/align.hpp"
#include "bars/bar.hpp"

namespace tovrin_ui_widgets {

void register_command_sets() {
  tovrin_ui_contract::widget::enter_command_set<bars::bar::BarCommands>();
  tovrin_ui_contract::widget::enter_command_set<bars::align::AlignAction>();
}

}  // namespace tovrin_ui_widgets
