#pragma once
// The release feed: a snapshot of the newest published releases of the suite apps, read from the
// JSON release feed or from the signed catalog document, and the lookups that answer from it
// without asking the code host.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palevo_launcher_core/hosted_catalog.hpp"
#include "palevo_launcher_core/release.hpp"

namespace palevo_launcher_core::catalog {
struct TovrinApp;
}

namespace palevo_launcher_core::feed {

// An entry older than this no longer answers (unless the feed comes from a local mirror).
inline constexpr std::int64_t FRESH_SECONDS = 86400;
inline constexpr std::size_t MAX_FEED_ASSETS = 300;
inline constexpr std::size_t MAX_FEED_TAG = 64;

struct FeedAsset {
  std::string name;
  std::uint64_t size_bytes = 0;
  std::string download_url;
  std::optional<std::string> sha256;  // as given, unchecked

  bool operator==(const FeedAsset&) const = default;
};

struct FeedRelease {
  std::optional<std::int64_t> published_at;
  std::optional<std::int64_t> reconciled_at;
  std::string tag;
  std::string name;
  std::string html_url;
  std::string notes_markdown;
  std::vector<FeedAsset> assets;
  bool prerelease = false;

  bool operator==(const FeedRelease&) const = default;

  // A release record with the guards of the code-host readers applied; none when the tag is not
  // an acceptable version tag. Links are kept only inside `repo` or under `mirror`.
  std::optional<release::Release> to_release(std::string_view repo, const std::optional<std::string>& mirror) const;
};

struct FeedApp {
  std::optional<std::int64_t> fetched_at;  // an entry without it never answers
  std::optional<FeedRelease> stable;
  std::optional<FeedRelease> prerelease;
  std::optional<FeedRelease> nightly;
  std::optional<std::string> repo;  // "owner/name"

  bool operator==(const FeedApp&) const = default;
};

struct AppRename {
  std::optional<std::int64_t> renamed_at;
  std::string old_name;
  std::string old_name_lower;
  std::string new_name;
  std::string new_name_lower;
  std::string description;

  bool operator==(const AppRename&) const = default;
};

struct RepoRename {
  std::optional<std::int64_t> renamed_at;
  std::string old_name;
  std::string new_name;

  bool operator==(const RepoRename&) const = default;
};

struct FeedAnswer {
  enum class Kind {
    NoAnswer,         // the feed cannot speak for the app now; ask elsewhere
    NoStableRelease,  // the feed knows the app and says it has no stable release
    Found,
  };
  Kind kind = Kind::NoAnswer;
  std::optional<release::Release> release;  // present exactly when Found

  bool operator==(const FeedAnswer&) const = default;
};

struct FreshEntry {
  const FeedApp* app;  // borrowed from the feed
  std::string repo;
};

struct Feed {
  std::optional<std::int64_t> fetched_at;
  std::vector<AppRename> app_renames;
  std::vector<RepoRename> repo_renames;
  std::optional<std::string> mirror;  // base address ending with "/", set by whoever read a mirror
  std::map<std::string, FeedApp> apps;  // lower-cased app id
  std::map<std::string, std::string> nightly_omissions;  // lower-cased app id → repository as written
  bool signed_catalog = false;

  bool operator==(const Feed&) const = default;

  // The JSON release feed; none when its frame is refused. Nothing inside it is reported.
  static std::optional<Feed> parse(std::string_view text);
  // The catalog document, whose signature was already accepted.
  static std::expected<Feed, hosted_catalog::Error> parse_catalog_toml(std::string_view text);
  // The catalog document after its detached signature passed under the pinned key.
  static std::expected<Feed, hosted_catalog::Error> parse_signed_catalog(std::string_view document,
                                                                    std::string_view signature);
  static std::expected<Feed, hosted_catalog::Error> parse_signed_catalog_with_key(std::string_view document,
                                                                        std::string_view signature,
                                                                        const hosted_catalog::PublicKey& key);

  // The repository the app is published under now, after repository renames.
  std::string repo_for(const catalog::TovrinApp& app) const;
  std::optional<FreshEntry> fresh_entry(const catalog::TovrinApp& app, std::int64_t now) const;
  FeedAnswer answer(const catalog::TovrinApp& app, std::int64_t now) const;
  // The newer of the stable and the pre-release release; the stable one on equal precedence.
  std::optional<release::Release> answer_prerelease(const catalog::TovrinApp& app, std::int64_t now) const;
  // A nightly build with checksum evidence.
  std::optional<release::Release> answer_nightly(const catalog::TovrinApp& app, std::int64_t now) const;
};

// --- the JSON feed as written, before conversion ---

struct RawAsset {
  std::optional<std::string> name;
  std::uint64_t size_bytes = 0;
  std::optional<std::string> download_url;
  std::optional<std::string> sha256;
};

struct RawRelease {
  std::optional<std::string> tag;
  std::optional<std::string> name;
  std::optional<std::string> published_at;
  std::optional<std::string> html_url;
  bool prerelease = false;
  std::optional<std::string> notes_markdown;
  std::vector<RawAsset> assets;
};

struct RawApp {
  std::optional<std::string> repo;
  std::optional<RawRelease> latest_release;
  std::optional<std::string> app_last_fetched;
};

struct RawReleaseInfo {
  std::optional<std::string> last_fetched;
  std::vector<std::pair<std::string, RawApp>> apps;  // member keys as written, in ascending byte order
};

struct RawAppRename {
  std::string old_name;
  std::string old_name_lower;
  std::string new_name;
  std::string new_name_lower;
  std::string description;
  std::optional<std::string> renamed_at;

  std::optional<AppRename> into_rename() &&;
};

struct RawRepoRename {
  std::string old_name;
  std::string new_name;
  std::optional<std::string> renamed_at;

  std::optional<RepoRename> into_rename() &&;
};

// --- the release side of the catalog document ---

struct CatalogAsset {
  std::optional<std::string> name;
  std::uint64_t size_bytes = 0;
  std::optional<std::string> download_url;
  std::optional<std::string> sha256;
};

struct CatalogRelease {
  std::optional<std::string> tag;
  std::optional<std::string> name;
  std::optional<std::string> published_at;
  std::optional<std::string> reconciled_at;
  std::optional<std::string> html_url;
  bool prerelease = false;
  std::optional<std::string> notes_markdown;
  std::vector<CatalogAsset> assets;

  std::optional<FeedRelease> into_feed_release() &&;
};

struct CatalogReleases {
  std::optional<CatalogRelease> stable;
  std::optional<CatalogRelease> prerelease;
  std::optional<CatalogRelease> nightly;

  std::optional<FeedApp> into_feed_app(std::optional<std::string> repo, std::optional<std::int64_t> catalog_time) &&;
};

struct CatalogApp {
  std::optional<std::string> id;
  std::optional<std::string> repo;
  std::optional<CatalogReleases> releases;
};

using CatalogLauncher = CatalogApp;

struct CatalogDocument {
  std::optional<std::string> generated_at;
  std::optional<CatalogLauncher> launcher;
  std::vector<CatalogApp> apps;
};

// Both readers key apps by the id lower-cased with the full Unicode mapping.
std::string lower_case(std::string_view text);
// Exactly one "/", and neither side empty, "." or "..".
bool owner_name_repo(std::string_view repo);

}  // namespace palevo_launcher_core::feed
