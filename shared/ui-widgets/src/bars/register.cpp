#include "tovrin_ui_widgets/bars/register.hpp"

#include "tovrin_ui_widgets/bars/align.hpp"
#include "tovrin_ui_widgets/bars/bar.hpp"

namespace tovrin_ui_widgets {

void register_command_sets() {
  namespace registry = tovrin_ui_contract::runtime::commands::registry;
  registry::enter<bars::bar::BarCommands>();
  registry::enter<bars::align::AlignAction>();
}

}  // namespace tovrin_ui_widgets
