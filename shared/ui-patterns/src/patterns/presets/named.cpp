/*
 * Builds the three commands for named presets, of which only renaming has a key.
 */
#include "patterns/presets/named.hpp"

namespace tovrin_ui_patterns::patterns::presets::named {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

registry::Result<std::vector<registry::CommandDef>> NamedPresetCommands::defs() {
  // F2 is bound in this scope alone, not in the application-wide one.
  constexpr std::string_view scope = "namedPreset";
  return registry::build_defs({
      {"namedPreset.new", "New…", scope},
      {"namedPreset.rename", "Rename…", scope, std::nullopt, {"F2"}},
      {"namedPreset.delete", "Delete", scope},
  });
}

}  // namespace tovrin_ui_patterns::patterns::presets::named
