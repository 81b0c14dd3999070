/*
 * Builds a preset panel's six menu commands: two that form a choice of view and four plain ones.
 */
#include "patterns/presets/panel_menu.hpp"

namespace tovrin_ui_patterns::patterns::presets::panel_menu {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

registry::Result<std::vector<registry::CommandDef>> PresetCommands::defs() {
  constexpr std::string_view scope = "Application";
  // Both view entries carry this same kind, and the shared "presets.view" name is what makes them
  // alternatives in one group. A further view has to use it too.
  const registry::DefKind view{registry::DefKind::Variant::Choice, "presets.view"};
  return registry::build_defs({
      {.id = "presets.grid_view", .label = "Grid View", .scope = scope, .kind = view},
      {.id = "presets.list_view", .label = "List View", .scope = scope, .kind = view},
      {"presets.new_group", "New Group…", scope},
      {"presets.load", "Load…", scope},
      {"presets.replace", "Replace…", scope},
      {"presets.save", "Save…", scope},
  });
}

}  // namespace tovrin_ui_patterns::patterns::presets::panel_menu
