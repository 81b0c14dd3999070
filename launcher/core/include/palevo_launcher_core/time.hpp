#pragma once
// Instants are signed 64-bit Unix seconds, UTC, without leap seconds.

#include <cstdint>
#include <optional>
#include <string_view>

namespace palevo_launcher_core::time {

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
  bool operator==(const CivilDate&) const = default;
};

struct ClockTime {
  std::uint8_t hour;
  std::uint8_t minute;
  std::uint8_t second;
  bool operator==(const ClockTime&) const = default;
};

// The one reader of remote timestamps: RFC 3339 with a few leniencies. None when not acceptable.
std::optional<std::int64_t> parse_rfc3339(std::string_view text);

// Days since 1970-01-01 of the given day of the month (days past the month's end run on).
std::optional<std::int64_t> days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day);

CivilDate civil_from_unix(std::int64_t t);
ClockTime clock_from_unix(std::int64_t t);

}  // namespace palevo_launcher_core::time
