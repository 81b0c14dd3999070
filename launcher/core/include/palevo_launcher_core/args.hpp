#pragma once
// Splits the launch options a user typed for an app into its arguments.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace palevo_launcher_core::args {

struct UnclosedQuote {
  bool operator==(const UnclosedQuote&) const = default;
};

// Whitespace separates; single or double quotes group; there is no escape character.
std::expected<std::vector<std::string>, UnclosedQuote> split(std::string_view text);

}  // namespace palevo_launcher_core::args
