#pragma once
// The code-host release source: which releases an app repository has published, asked of the
// code host's REST API within the request budget, of its release web pages when the API can't
// say, and of the answers remembered in "releases.json" when neither answers.
//
// The launcher builds one `GitHubSource` at start, after the request budget and the code host's
// API that spends it, and hands it to the back end as a shared `ReleaseSource`; any number of worker
// threads may call it at once. Newest-release answers change only the cache in memory: they reach
// "releases.json" with the next `save`, which a fresh version list performs itself and which the
// back end calls after a sweep.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "palevo_launcher_core/protocol.hpp"
#include "palevo_launcher_core/release.hpp"
#include "palevo_launcher_native/source/github_api.hpp"
#include "tovrin_error/error.hpp"

namespace palevo_launcher_native::source {

using palevo_launcher_core::protocol::LatestRelease;
using palevo_launcher_core::protocol::VersionTrack;
using palevo_launcher_core::release::Release;
using palevo_launcher_core::release::ReleaseQuery;

inline constexpr std::string_view CACHE_FILE_NAME = "releases.json";
// How old a remembered version list may be for `versions` and `chosen`.
inline constexpr std::int64_t DEFAULT_MAX_AGE = 3600;
// Scans never read more list pages than this.
inline constexpr int MAX_PAGES = 5;
inline constexpr std::size_t NARROW_PAGE = 30;
inline constexpr std::size_t WIDE_PAGE = 100;
// Without a time from the code host, API requests pause this long after a rate-limited answer;
// a longer pause than the cap is cut to it.
inline constexpr std::int64_t RATE_LIMIT_PAUSE = 900;
inline constexpr std::int64_t RATE_LIMIT_PAUSE_CAP = 3600;
// The web pages are left alone this long after the site could not be reached.
inline constexpr std::int64_t PAGES_PAUSE = 60;

inline constexpr std::string_view REQUEST_LIMIT_REACHED = "GitHub's request limit was reached";
inline constexpr std::string_view REQUEST_LIMIT_TRY_LATER = "GitHub's request limit was reached. Try again later.";
inline constexpr std::string_view NOTHING_SAVED = "GitHub said nothing changed, but there's no saved answer";
inline constexpr std::string_view NIGHTLY_NOT_CACHED = "A Nightly is not an ordinary release, so it was not cached here.";
inline constexpr std::string_view LIST_CHANGED =
    "GitHub's release list changed while it was read; the newest ordinary release is unknown.";
inline constexpr std::string_view NO_VERSION_LIST = "GitHub returned no version list. Try again.";
inline constexpr std::string_view PAGES_NIGHTLY =
    "The latest release is a Nightly of the separate developer channel, not an ordinary release.";

// Where an answer came from; the update check ends with its worst.
using palevo_launcher_core::protocol::AnswerOrigin;

// What `latest`, `chosen` and `chosen_within` give: never an error, at worst `Failed` with the
// reason.
struct Answer {
  LatestRelease latest;
  AnswerOrigin origin = AnswerOrigin::Api;
  bool operator==(const Answer&) const = default;
};

// One remembered newest-release answer.
struct Entry {
  std::optional<Release> release;  // none: the code host said there is no such release
  std::optional<std::string> etag;
  std::int64_t fetched_at = 0;     // when the answer was last confirmed, Unix seconds
  bool prereleases = false;        // whether ordinary pre-releases counted
  bool operator==(const Entry&) const = default;
};

// The whole of "releases.json".
struct CacheFile {
  // Key: "owner/name" for answers without pre-releases, "owner/name+pre" for answers with them.
  std::map<std::string, Entry> entries;
  // Repository → (fetch time, releases in the code host's order).
  palevo_launcher_core::release::CacheMap versions;
  bool operator==(const CacheFile&) const = default;
};

enum class ErrorKind {
  Unwritable,  // a text from the code host can't be written as JSON
  Unreadable,  // the code host's answer was not the list it should be
  Limited,     // the code host's request limit or the launcher's budget was reached
  NoList,      // the code host gave no version list
  Fetch,       // the request itself failed
  Incomplete,  // nightly builds filled every page read
};
using Error = tovrin_error::Error<ErrorKind>;

// Compact JSON: {"entries":{key:{"etag","release","prereleases","fetched_at"}},"versions":{repo:[t,[...]]}}.
// Fails only when a text can't be written as JSON.
[[nodiscard]] std::expected<std::string, Error> encode(const CacheFile& cache);
// None for anything that is not a whole, valid cache file.
std::optional<CacheFile> decode(std::string_view text);

// "The launcher has used its GitHub requests for now; try again in {} min.", at least 1 minute.
std::string over_budget_why(std::int64_t until, std::int64_t now);
// The number of elements of a list answer's JSON array.
[[nodiscard]] std::expected<std::size_t, Error> page_len(std::string_view body);

// The interface the back end holds. Every operation may be called from any thread.
class ReleaseSource {
 public:
  virtual ~ReleaseSource() = default;

  // The newest ordinary release of the query's repository (with `prereleases`, ordinary
  // pre-releases count too); asks the second repository when the first has none.
  virtual Answer latest(const ReleaseQuery& query, bool prereleases) = 0;
  // `versions_within` with DEFAULT_MAX_AGE.
  [[nodiscard]] std::expected<std::vector<Release>, Error> versions(const ReleaseQuery& query) {
    return versions_within(query, DEFAULT_MAX_AGE);
  }
  // The repository's releases: a remembered list younger than `max_age` seconds, else fetched.
  [[nodiscard]] virtual std::expected<std::vector<Release>, Error> versions_within(const ReleaseQuery& query,
                                                                                   std::int64_t max_age) = 0;
  // `chosen_within` with DEFAULT_MAX_AGE.
  Answer chosen(const ReleaseQuery& query, const VersionTrack& track) {
    return chosen_within(query, track, DEFAULT_MAX_AGE);
  }
  // The release the track chooses: Stable asks `latest`; Pinned takes a remembered list of any age
  // that holds the pin; otherwise the version list decides.
  virtual Answer chosen_within(const ReleaseQuery& query, const VersionTrack& track, std::int64_t max_age) = 0;
  // What the track would choose from the remembered version list alone; no request.
  virtual std::optional<LatestRelease> saved_choice(const ReleaseQuery& query, const VersionTrack& track) = 0;
  // The remembered newest-release answer alone, of any age; no request.
  virtual std::optional<LatestRelease> cached(const ReleaseQuery& query, bool prereleases) = 0;
  // The tag the code host's latest-release page redirects to; none when it can't be read.
  virtual std::optional<std::string> newest_tag(std::string_view repo) = 0;
  // Until when API requests are paused, by the code host or by the local budget, while ahead.
  virtual std::optional<std::int64_t> rate_limited_until() = 0;
  // Writes "releases.json"; a failure is logged and leaves the old file.
  virtual void save() = 0;
};

// The code host's two https origins, without a trailing "/". The API origin must be the one the
// source's `github_api::Api` was made for, so that the budget and the token apply.
struct Endpoints {
  std::string api{github_api::ORIGIN};
  std::string web{palevo_launcher_core::release::CODE_HOST_WEB_ROOT.substr(
      0, palevo_launcher_core::release::CODE_HOST_WEB_ROOT.size() - 1)};
};

class GitHubSource final : public ReleaseSource {
 public:
  // Reads the cache file; an unreadable or invalid one gives an empty cache. `now` (Unix seconds)
  // defaults to the wall clock.
  GitHubSource(github_api::Api api, std::filesystem::path cache_path, Endpoints endpoints = {},
               std::function<std::int64_t()> now = {});

  Answer latest(const ReleaseQuery& query, bool prereleases) override;
  [[nodiscard]] std::expected<std::vector<Release>, Error> versions_within(const ReleaseQuery& query,
                                                                           std::int64_t max_age) override;
  Answer chosen_within(const ReleaseQuery& query, const VersionTrack& track, std::int64_t max_age) override;
  std::optional<LatestRelease> saved_choice(const ReleaseQuery& query, const VersionTrack& track) override;
  std::optional<LatestRelease> cached(const ReleaseQuery& query, bool prereleases) override;
  std::optional<std::string> newest_tag(std::string_view repo) override;
  std::optional<std::int64_t> rate_limited_until() override;
  void save() override;

  // A copy of the remembered answer for the query's repository and flag; a nightly build or an
  // entry kept for the other flag counts as none.
  std::optional<Entry> entry(const ReleaseQuery& query, bool prereleases) const;
  // Remembers an answer in memory only.
  void store(const std::string& repo, Entry entry);
  // Whether the code host's pause is still ahead.
  bool limited() const;
  void note_over_budget(std::int64_t until);

  const std::filesystem::path& cache_path() const { return path_; }
  CacheFile snapshot() const;

 private:
  struct Outcome;
  std::int64_t now() const;
  Answer latest_one(const ReleaseQuery& query, bool prereleases);
  Answer release_pages(const ReleaseQuery& query, std::optional<std::string> reason);
  Answer cached_fallback(const ReleaseQuery& query, bool prereleases, std::string reason);
  [[nodiscard]] std::expected<std::vector<Release>, Error> versions_one(const ReleaseQuery& query,
                                                                        std::int64_t max_age);
  std::optional<LatestRelease> saved_one(const std::string& repo, const VersionTrack& track, bool wide) const;
  void pause_for_rate_limit(std::optional<std::int64_t> until);
  std::optional<std::int64_t> ahead(std::mutex& m, const std::optional<std::int64_t>& at) const;

  github_api::Api api_;
  std::filesystem::path path_;
  Endpoints endpoints_;
  std::function<std::int64_t()> now_;

  mutable std::mutex cache_mutex_;
  CacheFile cache_;
  mutable std::mutex server_mutex_, budget_mutex_, pages_mutex_;
  std::optional<std::int64_t> server_pause_, budget_pause_, pages_pause_;
  std::mutex save_mutex_;
};

}  // namespace palevo_launcher_native::source
