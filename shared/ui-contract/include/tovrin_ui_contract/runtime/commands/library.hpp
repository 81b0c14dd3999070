#pragma once
// The runtime's own command sets, which every window has without declaring anything: text
// editing, quitting, the two native-window commands, the panel toggles and pane navigation.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovrin_ui_contract/runtime/commands/registry.hpp"

namespace tovrin_ui_contract::runtime::commands::library {

using registry::CommandDef;
using registry::CommandDefError;
using registry::CommandRef;
using registry::Result;

struct EditCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_contract::runtime::commands::library::EditCommands";
  static Result<std::vector<CommandDef>> defs();
  static std::span<const registry::EditOf> edits();
};

struct QuitCommand {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_contract::runtime::commands::library::QuitCommand";
  static Result<std::vector<CommandDef>> defs();
};

// The set of the native-window commands, and the value a component takes for one of them.
struct WindowCommand {
  enum Value : std::uint8_t { Move, Size };
  Value value = Move;

  static constexpr std::string_view TYPE_NAME = "tovrin_ui_contract::runtime::commands::library::WindowCommand";
  static Result<std::vector<CommandDef>> defs();
  // Neither has a default chord on macOS, where the system moves and sizes windows itself.
  static std::span<const registry::NoDefault> no_default_on();
  // By id alone; the argument is not looked at.
  static std::optional<WindowCommand> from_ref(const CommandRef& command);

  friend bool operator==(WindowCommand, WindowCommand) = default;
};

struct ChromeCommand {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_contract::runtime::commands::library::ChromeCommand";
  static Result<std::vector<CommandDef>> defs();
};

struct NavCommand {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_contract::runtime::commands::library::NavCommand";
  static Result<std::vector<CommandDef>> defs();
};

// A window-level shortcut among the library's commands.
class WindowShortcut {
 public:
  enum class Kind : std::uint8_t { TogglePanels, Pane, FocusMenuBar };

  static constexpr WindowShortcut toggle_panels(bool keep_tools) { return {Kind::TogglePanels, keep_tools}; }
  static constexpr WindowShortcut pane(bool next) { return {Kind::Pane, next}; }
  static constexpr WindowShortcut focus_menu_bar() { return {Kind::FocusMenuBar, false}; }
  // Exact id text; none for every other command, "window.quit" included.
  static std::optional<WindowShortcut> of(std::string_view id);

  constexpr Kind kind() const { return kind_; }
  constexpr bool keep_tools() const { return kind_ == Kind::TogglePanels && detail_; }
  constexpr bool next() const { return kind_ == Kind::Pane && detail_; }

  friend constexpr bool operator==(WindowShortcut, WindowShortcut) = default;

 private:
  constexpr WindowShortcut(Kind kind, bool detail) : kind_(kind), detail_(detail) {}
  Kind kind_;
  bool detail_;
};

}  // namespace tovrin_ui_contract::runtime::commands::library

namespace tovrin_ui_contract {
// Enters the runtime's own command sets into the registration table; install calls it.
void register_command_sets();
}  // namespace tovrin_ui_contract
