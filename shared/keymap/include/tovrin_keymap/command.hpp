#pragma once
// Command references: a command id with an optional JSON argument, compared and keyed by one
// canonical key text so that equal arguments always give equal texts.

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tovrin_keymap::command {

inline constexpr std::size_t KEY_TEXT_LIMIT = 256;

struct CommandRef {
  std::string id;
  nlohmann::json value;  // null when the command takes none

  // Null and the empty object both count as no argument.
  bool has_argument() const;
  // The id alone without argument, else the id, one space and the canonical JSON of the argument.
  std::string key_text() const;
  static std::optional<CommandRef> parse_key(std::string_view text);

  bool operator==(const CommandRef& other) const;
};

// Canonical JSON: no whitespace, object members sorted by key bytes, integers in plain decimal,
// other numbers in the shortest text that reads back as the same double.
void write_canonical(const nlohmann::json& value, std::string& out);
void write_string(std::string_view text, std::string& out);

}  // namespace tovrin_keymap::command

template <>
struct fmt::formatter<tovrin_keymap::command::CommandRef> : fmt::formatter<std::string_view> {
  auto format(const tovrin_keymap::command::CommandRef& r, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(r.key_text(), ctx);
  }
};
