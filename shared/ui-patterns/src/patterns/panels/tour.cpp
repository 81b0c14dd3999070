#include "patterns/panels/tour.hpp"

namespace tovrin_ui_patterns::patterns::panels::tour {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

// A tour steps on wherever focus is, overlays open or not.
registry::Result<std::vector<registry::CommandDef>> TourCommands::defs() {
  constexpr std::string_view scope = "tour";
  constexpr auto global = registry::Routing::Global;
  return registry::build_defs({
      {"tour.next", "Next", scope, std::nullopt, {"Right"}, global},
      {"tour.back", "Back", scope, std::nullopt, {"Left"}, global},
  });
}

}  // namespace tovrin_ui_patterns::patterns::panels::tour
