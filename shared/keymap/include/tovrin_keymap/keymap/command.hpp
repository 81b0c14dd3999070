#pragma once
// The definition each command set hands to the key map.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin_keymap/command.hpp"
#include "tovrin_keymap/keymap/binding.hpp"
#include "tovrin_keymap/scope.hpp"

namespace tovrin_keymap::keymap::command {

struct CommandKind {
  enum class Variant : std::uint8_t { Action, Grouped, Toggle, Choice, Momentary };
  Variant variant = Variant::Action;
  std::optional<std::string> group;  // Grouped and Choice only

  static CommandKind action() { return {}; }
  static CommandKind grouped(std::optional<std::string> group) { return {Variant::Grouped, std::move(group)}; }
  static CommandKind choice(std::optional<std::string> group) { return {Variant::Choice, std::move(group)}; }

  bool operator==(const CommandKind& other) const {
    if (variant != other.variant) return false;
    if (variant == Variant::Grouped || variant == Variant::Choice) return group == other.group;
    return true;
  }
};

struct CommandDef {
  CommandKind kind;
  tovrin_keymap::command::CommandRef reference;
  std::string label;
  // Carried unchanged for the command board; the key map never reads them.
  std::vector<std::vector<std::string>> board_lists_a;
  std::vector<std::vector<std::string>> board_lists_b;
  std::vector<std::string> aliases;
  scope::Scope scope = scope::Scope::application();  // of every binding that names none
  std::vector<binding::Binding> defaults;
  std::optional<std::string> icon;
  bool with_alt = false;  // the command also answers its chord pressed with Alt added
  std::uint8_t board_byte = 0;

  CommandDef with_alias(std::string_view alias) && {
    aliases.emplace_back(alias);
    return std::move(*this);
  }
};

}  // namespace tovrin_keymap::keymap::command
