#pragma once
// The command set of collection columns: resizing a column from the keyboard and moving it one
// place to either side.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovrin_ui_contract/runtime/commands/registry.hpp"

namespace tovrin_ui_contract::runtime::commands::header_commands {

struct ColumnCommands {
  enum Value : std::uint8_t { Resize = 0, MoveLeft = 1, MoveRight = 2, None = 255 };
  Value value = Resize;

  static constexpr std::string_view TYPE_NAME = "tovrin_ui_contract::runtime::commands::header_commands::ColumnCommands";
  static runtime::commands::registry::Result<std::vector<runtime::commands::registry::CommandDef>> defs();
  // By exact id text alone.
  static std::optional<ColumnCommands> from_ref(const runtime::commands::registry::CommandRef& command);
  static std::optional<ColumnCommands> from_id(std::string_view id);
  std::string_view id() const;

  friend bool operator==(ColumnCommands, ColumnCommands) = default;
};

}  // namespace tovrin_ui_contract::runtime::commands::header_commands
