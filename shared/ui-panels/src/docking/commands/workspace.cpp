#include "tovrin_ui_panels/docking/commands/workspace.hpp"

namespace tovrin_ui_panels::docking::commands::workspace {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

registry::Result<std::vector<registry::CommandDef>> WorkspaceCommands::defs() {
  constexpr std::string_view scope = "Application";
  const registry::DefKind toggle{registry::DefKind::Variant::Toggle};
  return registry::build_defs({
      {"workspace.reset", "Reset Workspace", scope},
      {"workspace.new", "New Workspace…", scope},
      {"workspace.delete", "Delete Workspace…", scope},
      {.id = "workspace.lock", .label = "Lock Workspace", .scope = scope, .kind = toggle},
  });
}

}  // namespace tovrin_ui_panels::docking::commands::workspace
