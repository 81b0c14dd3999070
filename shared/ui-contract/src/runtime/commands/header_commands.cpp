/*
 * Defines the three column commands and converts between their ids and ColumnCommands values. The
 * same id strings appear in defs, from_id and id, so a new or renamed command has to change in all
 * three, or a lookup by a registered id yields nothing.
 */
#include "tovrin_ui_contract/runtime/commands/header_commands.hpp"

namespace tovrin_ui_contract::runtime::commands::header_commands {

namespace {
constexpr std::string_view COLUMN_SCOPE = "column";
}  // namespace

registry::Result<std::vector<registry::CommandDef>> ColumnCommands::defs() {
  return registry::build_defs({
      {"column.resize", "Resize Column…", COLUMN_SCOPE, std::nullopt, {}},
      {"column.move_left", "Move Column Left", COLUMN_SCOPE, std::nullopt, {}},
      {"column.move_right", "Move Column Right", COLUMN_SCOPE, std::nullopt, {}},
  });
}

std::optional<ColumnCommands> ColumnCommands::from_id(std::string_view id) {
  if (id == "column.resize") return ColumnCommands{Resize};
  if (id == "column.move_left") return ColumnCommands{MoveLeft};
  if (id == "column.move_right") return ColumnCommands{MoveRight};
  return std::nullopt;
}

std::optional<ColumnCommands> ColumnCommands::from_ref(const registry::CommandRef& command) {
  return from_id(command.id);
}

std::string_view ColumnCommands::id() const {
  switch (value) {
    case Resize:
      return "column.resize";
    case MoveLeft:
      return "column.move_left";
    case MoveRight:
      return "column.move_right";
    // A value outside the three enumerators gives an empty id, which from_id turns back into
    // nullopt.
    default:
      return {};
  }
}

}  // namespace tovrin_ui_contract::runtime::commands::header_commands
