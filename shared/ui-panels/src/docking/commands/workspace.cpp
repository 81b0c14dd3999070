/*
 * Supplies the workspace command definitions in the "Application" scope.
 */
#include "docking/commands/workspace.hpp"

namespace tovrin_ui_panels::docking::commands::workspace {

using namespace tovrin_ui_contract::widget;

CommandDefs WorkspaceCommands::defs() {
  constexpr std::string_view scope = "Application";
  // Just the lock row carries this kind, as it switches a state; the rows before it leave kind at
  // its default.
  const DefKind toggle{DefKind::Variant::Toggle};
  return build_defs({
      {"workspace.reset", "Reset Workspace", scope},
      {"workspace.new", "New Workspace…", scope},
      {"workspace.delete", "Delete Workspace…", scope},
      {.id = "workspace.lock", .label = "Lock Workspace", .scope = scope, .kind = toggle},
  });
}

}  // namespace tovrin_ui_panels::docking::commands::workspace
