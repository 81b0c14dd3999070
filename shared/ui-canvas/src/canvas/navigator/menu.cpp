#include "canvas/navigator/menu.hpp"

namespace tovrin_ui_canvas::canvas::navigator::menu {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

registry::Result<std::vector<registry::CommandDef>> NavigatorCommands::defs() {
  return registry::build_defs({{"canvasNavigator.options", "Panel Options…", "Application"}});
}

}  // namespace tovrin_ui_canvas::canvas::navigator::menu
