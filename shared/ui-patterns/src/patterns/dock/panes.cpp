/*
 * Builds the six commands that move, float or close a pane, all in the "pane" scope and without
 * keys of their own.
 */
#include "patterns/dock/panes.hpp"

namespace tovrin_ui_patterns::patterns::dock::panes {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

registry::Result<std::vector<registry::CommandDef>> PaneCommands::defs() {
  constexpr std::string_view scope = "pane";
  // Entries end after the scope, so the remaining fields, keys and routing among them, keep their
  // defaults.
  return registry::build_defs({
      {"pane.move_to_start", "Move to Start", scope},
      {"pane.move_to_end", "Move to End", scope},
      {"pane.move_to_top", "Move to Top", scope},
      {"pane.move_to_bottom", "Move to Bottom", scope},
      {"pane.float", "Float", scope},
      {"pane.close", "Close", scope},
  });
}

}  // namespace tovrin_ui_patterns::patterns::dock::panes
