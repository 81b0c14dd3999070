/*
 * Builds the delete and rename commands of a preset browser, each in one form for an item and one
 * for a group.
 */
#include "patterns/presets/browser.hpp"

namespace tovrin_ui_patterns::patterns::presets::browser {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

registry::Result<std::vector<registry::CommandDef>> PresetItemCommands::defs() {
  // The scope is "Application", although the ids start with "presetItem".
  constexpr std::string_view scope = "Application";
  return registry::build_defs({
      {"presetItem.delete", "Delete", scope},
      {"presetItem.delete_group", "Delete Group", scope},
      {"presetItem.rename", "Rename…", scope},
      {"presetItem.rename_group", "Rename Group…", scope},
  });
}

}  // namespace tovrin_ui_patterns::patterns::presets::browser
