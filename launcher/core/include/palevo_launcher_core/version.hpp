#pragma once
// Semantic versions as the launcher meets them: release tags, feed entries, asset names, bundle
// versions. `parse` is lenient about the outer form and strict about the result.

#include <optional>
#include <string_view>

#include <tovrin_version/version.hpp>

namespace palevo_launcher_core::version {

using Version = tovrin_version::Version;

// The strict SemVer 2.0.0 grammar alone; for versions the launcher stored itself.
using tovrin_version::parse_strict;

// Trims, drops the "palevo-v" prefix and one "v", accepts "~" pre-releases and two-component
// versions. None when the text is not a version.
std::optional<Version> parse(std::string_view text);

// SemVer precedence: negative, zero or positive. Build metadata takes no part.
using tovrin_version::compare_precedence;

// Precedence, then build metadata, for a total order where two versions of equal precedence
// still need a winner.
using tovrin_version::compare_total;

// a has a higher precedence than b.
bool is_newer(const Version& a, const Version& b);

// A pre-release of the installed release's own version is never an update.
bool is_update(const Version& candidate, const Version& installed);

}  // namespace palevo_launcher_core::version
