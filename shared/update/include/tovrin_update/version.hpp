#pragma once
// Semantic versions (precedence as Semantic Versioning 2.0.0 defines it) and the library's lenient
// reading of the version texts that releases and packages use.

#include <tovrin_version/version.hpp>

namespace tovrin_update::version {

// Build metadata plays no part in precedence; equality still compares it.
using Version = tovrin_version::Version;

// Exactly the grammar of Semantic Versioning 2.0.0.
using tovrin_version::parse_strict;

// Trims, drops one leading "v", reads package-manager "~" pre-releases and the short form "1.4".
using tovrin_version::parse;

// A pre-release whose first identifier is none of alpha, beta, rc and nightly.
bool is_local_build(const Version& version);

}  // namespace tovrin_update::version
