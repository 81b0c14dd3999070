#include "tovrin_ui_panels/command_sets.hpp"

#include "tovrin_ui_panels/docking/commands/arrange.hpp"
#include "tovrin_ui_panels/docking/commands/dock.hpp"
#include "tovrin_ui_panels/docking/commands/workspace.hpp"
#include "tovrin_ui_panels/sections/reorderable.hpp"

namespace tovrin_ui_panels {

void register_command_sets() {
  namespace registry = tovrin_ui_contract::runtime::commands::registry;
  registry::enter<docking::commands::workspace::WorkspaceCommands>();
  registry::enter<docking::commands::arrange::ArrangeCommands>();
  registry::enter<docking::commands::dock::DockCommands>();
  registry::enter<sections::reorderable::SectionCommands>();
}

}  // namespace tovrin_ui_panels
