#pragma once
// When each developer build was last looked up, verified or failed, kept across runs in
// "nightly-checks-v1.json" so that the developer-builds check paces itself.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "palevo_launcher_core/release.hpp"
#include "palevo_launcher_native/paths.hpp"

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

// The catalog listed a developer build at `listed_at`.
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

// Compact JSON in the file's form; records in key order.
std::string encode(const Records& records);
// The file's text read strictly; the error is the user-facing sentence.
std::expected<Records, std::string> decode(std::string_view text);

struct State {
  std::optional<std::int64_t> not_before;
  std::optional<std::string> load_error;
  Records records;
  std::uint64_t invalidations = 0;
  std::map<std::string, std::pair<std::optional<std::int64_t>, bool>> cycle;
  bool cycle_open = false;
  bool save_failed = false;

  // Never fails: a read failure is kept as the load error.
  static State load(const paths::Paths& channel);
  static std::expected<std::variant<NoFile, Records>, std::string> read_metadata(const paths::Paths& channel);

  // On success, whether the save before this one had failed.
  std::expected<bool, std::string> save_schedule(const paths::Paths& channel);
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

}  // namespace palevo_launcher_native::nightly_lookup
