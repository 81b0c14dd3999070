/*
 * Chooses the release that could bring back the installed version after moving to `target`. The
 * same version is preferred; failing that, a pre-release of it may serve under narrow conditions.
 * The result points into `releases`, so that vector must outlive it unchanged.
 */
#include "palevo_launcher_core/rollback.hpp"

#include "palevo_launcher_core/protocol.hpp"

namespace palevo_launcher_core::rollback {

std::optional<RestorePoint> restore_point(const std::vector<release::Release>& releases,
                                          const status::Installed& installed, const release::Release& target,
                                          bool no_fallback) {
  if (!installed.version) return std::nullopt;
  const version::Version& have = *installed.version;
  for (const release::Release& r : releases) {
    if (r.version && *r.version == have) return RestorePoint{RestorePoint::Kind::Exact, &r};
  }
  const auto newest = release::choose_version_with_policy(releases, protocol::Stable{}, false);
  // The fallback is offered only when target is the newest stable choice, compared by tag.
  if (!newest || newest->tag != target.tag) return std::nullopt;
  // Only an installer that runs over the copy may stand in a pre-release of its version.
  const auto* format = tovrin_platform_names::format_found_as(installed.origin);
  if (!have.pre.empty() || no_fallback || format == nullptr || !format->restore_point) return std::nullopt;
  const release::Release* best = nullptr;
  for (const release::Release& r : releases) {
    if (release::is_nightly(r) || !r.version || r.version->pre.empty()) continue;
    const auto& v = *r.version;
    if (v.major != have.major || v.minor != have.minor || v.patch != have.patch) continue;
    // With 1.4.0 installed and rc.1 and rc.2 of 1.4.0 listed, rc.2 wins. On a tie, `>=` takes the
    // one listed later.
    if (!best || version::compare_total(v, *best->version) >= 0) best = &r;
  }
  if (!best) return std::nullopt;
  return RestorePoint{RestorePoint::Kind::Fallback, best};
}

}  // namespace palevo_launcher_core::rollback
