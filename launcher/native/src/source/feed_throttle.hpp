#pragma once
// Keeps requests to the maker's release feed and catalog polite: spacing, back-off after failures
// and too-many-requests answers, and a hold-off that survives restarts in "feed-throttle.json".
// Not thread-safe: the owner holds one lock across wait, record_request and finished.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace palevo_launcher_native::feed_throttle {

struct Saved {
  std::int64_t not_before = 0;
  std::uint32_t failures = 0;
  std::uint32_t throttles = 0;
  bool operator==(const Saved&) const = default;
};

// Object form (keys may be missing) or a three-element array; none when unreadable.
std::optional<Saved> parse_saved(std::string_view text);
std::string encode_saved(const Saved& saved);

struct Success {};
struct Failure {
  std::optional<std::uint64_t> retry_after;
};
struct Throttled {
  std::optional<std::uint64_t> retry_after;
};
using Outcome = std::variant<Success, Failure, Throttled>;

class FeedThrottle {
 public:
  // Never fails: an unreadable file gives a fresh throttle. `path` none keeps nothing on disk.
  static FeedThrottle load(std::optional<std::filesystem::path> path, std::int64_t now);

  // Seconds to hold off before the next request; 0 when one may start now.
  std::uint64_t wait(std::int64_t now) const;
  void record_request(std::int64_t now);
  // `jitter` in [0, 1) spreads the back-off; saves the state file when the saved values change.
  void finished(const Outcome& outcome, std::int64_t now, double jitter);

  const Saved& saved() const { return saved_; }
  bool settled() const { return settled_; }

 private:
  std::deque<std::int64_t> starts_;
  std::optional<std::filesystem::path> path_;
  Saved saved_;
  std::uint32_t warm_up_ = 0;
  bool settled_ = false;
};

// A uniform fraction in [0, 1); callable from any thread.
double jitter();

}  // namespace palevo_launcher_native::feed_throttle
