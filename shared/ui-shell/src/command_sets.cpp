/*
 * Enters the shell library's three command sets into the registry, one for screen modes and two
 * for the start view's lists.
 */
#include "tovrin_ui_shell/command_sets.hpp"

#include "shell/screen_mode.hpp"
#include "shell/start.hpp"

namespace tovrin_ui_shell {

void register_command_sets() {
  namespace registry = tovrin_ui_contract::runtime::commands::registry;
  registry::enter<shell::screen_mode::ScreenModeCommands>();
  registry::enter<shell::start::StartRecentCommands>();
  registry::enter<shell::start::StartPinnedCommands>();
}

}  // namespace tovrin_ui_shell
