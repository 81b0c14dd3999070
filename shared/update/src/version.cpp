/*
 * Treats a version as a local build when its first pre-release part, lowercased, is not a known
 * release channel: "RC" is a channel, "dev" is not.
 */
#include "tovrin_update/version.hpp"

#include "text.hpp"

namespace tovrin_update::version {

bool is_local_build(const Version& v) {
  if (v.pre.empty()) return false;
  const auto first = text::ascii_lower(v.pre.front());
  return first != "alpha" && first != "beta" && first != "rc" && first != "nightly";
}

}  // namespace tovrin_update::version
