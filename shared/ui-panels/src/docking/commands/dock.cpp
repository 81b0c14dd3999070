/*
 * Supplies the command definitions for a dock group and its panels, one-shot actions first and
 * then the toggles, all in the "dockGroup" scope.
 */
#include "docking/commands/dock.hpp"

namespace tovrin_ui_panels::docking::commands::dock {

using namespace tovrin_ui_contract::widget;

CommandDefs DockCommands::defs() {
  constexpr std::string_view scope = "dockGroup";
  // Shared by the rows that switch a state on and off. Those rows name their fields, and
  // designated initializers must follow the declaration order, so `.kind` stays after `.scope`;
  // the positional rows leave kind at its default.
  const DefKind toggle{DefKind::Variant::Toggle};
  return build_defs({
      {"dock.float_panel", "Float", scope},
      {"dock.float_group", "Float Tab Group", scope},
      {"dock.dock_panel", "Dock Panel", scope},
      {"dock.move_panel_to", "Move Panel To…", scope},
      {"dock.move_group_to", "Move Group To…", scope},
      {"dock.close_panel", "Close", scope},
      {"dock.close_others", "Close Other Panels in Group", scope},
      {"dock.close_group", "Close Tab Group", scope},
      {"dock.step_group_up", "Move Group Up", scope},
      {"dock.step_group_down", "Move Group Down", scope},
      {.id = "dock.toggle_minimized", .label = "Minimize", .scope = scope, .kind = toggle},
      {.id = "dock.collapse_to_icons", .label = "Collapse to Icons", .scope = scope, .kind = toggle},
      {.id = "dock.toggle_maximize", .label = "Maximize Frame", .scope = scope, .kind = toggle},
      {.id = "dock.auto_collapse", .label = "Auto-Collapse Iconic Panels", .scope = scope, .kind = toggle},
  });
}

}  // namespace tovrin_ui_panels::docking::commands::dock
