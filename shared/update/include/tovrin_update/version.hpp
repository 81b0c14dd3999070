#pragma once
// Semantic versions (precedence as Semantic Versioning 2.0.0 defines it) and the library's lenient
// reading of the version texts that releases and packages use.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_update::version {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // dot-separated pre-release identifiers
  std::vector<std::string> build;  // dot-separated build metadata

  // Build metadata plays no part in precedence; equality still compares it.
  std::strong_ordering operator<=>(const Version& other) const;
  bool operator==(const Version& other) const = default;

  std::string to_string() const;
};

// Exactly the grammar of Semantic Versioning 2.0.0.
std::optional<Version> parse_strict(std::string_view text);

// Trims, drops one leading "v", reads package-manager "~" pre-releases and the short form "1.4".
std::optional<Version> parse(std::string_view text);

// A pre-release whose first identifier is none of alpha, beta, rc and nightly.
bool is_local_build(const Version& version);

}  // namespace tovrin_update::version
