#include "tovrin_ui_patterns/command_sets.hpp"

#include "tovrin_ui_patterns/patterns/blend_keys.hpp"
#include "tovrin_ui_patterns/patterns/dock/panes.hpp"
#include "tovrin_ui_patterns/patterns/panels/tour.hpp"
#include "tovrin_ui_patterns/patterns/presets/browser.hpp"
#include "tovrin_ui_patterns/patterns/presets/named.hpp"
#include "tovrin_ui_patterns/patterns/presets/panel_menu.hpp"

namespace tovrin_ui_patterns {

void register_command_sets() {
  namespace registry = tovrin_ui_contract::runtime::commands::registry;
  registry::enter<patterns::blend_keys::BlendShortcut>();
  registry::enter<patterns::blend_keys::BlendStep>();
  registry::enter<patterns::dock::panes::PaneCommands>();
  registry::enter<patterns::panels::tour::TourCommands>();
  registry::enter<patterns::presets::panel_menu::PresetCommands>();
  registry::enter<patterns::presets::named::NamedPresetCommands>();
  registry::enter<patterns::presets::browser::PresetItemCommands>();
}

}  // namespace tovrin_ui_patterns
