#include "tovrin_ui_widgets/bars/bar.hpp"

namespace tovrin_ui_widgets::bars::bar {

registry::Result<std::vector<registry::CommandDef>> BarCommands::defs() {
  return registry::build_defs({
      {"bar.commit", "Commit", "bar", "check", {"Enter"}},
      {"bar.cancel", "Cancel", "bar", "ban", {"Escape"}},
  });
}

}  // namespace tovrin_ui_widgets::bars::bar
