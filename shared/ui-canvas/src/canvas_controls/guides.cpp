#include "canvas_controls/guides.hpp"

namespace tovrin_ui_canvas::canvas_controls::guides {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

registry::Result<std::vector<registry::CommandDef>> GuideCommands::defs() {
  constexpr std::string_view scope = "Application";
  return registry::build_defs({
      {"canvasGuides.new", "New Guide…", scope},
      {"canvasGuides.clear", "Clear Guides", scope},
      {"canvasGuides.delete", "Delete Guide", scope},
      {"canvasGuides.lock", "Lock Guides", scope},
      {"canvasGuides.unlock", "Unlock Guides", scope},
  });
}

}  // namespace tovrin_ui_canvas::canvas_controls::guides
