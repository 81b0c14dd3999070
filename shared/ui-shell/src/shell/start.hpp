/*
 * Declares two command sets with the same shape, a type name and a static defs() that builds the
 * table, which the shell's register_command_sets enters one by one.
 */
#pragma once
// The commands of the start view's two lists: recent files and pinned entries.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/runtime/commands/registry.hpp>

namespace tovrin_ui_shell::shell::start {

struct StartRecentCommands {
  // Sets are listed in byte order of these names, so StartPinnedCommands comes before this one.
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_shell::shell::start::StartRecentCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

struct StartPinnedCommands {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_shell::shell::start::StartPinnedCommands";
  static tovrin_ui_contract::runtime::commands::registry::Result<
      std::vector<tovrin_ui_contract::runtime::commands::registry::CommandDef>>
  defs();
};

}  // namespace tovrin_ui_shell::shell::start
