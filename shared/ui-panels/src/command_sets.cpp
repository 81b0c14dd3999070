#include "tovrin_ui_panels/command_sets.hpp"

#include "tovrin_ui_panels/docking/commands/arrange.hpp"
#include "tovrin_ui_panels/docking/commands/dock.hpp"
#include "tovrin_ui_panels/docking/commands/workspace.hpp"
#include "tovrin_ui_panels/sections/reorderable.hpp"

namespace tovrin_ui_panels {

void register_command_sets() {
  using tovrin_ui_contract::widget::enter_command_set;
  enter_command_set<docking::commands::workspace::WorkspaceCommands>();
  enter_command_set<docking::commands::arrange::ArrangeCommands>();
  enter_command_set<docking::commands::dock::DockCommands>();
  enter_command_set<sections::reorderable::SectionCommands>();
}

}  // namespace tovrin_ui_panels
