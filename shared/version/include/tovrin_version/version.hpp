#pragma once
// Semantic versions (precedence as Semantic Versioning 2.0.0 defines it) and the lenient reading
// of the version texts that releases, feeds and packages use.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_version {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // dot-separated pre-release identifiers, empty when none
  std::vector<std::string> build;  // dot-separated build metadata, empty when none

  // Precedence: build metadata plays no part. Equality still compares all five parts.
  std::strong_ordering operator<=>(const Version& other) const;
  bool operator==(const Version& other) const = default;

  // "1.2.3-rc.1+b.7"
  std::string to_string() const;
};

// Exactly the grammar of Semantic Versioning 2.0.0.
std::optional<Version> parse_strict(std::string_view text);

// Trims Unicode white space, then reads as parse_trimmed does.
std::optional<Version> parse(std::string_view text);
// Drops one leading "v" or "V", reads package-manager "~" pre-releases and the short form "1.4";
// none past 64 bytes.
std::optional<Version> parse_trimmed(std::string_view text);

// Precedence as a number: negative, zero or positive.
int compare_precedence(const Version& a, const Version& b);
// Precedence, then build metadata (numeric identifiers by value), for a total order where two
// versions of equal precedence still need a winner.
int compare_total(const Version& a, const Version& b);

}  // namespace tovrin_version
