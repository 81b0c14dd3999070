#pragma once
// The maker's signed announcements and alerts: fetched at most every six hours, the last verified
// copy kept in memory and in "launcher-announcements.json", verified again at every call.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <palevo_launcher_core/notices.hpp>

#include "tovrin_error/error.hpp"
#include "documents/hosted_catalog.hpp"
#include "palevo_launcher_native/net/http.hpp"
#include "palevo_launcher_native/host/paths.hpp"

namespace palevo_launcher_native::notices {

inline constexpr std::uint64_t DOCUMENT_CAP = 65'536;
inline constexpr std::uint64_t CACHE_CAP = 393'472;
inline constexpr std::chrono::seconds REFETCH_AFTER{21'600};
inline constexpr std::string_view CACHE_FILE = "launcher-announcements.json";

struct Saved {
  std::string notices;
  std::string signature;
  bool operator==(const Saved&) const = default;
};

// Object form or a two-element array; none when unusable.
std::optional<Saved> parse_saved(std::string_view text);
std::string encode_saved(const Saved& saved);

enum class ErrorKind {
  Unverified,  // the announcements or their signature did not verify
};
using Error = tovrin_error::Error<ErrorKind>;

// The state one process keeps; `load` below uses a process-wide one with the pinned site and key.
class Loader {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit Loader(hosted_catalog::Source source = {}, Clock monotonic = std::chrono::steady_clock::now);

  std::optional<palevo_launcher_core::notices::Notices> load(const http::Http* client, const paths::Paths& folders,
                                                             std::int64_t now);

 private:
  [[nodiscard]] std::expected<palevo_launcher_core::notices::Notices, Error> verify(const Saved& texts,
                                                                                    std::int64_t now) const;

  hosted_catalog::Source source_;
  Clock monotonic_;
  std::mutex last_fetch_mutex_;
  std::optional<std::chrono::steady_clock::time_point> last_fetch_;
  std::mutex latest_mutex_;
  std::optional<Saved> latest_;
};

std::optional<palevo_launcher_core::notices::Notices> load(const http::Http* client, const paths::Paths& folders,
                                                           std::int64_t now);

}  // namespace palevo_launcher_native::notices
