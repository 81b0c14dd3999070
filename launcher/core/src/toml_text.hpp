#pragma once
// The TOML reader's descriptions, shared by the readers of the signed documents.

#include <toml++/toml.h>

#include <expected>
#include <string>
#include <string_view>

namespace palevo_launcher_core::detail {

// The document's top-level table, or the reader's description of the fault with its position.
std::expected<toml::table, std::string> parse_toml(std::string_view text);

// "\"key\" must be <wanted> (line L, column C)"
std::string toml_fault(const toml::node& node, std::string_view key, std::string_view wanted);

}  // namespace palevo_launcher_core::detail
