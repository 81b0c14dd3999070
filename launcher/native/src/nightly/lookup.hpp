#pragma once
// When each nightly build was last looked up, verified or failed, kept across runs in
// "nightly-checks-v1.json" so that the nightly check paces itself.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/feed.hpp"
#include "palevo_launcher_core/platform.hpp"
#include "palevo_launcher_core/release.hpp"
#include "tovrin_error/error.hpp"
#include "nightly/nightly.hpp"
#include "palevo_launcher_native/host/paths.hpp"

namespace palevo_launcher_native::nightly_lookup {

inline constexpr std::string_view FILE_NAME = "nightly-checks-v1.json";
inline constexpr std::size_t MAX_BYTES = 65'536;
inline constexpr std::size_t MAX_RECORDS = 64;
inline constexpr std::size_t MAX_KEY = 256;
inline constexpr std::size_t MAX_MESSAGE = 512;
inline constexpr std::size_t MAX_TAG = 64;
inline constexpr std::size_t SHOWN_MESSAGE = 120;
inline constexpr std::string_view TOO_LARGE = "Nightly scheduling metadata exceeds its limit.";
inline constexpr std::string_view INVALID = "Invalid Nightly scheduling metadata.";

struct VerificationRetry {
  std::string tag;
  std::int64_t until = 0;
  bool operator==(const VerificationRetry&) const = default;
};

struct Record {
  std::optional<std::int64_t> attempted_at;
  std::optional<std::int64_t> verified_at;
  std::optional<std::int64_t> retry_at;
  std::optional<VerificationRetry> verification;
  std::optional<std::string> tag;
  std::optional<std::string> message;
  bool complete = false;
  bool operator==(const Record&) const = default;
};

using Records = std::map<std::string, Record>;

// The catalog listed a nightly build at `listed_at`.
struct Listing {
  palevo_launcher_core::release::Release release;
  std::int64_t listed_at = 0;
};

namespace outcome {
struct Verified {
  Listing listing;
};
struct Absent {
  std::int64_t at = 0;
};
struct Unverified {
  bool retryable = false;
  std::int64_t until = 0;
  std::string message;
  std::string tag;
};
struct Failed {
  std::optional<std::int64_t> retry_at;
  std::string message;
};
}  // namespace outcome
using Outcome = std::variant<outcome::Verified, outcome::Absent, outcome::Unverified, outcome::Failed>;

struct NoFile {};

enum class ErrorKind {
  Unreadable,  // the scheduling file is not the metadata it should be, or could not be read
  UnsafePath,  // the channel's folders or file failed the profile's path rules
  TooLarge,    // the metadata is over its size limit
  Write,       // the metadata could not be written
  TurnedOff,   // nightly builds were turned off during the lookup
  Uncovered,   // the lookup ended before its budget covered every build
};
using Error = tovrin_error::Error<ErrorKind>;

// Compact JSON in the file's form; records in key order.
std::string encode(const Records& records);
// The file's text read strictly; the error is the user-facing sentence.
[[nodiscard]] std::expected<Records, Error> decode(std::string_view text);

struct State {
  std::optional<std::int64_t> not_before;
  std::optional<std::string> load_error;
  Records records;
  std::uint64_t invalidations = 0;
  std::map<std::string, std::pair<std::optional<std::int64_t>, bool>> cycle;
  bool cycle_open = false;
  bool save_failed = false;
  // Set by `load`: until a check reaches the catalog, every key without a retry time is due.
  bool recheck_all = false;

  // Never fails: a read failure is kept as the load error.
  static State load(const paths::Paths& channel);
  [[nodiscard]] static std::expected<std::variant<NoFile, Records>, Error> read_metadata(const paths::Paths& channel);

  // On success, whether the save before this one had failed.
  [[nodiscard]] std::expected<bool, Error> save_schedule(const paths::Paths& channel);
  Record record(const std::string& key) const;
  Record outcome(const std::string& key, std::int64_t now, const Outcome& result);
  void defer(const std::string& key);
  std::optional<std::int64_t> backoff(std::int64_t now) const;
  void invalidate();
  // Chooses the cycle's keys in lookup order and saves.
  std::vector<std::string> begin_at(const std::vector<std::string>& candidates, std::int64_t now, bool forced,
                                    const std::set<std::string>& hourly,
                                    const std::map<std::string, std::int64_t>& stale_since,
                                    const paths::Paths& channel);
};

// --- what the signed catalog says of an app's nightly build ---

// "tovrin-nightly/v1:{repo}:{id}:{os}:{arch}:{profile}", the profile's diagnostic or "unsupported".
std::string key(const palevo_launcher_core::catalog::TovrinApp& app, palevo_launcher_core::platform::Os os,
                palevo_launcher_core::platform::Arch arch);

// The nightly build the signed catalog lists for the app, never older than the installed one.
std::optional<Listing> catalog_listing(const palevo_launcher_core::feed::Feed& feed,
                                       const palevo_launcher_core::catalog::TovrinApp& app,
                                       const std::optional<std::string>& installed_version);
// The catalog's time when it is recent and accounts for the app without listing a nightly build.
std::optional<std::int64_t> catalog_omission_time(const palevo_launcher_core::feed::Feed& feed,
                                                  const palevo_launcher_core::catalog::TovrinApp& app,
                                                  std::int64_t now);

struct LookupFailure {
  std::string message;
  std::optional<std::int64_t> retry_at;
  bool not_started = false;
};

// The descriptor fetch: link, byte limit, seconds left. None: the resource does not exist.
struct FetchError {
  std::string message;
  std::optional<std::int64_t> retry_at;
  // Nothing was asked: the request budget is spent, so there is no news to record.
  bool budget_spent = false;
};
using Fetch = std::function<std::expected<std::optional<std::string>, FetchError>(const std::string&, std::uint64_t,
                                                                                  std::int64_t)>;

// The time budget of one verification: seconds since discovery began, and whether the build is
// still wanted.
struct Budget {
  std::function<std::int64_t()> elapsed;
  std::function<bool()> still_wanted;

  [[nodiscard]] std::expected<void, Error> coverage_complete() const;
};

[[nodiscard]] std::expected<nightly::VerifiedRelease, LookupFailure> verify_selected(
    const palevo_launcher_core::catalog::TovrinApp& app, palevo_launcher_core::platform::Os os,
    palevo_launcher_core::platform::Arch arch, const palevo_launcher_core::release::Release& release,
    const Fetch& fetch, const Budget& budget);

}  // namespace palevo_launcher_native::nightly_lookup
