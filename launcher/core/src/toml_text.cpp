/*
 * Wraps the TOML library so that syntax faults and wrong values are both described with the line
 * and column where they start.
 */
#include "toml_text.hpp"

#include <fmt/format.h>

namespace palevo_launcher_core::detail {

std::expected<toml::table, std::string> parse_toml(std::string_view text) {
  try {
    // The parser throws on bad syntax; the catch turns that into an error value, so callers need
    // no handler for it.
    return toml::parse(text);
  } catch (const toml::parse_error& e) {
    return std::unexpected(fmt::format("{} (line {}, column {})", e.description(), e.source().begin.line,
                                       e.source().begin.column));
  }
}

std::string toml_fault(const toml::node& node, std::string_view key, std::string_view wanted) {
  return fmt::format("\"{}\" must be {} (line {}, column {})", key, wanted, node.source().begin.line,
                     node.source().begin.column);
}

}  // namespace palevo_launcher_core::detail
