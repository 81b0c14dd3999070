#pragma once
// The UTC offset of the system time zone, so that instants can be shown as local dates. The zone
// is read at most once every five minutes; when it can't be read, dates show in UTC.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace palevo_launcher_ui::local_time {

// The instants an offset is given for: years -9999 to 9999.
inline constexpr std::int64_t MIN_INSTANT = -377'705'023'201;
inline constexpr std::int64_t MAX_INSTANT = 253'402'207'200;

// Seconds east of UTC in the system time zone at `t` (seconds since 1970); 0 when the zone can't
// be read or `t` lies outside MIN_INSTANT..MAX_INSTANT. Safe from any thread.
std::int32_t offset(std::int64_t t);

namespace system_zone {

// A zone as the time-zone database gives it: its offset at an instant, none where it has no answer.
using Zone = std::optional<std::int32_t> (*)(std::int64_t t);
// Reads the system zone anew.
using Lookup = std::function<std::expected<Zone, std::string>()>;
using Clock = std::function<std::chrono::steady_clock::time_point()>;

inline constexpr std::chrono::seconds KEEP{300};

// The C library's zone: `TZ` when set, else /etc/localtime, read again now. Fails when neither a
// zone file nor a rule can be read from them, where the C library would quietly use UTC.
std::expected<Zone, std::string> read_system_zone();

// The last lookup and when it was made on the monotonic clock; a failed lookup is kept as long.
class Cache {
 public:
  explicit Cache(Lookup lookup = read_system_zone, Clock clock = std::chrono::steady_clock::now);

  std::int32_t offset(std::int64_t t);

 private:
  std::mutex mutex_;
  Lookup lookup_;
  Clock clock_;
  std::optional<std::chrono::steady_clock::time_point> looked_up_;
  Zone zone_ = nullptr;  // none: the zone couldn't be read
};

// The process-wide cache `local_time::offset` asks.
Cache& cache();

}  // namespace system_zone

}  // namespace palevo_launcher_ui::local_time
