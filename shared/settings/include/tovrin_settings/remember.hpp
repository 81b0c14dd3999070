#pragma once
// The settings section that keeps remembered widget state between runs: one TOML table, one entry
// per remembered key.

#include <expected>
#include <map>
#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace tovrin_settings::remember {

struct SectionError {
  std::string message;
  const std::string& to_string() const { return message; }
};

class RememberedSection {
 public:
  static constexpr std::string_view KEY = "remembered";

  // Values are kept as one-entry tables so that any TOML value can be copied in and out.
  std::map<std::string, toml::table, std::less<>> values;

  void set(std::string key, const toml::node& value);
  // A copy of the value under the key, or an empty node view when none.
  const toml::node* get(std::string_view key) const;

  std::expected<toml::table, SectionError> to_toml() const;
  static std::expected<RememberedSection, SectionError> from_toml(const toml::table& table);

  friend bool operator==(const RememberedSection& a, const RememberedSection& b) { return a.values == b.values; }
};

}  // namespace tovrin_settings::remember
