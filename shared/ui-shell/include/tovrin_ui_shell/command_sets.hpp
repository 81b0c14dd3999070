#pragma once
// The shell library's command sets, entered into the process-wide table of the command registry.

namespace tovrin_ui_shell {

// Enters the library's sets; entering them again adds nothing. Called before the UI runtime is installed.
void register_command_sets();

}  // namespace tovrin_ui_shell
