/*
 * Builds the commands for the start view's recent files and pinned entries as two separate tables,
 * one scope for each list.
 */
#include "shell/start.hpp"

namespace tovrin_ui_shell::shell::start {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

// Both lists bind Delete, each in its own scope, so the two never conflict.
registry::Result<std::vector<registry::CommandDef>> StartRecentCommands::defs() {
  constexpr std::string_view scope = "startRecent";
  // Only removing an entry has a key; clearing the whole list has none.
  return registry::build_defs({
      {"startRecent.open", "Open", scope},
      {"startRecent.remove", "Remove from Recent", scope, std::nullopt, {"Delete"}},
      {"startRecent.clear", "Clear Recent Files", scope},
      {"startRecent.reveal", "Show in Folder", scope},
  });
}

registry::Result<std::vector<registry::CommandDef>> StartPinnedCommands::defs() {
  constexpr std::string_view scope = "startPinned";
  return registry::build_defs({
      {"startPinned.open", "Open", scope},
      {"startPinned.unpin", "Unpin", scope, std::nullopt, {"Delete"}},
  });
}

}  // namespace tovrin_ui_shell::shell::start
