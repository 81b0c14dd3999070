#pragma once
// Releases and their assets: the one shape in which every published version travels through the
// launcher, the readers of the code host's release answers and checksum lists, the guards every
// remote name and link must pass, and the update policy over release lists.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "palevo_launcher_core/version.hpp"
#include "tovrin_error/error.hpp"

namespace tovrin_version {
struct VersionTrack;
}
namespace palevo_launcher_core::protocol {
using tovrin_version::VersionTrack;
}
namespace palevo_launcher_core::catalog {
struct TovrinApp;
}

namespace palevo_launcher_core::release {

// Why a code-host answer gave no release.
enum class ErrorKind {
  NoReleases,  // the project has none yet
  Refused,     // the code host answered with a message of its own
  NoRelease,   // no release with a usable tag
  Unreadable,  // not JSON
  Unexpected,  // JSON of another shape
};
using Error = tovrin_error::Error<ErrorKind>;

// The https origin of the code host's web pages, followed by "/".
#ifndef PALEVO_CODE_HOST_WEB_ROOT
#define PALEVO_CODE_HOST_WEB_ROOT "https://github.com/"
#endif
inline constexpr std::string_view CODE_HOST_WEB_ROOT = PALEVO_CODE_HOST_WEB_ROOT;

inline constexpr std::string_view SUMS_FILE_NAME = "SHA256SUMS.txt";
inline constexpr std::size_t MAX_LISTED_RELEASES = 100;

struct Asset {
  std::string name;
  std::uint64_t size = 0;
  std::string url;
  std::optional<std::string> sha256;  // 64 lower-case hexadecimal digits

  bool operator==(const Asset&) const = default;
};

// One checksum-list line: digest (lower case) and file name.
struct SumEntry {
  std::string digest;
  std::string file_name;

  bool operator==(const SumEntry&) const = default;
};

struct Release {
  std::string tag;
  std::optional<version::Version> version;
  std::string name;
  std::optional<std::int64_t> published_at;
  std::string html_url;
  std::string notes;
  bool prerelease = false;
  std::vector<Asset> assets;

  bool operator==(const Release&) const = default;

  // Fills in missing digests from a checksum list; digests already known are kept.
  void apply_sums(const std::vector<SumEntry>& sums);
  // The version's text form, else the tag.
  std::string version_label() const;
};

// --- links of a repository ("owner/name") ---
std::string releases_page(std::string_view repo);
std::string download_base(std::string_view repo);
std::string tag_page_prefix(std::string_view repo);

// --- guards ---
bool safe_web_link(std::string_view link);
std::optional<std::string> safe_release_html_url(std::string_view repo, std::string_view link);
bool valid_tag(std::string_view tag);
bool valid_file_name(std::string_view name);
bool download_url_under(std::string_view link, std::string_view base);
bool download_url_under_mirror(std::string_view link, std::string_view base);

// --- code-host release answers ---
std::expected<Release, Error> release_from_value(const nlohmann::json& value, std::string_view repo);
std::expected<Release, Error> parse_github_release(std::string_view text, std::string_view repo);
std::expected<std::vector<Release>, Error> parse_github_versions(std::string_view text, std::string_view repo);
std::optional<std::string> tag_from_redirect(std::string_view location, std::string_view repo);

// Every asset whose name equals `name` byte for byte, in list order.
std::vector<const Asset*> assets_named(const std::vector<Asset>& assets, std::string_view name);

// Whether the install road can fetch and check the asset before a click: a plain file name, and a
// digest of its own or a checksum list in its release to read one from. A size is not needed: an
// unlisted one is bounded by the download's own answer. Allocates nothing (asked every frame).
bool checkable_download(const Release& release, const Asset& asset);

// --- stored JSON form (releases cache) ---
nlohmann::ordered_json to_json(const Asset& asset);
nlohmann::ordered_json to_json(const Release& release);
nlohmann::ordered_json to_json(const std::optional<Release>& release);
std::optional<Asset> asset_from_json(const nlohmann::json& value);
std::optional<Release> release_from_json(const nlohmann::json& value);
std::optional<std::optional<Release>> optional_release_from_json(const nlohmann::json& value);

// The releases cache: key → (a number the cache defines, releases). Keys in ascending byte order.
using CacheMap = std::map<std::string, std::pair<std::int64_t, std::vector<Release>>>;
nlohmann::ordered_json cache_to_json(const CacheMap& cache);
std::optional<CacheMap> cache_from_json(const nlohmann::json& value);
// Reads stored text with the strict reader (a member given twice makes it unreadable).
std::optional<CacheMap> parse_cache(std::string_view text);

// --- checksum lists ---
std::vector<SumEntry> parse_sha256sums(std::string_view text);
Release release_from_sums(std::string_view repo, std::string_view tag, const std::vector<SumEntry>& sums);

// --- update policy ---
bool is_nightly(const Release& release);
bool nightly_version(const version::Version& version);
std::optional<version::Version> canonical_nightly_version(const Release& release);
bool is_nightly_track(const protocol::VersionTrack& track);
// Nightly builds of the maker's own apps never go through the ordinary track.
bool ordinary_track_allowed(const catalog::TovrinApp& app, const protocol::VersionTrack& track);
bool ordinary_release_allowed(const Release& release);
// The newest ordinary release of a code-host list; none when it holds none.
std::expected<std::optional<Release>, Error> parse_github_release_list(std::string_view text, std::string_view repo);
std::optional<Release> choose_version_with_policy(const std::vector<Release>& releases,
                                                  const protocol::VersionTrack& track, bool rank_by_publication);

// How urgent a code-host API request is; the request budget keeps more in reserve for the later
// classes. The values are the budget's class numbers.
enum class RequestPriority : std::uint8_t {
  UserWaiting = 0,   // a counted check, a repeated request or a download the user started
  InstalledApp = 1,  // an app with an installed copy
  OtherApp = 2,      // an app not installed here
  NightlyTrack = 3,  // a question about the nightly track
};

// What the back end asks the release source for.
struct ReleaseQuery {
  // From an app's row; `repo` is the app's repository after renames when a feed is at hand.
  static ReleaseQuery for_app(const catalog::TovrinApp& app, std::optional<std::string_view> renamed_repo = {});

  std::string repo;
  std::optional<std::string> alt_repo;
  bool own_suite_app = false;  // the maker's own app: not community, not the launcher
  RequestPriority priority = RequestPriority::UserWaiting;  // for every code-host API request

  bool operator==(const ReleaseQuery&) const = default;
};

}  // namespace palevo_launcher_core::release
