#pragma once
// An application window's screen modes, one radio group, and the two commands that step through them.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_shell::shell::screen_mode {

struct ScreenModeCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_shell::shell::screen_mode::ScreenModeCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_shell::shell::screen_mode
