#pragma once
// Semantic versions as the launcher meets them: release tags, feed entries, asset names, bundle
// versions. `parse` is lenient about the outer form and strict about the result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palevo_launcher_core::version {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers, empty when none
  std::vector<std::string> build;  // build-metadata identifiers, empty when none

  // "1.2.3-rc.1+b.7"
  std::string to_string() const;

  // All five parts, build metadata included.
  bool operator==(const Version&) const = default;
};

// The strict SemVer 2.0.0 grammar alone; for versions the launcher stored itself.
std::optional<Version> parse_strict(std::string_view text);

// Trims, drops the "palevo-v" prefix and one "v", accepts "~" pre-releases and two-component
// versions. None when the text is not a version.
std::optional<Version> parse(std::string_view text);

// SemVer precedence: negative, zero or positive. Build metadata takes no part.
int compare_precedence(const Version& a, const Version& b);

// Precedence, then build metadata, for a total order where two versions of equal precedence
// still need a winner.
int compare_total(const Version& a, const Version& b);

// a has a higher precedence than b.
bool is_newer(const Version& a, const Version& b);

// A pre-release of the installed release's own version is never an update.
bool is_update(const Version& candidate, const Version& installed);

}  // namespace palevo_launcher_core::version
