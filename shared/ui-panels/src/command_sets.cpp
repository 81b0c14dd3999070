/*
 * Enters the panel library's four command sets (workspace, arrange, dock and section commands)
 * through the widget contract, one after the other, in a single call that takes no arguments.
 */
#include "tovrin_ui_panels/command_sets.hpp"

#include "docking/commands/arrange.hpp"
#include "docking/commands/dock.hpp"
#include "docking/commands/workspace.hpp"
#include "sections/reorderable.hpp"

namespace tovrin_ui_panels {

void register_command_sets() {
  using tovrin_ui_contract::widget::enter_command_set;
  enter_command_set<docking::commands::workspace::WorkspaceCommands>();
  enter_command_set<docking::commands::arrange::ArrangeCommands>();
  enter_command_set<docking::commands::dock::DockCommands>();
  enter_command_set<sections::reorderable::SectionCommands>();
}

}  // namespace tovrin_ui_panels
