/*
 * Builds the window's screen mode commands: five modes that exclude one another and two commands
 * that cycle through them, on F and Shift+F. All are in the "window" scope.
 */
#include "shell/screen_mode.hpp"

namespace tovrin_ui_shell::shell::screen_mode {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

// The radio members' ids are written with underscores; the camel-case forms stay as aliases.
registry::Result<std::vector<registry::CommandDef>> ScreenModeCommands::defs() {
  constexpr std::string_view scope = "window";
  // One kind value shared by the five modes puts them in the same "screen_mode" group.
  const registry::DefKind mode{registry::DefKind::Variant::Choice, "screen_mode"};
  // Only the two modes whose names have several words carry an alias; for a single word such as
  // "focus" both spellings are the same.
  return registry::build_defs({
      {.id = "screenMode.standard", .label = "Standard Screen Mode", .scope = scope, .kind = mode},
      {.id = "screenMode.full_screen_with_menu_bar", .label = "Full Screen Mode With Menu Bar", .scope = scope,
       .kind = mode, .aliases = {"screenMode.fullScreenWithMenuBar"}},
      {.id = "screenMode.full_screen", .label = "Full Screen Mode", .scope = scope, .kind = mode,
       .aliases = {"screenMode.fullScreen"}},
      {.id = "screenMode.focus", .label = "Focus Screen Mode", .scope = scope, .kind = mode},
      {.id = "screenMode.immersive", .label = "Immersive Screen Mode", .scope = scope, .kind = mode},
      {"screenMode.cycle", "Cycle Screen Mode", scope, "app_window", {"F"}},
      {"screenMode.cycle_back", "Cycle Screen Mode Backwards", scope, std::nullopt, {"Shift+F"}},
  });
}

}  // namespace tovrin_ui_shell::shell::screen_mode
