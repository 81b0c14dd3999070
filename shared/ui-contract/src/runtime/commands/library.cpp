/*
 * Declares the edit, quit, window, panel and focus commands as tables and maps some of their ids
 * back to typed values. Each defs method hands its table to registry::build_defs, which stops at
 * the first bad entry, while the side tables at the top attach edit actions and platform
 * exceptions by id. register_command_sets enters these sets together with the column set, and
 * Registry::load gathers sets into one registry.
 */
#include "tovrin_ui_contract/runtime/commands/library.hpp"

#include "tovrin_ui_contract/runtime/commands/header_commands.hpp"

#include <array>

namespace tovrin_ui_contract::runtime::commands::library {

namespace {

using tovrin_behavior::intent::EditCommand;
using tovrin_host::target::Os;

constexpr std::string_view APPLICATION = "Application";
constexpr registry::Routing QUIT_ROUTE = registry::Routing::Global;
// The route ends up in the def's board_byte. Entries below that name no route take the default of
// DefSpec.
constexpr registry::Routing EDIT_ROUTE = registry::Routing::TextFirst;

// The ids must match those in EditCommands::defs. Registry::load copies these pairs without
// checking that a command with that id exists, so a misspelt one raises no error.
constexpr std::array<registry::EditOf, 7> EDIT_PAIRS = {{
    {"edit.cut", EditCommand::Cut},
    {"edit.copy", EditCommand::Copy},
    {"edit.paste", EditCommand::Paste},
    {"edit.select_all", EditCommand::SelectAll},
    {"edit.undo", EditCommand::Undo},
    {"edit.redo", EditCommand::Redo},
    {"edit.delete", EditCommand::Delete},
}};

// The defs carry Alt+F7 and Alt+F8 without regard to platform; these pairs are what Registry::load
// records about macOS.
constexpr std::array<registry::NoDefault, 2> NO_WINDOW_DEFAULTS = {{
    {"window.move", Os::MacOs},
    {"window.size", Os::MacOs},
}};

}  // namespace

Result<std::vector<CommandDef>> EditCommands::defs() {
  return registry::build_defs({
      {"edit.cut", "Cut", APPLICATION, "scissors", {"Cmd+X"}, EDIT_ROUTE},
      {"edit.copy", "Copy", APPLICATION, "copy", {"Cmd+C"}, EDIT_ROUTE},
      {"edit.paste", "Paste", APPLICATION, std::nullopt, {"Cmd+V"}, EDIT_ROUTE},
      {"edit.select_all", "Select All", APPLICATION, std::nullopt, {"Cmd+A"}, EDIT_ROUTE},
      {"edit.undo", "Undo", APPLICATION, "undo", {"Cmd+Z"}, EDIT_ROUTE},
      {"edit.redo", "Redo", APPLICATION, "redo", {"Cmd+Shift+Z"}, EDIT_ROUTE},
      {"edit.delete", "Delete", APPLICATION, "trash", {"Delete", "Backspace"}, EDIT_ROUTE},
  });
}

std::span<const registry::EditOf> EditCommands::edits() { return EDIT_PAIRS; }

Result<std::vector<CommandDef>> QuitCommand::defs() {
  return registry::build_defs({{"window.quit", "Quit", APPLICATION, std::nullopt, {"Cmd+Q"}, QUIT_ROUTE}});
}

Result<std::vector<CommandDef>> WindowCommand::defs() {
  return registry::build_defs({
      {"window.move", "Move", "window", std::nullopt, {"Alt+F7"}},
      {"window.size", "Size", "window", std::nullopt, {"Alt+F8"}},
  });
}

std::span<const registry::NoDefault> WindowCommand::no_default_on() { return NO_WINDOW_DEFAULTS; }

std::optional<WindowCommand> WindowCommand::from_ref(const CommandRef& command) {
  if (command.id == "window.move") return WindowCommand{Move};
  if (command.id == "window.size") return WindowCommand{Size};
  return std::nullopt;
}

Result<std::vector<CommandDef>> ChromeCommand::defs() {
  return registry::build_defs({
      {"window.toggle_panels", "Show or Hide Panels", APPLICATION, std::nullopt, {"Tab"}},
      {"window.toggle_panels_keep_tools", "Show or Hide Panels Except Tools", APPLICATION, std::nullopt, {"Shift+Tab"}},
  });
}

Result<std::vector<CommandDef>> NavCommand::defs() {
  return registry::build_defs({
      {"window.next_pane", "Next Pane", APPLICATION, std::nullopt, {"F6"}},
      {"window.previous_pane", "Previous Pane", APPLICATION, std::nullopt, {"Shift+F6"}},
      {"window.focus_menu_bar", "Focus Menu Bar", APPLICATION, std::nullopt, {"F10"}},
  });
}

// The flag carries the variant: window.toggle_panels_keep_tools becomes toggle_panels(true) and
// window.previous_pane becomes pane(false). An id from another set, such as window.quit, gives
// nullopt.
std::optional<WindowShortcut> WindowShortcut::of(std::string_view id) {
  if (id == "window.toggle_panels") return toggle_panels(false);
  if (id == "window.toggle_panels_keep_tools") return toggle_panels(true);
  if (id == "window.next_pane") return pane(true);
  if (id == "window.previous_pane") return pane(false);
  if (id == "window.focus_menu_bar") return focus_menu_bar();
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::runtime::commands::library

namespace tovrin_ui_contract {

// The order of these calls does not matter, since Registry::load sorts sets by type name. Their
// timing does: Registry::shared keeps the first registry it loads, so a set linked after that is
// absent from the filled slot.
void register_command_sets() {
  namespace library = runtime::commands::library;
  runtime::commands::registry::enter<library::EditCommands>();
  runtime::commands::registry::enter<library::QuitCommand>();
  runtime::commands::registry::enter<library::WindowCommand>();
  runtime::commands::registry::enter<library::ChromeCommand>();
  runtime::commands::registry::enter<library::NavCommand>();
  runtime::commands::registry::enter<runtime::commands::header_commands::ColumnCommands>();
}

}  // namespace tovrin_ui_contract
