/*
 * Enters the pattern library's seven command sets into the registry, one call per set type; each
 * type's defs() builds its table of commands.
 */
#include "tovrin_ui_patterns/command_sets.hpp"

#include "patterns/blend_keys.hpp"
#include "patterns/dock/panes.hpp"
#include "patterns/panels/tour.hpp"
#include "patterns/presets/browser.hpp"
#include "patterns/presets/named.hpp"
#include "patterns/presets/panel_menu.hpp"

namespace tovrin_ui_patterns {

void register_command_sets() {
  namespace registry = tovrin_ui_contract::runtime::commands::registry;
  // The order of these calls is not the listing order: sets are listed by type name, so browser
  // comes before panel_menu there.
  registry::enter<patterns::blend_keys::BlendShortcut>();
  registry::enter<patterns::blend_keys::BlendStep>();
  registry::enter<patterns::dock::panes::PaneCommands>();
  registry::enter<patterns::panels::tour::TourCommands>();
  registry::enter<patterns::presets::panel_menu::PresetCommands>();
  registry::enter<patterns::presets::named::NamedPresetCommands>();
  registry::enter<patterns::presets::browser::PresetItemCommands>();
}

}  // namespace tovrin_ui_patterns
