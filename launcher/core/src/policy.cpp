/*
 * Decides which release of an app a version track selects, and which tracks and releases are open
 * to ordinary use. choose_version_with_policy sends a track to the stable choice, an exact tag
 * match or the nightly choice. The choosers keep a pointer into the caller's list while they
 * compare and return a copy, so the result doesn't depend on the list afterwards.
 */
#include <algorithm>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/protocol.hpp"
#include "palevo_launcher_core/release.hpp"

namespace palevo_launcher_core::release {
namespace {

bool nightly_identifier(std::string_view id) {
  constexpr std::string_view word = "nightly";
  return id.size() == word.size() && std::equal(id.begin(), id.end(), word.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

// One asset with its own SHA-256, or a checksum list among the assets, is enough. It shows that
// checksums exist, not that they match or cover all assets.
bool checksum_evidence(const Release& r) {
  return std::any_of(r.assets.begin(), r.assets.end(),
                     [](const Asset& a) { return a.name == SUMS_FILE_NAME || a.sha256.has_value(); });
}

std::optional<Release> choose_stable(const std::vector<Release>& releases) {
  const Release* best = nullptr;
  for (const Release& r : releases) {
    if (r.prerelease || !r.version || !r.version->pre.empty()) continue;
    // With >=, the later entry in the list wins when two versions compare equal.
    if (!best || version::compare_total(*r.version, *best->version) >= 0) best = &r;
  }
  return best ? std::optional<Release>(*best) : std::nullopt;
}

std::optional<Release> choose_nightly(const std::vector<Release>& releases, bool rank_by_publication) {
  const Release* best = nullptr;
  std::optional<version::Version> best_version;
  for (const Release& r : releases) {
    if (!checksum_evidence(r)) continue;
    if (rank_by_publication) {
      if (!is_nightly(r)) continue;
      // A release without publication time ranks below every one with a time; later ties win.
      if (!best || r.published_at >= best->published_at) best = &r;
    } else {
      auto v = canonical_nightly_version(r);
      if (!v) continue;
      const int c = best ? version::compare_precedence(*v, *best_version) : 1;
      // Equal precedence is settled by the smaller tag, so the result doesn't depend on the order
      // of the list: of "1.0.0-nightly.1" and "v1.0.0-nightly.1" the first wins. best_version must
      // change together with best, as the next comparison reads it.
      if (c > 0 || (c == 0 && r.tag <= best->tag)) {
        best = &r;
        best_version = std::move(v);
      }
    }
  }
  return best ? std::optional<Release>(*best) : std::nullopt;
}

}  // namespace

// The word may stand anywhere in the prerelease part and in any case, so "beta.Nightly.2" counts.
// canonical_nightly_version is stricter and wants "nightly" first, in lower case.
bool nightly_version(const version::Version& v) { return std::any_of(v.pre.begin(), v.pre.end(), nightly_identifier); }

bool is_nightly(const Release& r) { return r.prerelease && r.version && nightly_version(*r.version); }

std::optional<version::Version> canonical_nightly_version(const Release& r) {
  if (!r.prerelease) return std::nullopt;
  std::string_view rest = r.tag;
  if (rest.starts_with('v')) rest.remove_prefix(1);
  auto v = version::parse_strict(rest);
  // Writing the version out again must give the same text, so a tag with a second spelling of the
  // same version is refused.
  if (!v || v->to_string() != rest) return std::nullopt;
  if (!r.version || *r.version != *v) return std::nullopt;
  if (v->pre.empty() || v->pre.front() != "nightly") return std::nullopt;
  return v;
}

bool is_nightly_track(const protocol::VersionTrack& track) {
  if (track.is_stable()) return false;
  if (track.is_nightly()) return true;
  // Stable and nightly tracks have returned by now, so the track is taken to be pinned. A pinned
  // version that can't be parsed doesn't count as nightly.
  const auto v = version::parse(track.pinned()->version);
  return v && nightly_version(*v);
}

bool ordinary_track_allowed(const catalog::TovrinApp& app, const protocol::VersionTrack& track) {
  if (app.community || app.id == catalog::LAUNCHER_APP_ID) return true;
  return !is_nightly_track(track);
}

bool ordinary_release_allowed(const Release& r) {
  if (is_nightly(r)) return false;
  // Catches a release with a nightly version that isn't marked as a prerelease, which is_nightly
  // lets pass. A release without a version is allowed.
  return !r.version || !nightly_version(*r.version);
}

std::optional<Release> choose_version_with_policy(const std::vector<Release>& releases,
                                                  const protocol::VersionTrack& track, bool rank_by_publication) {
  if (track.is_stable()) return choose_stable(releases);
  if (const auto* pinned = track.pinned()) {
    // A pinned track matches the tag exactly and skips the checksum and prerelease conditions of
    // the other two choices.
    const auto it = std::find_if(releases.begin(), releases.end(), [&](const Release& r) { return r.tag == pinned->version; });
    return it == releases.end() ? std::nullopt : std::optional<Release>(*it);
  }
  return choose_nightly(releases, rank_by_publication);
}

ReleaseQuery ReleaseQuery::for_app(const catalog::TovrinApp& app, std::optional<std::string_view> renamed_repo) {
  ReleaseQuery q;
  q.repo = std::string(renamed_repo.value_or(app.repo));
  if (app.alt_repo) q.alt_repo = std::string(*app.alt_repo);
  q.own_suite_app = !app.community && app.id != catalog::LAUNCHER_APP_ID;
  return q;
}

}  // namespace palevo_launcher_core::release
