#pragma once

#include <optional>

#include <fmt/format.h>

namespace tovrin_behavior::command {

// The state of a command as menus show it.
struct CommandFlags {
  bool enabled = true;
  std::optional<bool> checked;  // none: the command cannot be checked
  friend bool operator==(const CommandFlags&, const CommandFlags&) = default;
};

}  // namespace tovrin_behavior::command

template <>
struct fmt::formatter<tovrin_behavior::command::CommandFlags> : fmt::formatter<std::string_view> {
  auto format(const tovrin_behavior::command::CommandFlags& f, format_context& ctx) const {
    if (f.checked) return fmt::format_to(ctx.out(), "CommandFlags {{ enabled: {}, checked: Some({}) }}", f.enabled, *f.checked);
    return fmt::format_to(ctx.out(), "CommandFlags {{ enabled: {}, checked: None }}", f.enabled);
  }
};
