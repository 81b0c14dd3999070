/*
 * Converts between Unix seconds, day counts and calendar dates in plain integer arithmetic, with
 * no time zone database and no shared state. Parsing checks the text's fields, turns the date into
 * days since 1970-01-01 and adds the time of day. The reverse functions split seconds into a day
 * and a second of that day, and must round down so that moments before 1970 land on the right day.
 * Input that cannot be read or leaves the year range gives an empty optional.
 */
#include "palevo_launcher_core/time.hpp"

#include <charconv>

#include "unicode.hpp"

namespace palevo_launcher_core::time {
namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86400;
constexpr std::int64_t DAYS_PER_ERA = 146097;
constexpr std::int64_t MIN_YEAR = -9999;
constexpr std::int64_t MAX_YEAR = 9999;

// C++ division truncates toward zero, so a negative inexact quotient is lowered by one: -1 / 86400
// is 0 with remainder -1, and the result becomes -1. The divisor must not be zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a valid proleptic Gregorian date (Hinnant's algorithm).
std::int64_t days_of(std::int64_t y, std::int64_t m, std::int64_t d) {
  // January and February count as months of the previous year, which puts the leap day at the very
  // end of the computed year.
  y -= m <= 2;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  // Months are numbered from March as 0, and (153 * mp + 2) / 5 is the number of days before month
  // mp. For April, mp is 1 and 155 / 5 gives 31, the length of March.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * DAYS_PER_ERA + doe - 719468;
}

CivilDate date_of(std::int64_t z) {
  z += 719468;
  const std::int64_t era = floor_div(z, DAYS_PER_ERA);
  const std::int64_t doe = z - era * DAYS_PER_ERA;
  // Takes the leap days out before dividing by 365. On the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999, which gives year 399; without the last term it would give 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2);
  return {y, static_cast<unsigned>(m), static_cast<unsigned>(d)};
}

// Does no bounds check, so the caller must ensure that pos + len lies within the text.
std::optional<std::int64_t> digits(std::string_view text, std::size_t pos, std::size_t len) {
  std::int64_t v = 0;
  for (std::size_t i = pos; i < pos + len; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

// Ordinary integer syntax: an optional sign followed by digits.
std::optional<std::int64_t> signed_field(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) negative = s[0] == '-', i = 1;
  if (i == s.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return negative ? -v : v;
}

}  // namespace

// The day may lie outside the month and then carries over: year 2027, month 3, day 0 is 28
// February 2027.
std::optional<std::int64_t> days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  if (year < MIN_YEAR || year > MAX_YEAR || month < 1 || month > 12) return std::nullopt;
  // Bounds the day so that the sum below cannot overflow; such days leave the range anyway.
  constexpr std::int64_t SPAN = 20000 * 366;
  if (day < -SPAN || day > SPAN) return std::nullopt;
  const std::int64_t days = days_of(year, month, 1) + (day - 1);
  // The carried result is checked again, because 9999-12-32 passes the checks on the year and
  // month.
  if (days < days_of(MIN_YEAR, 1, 1) || days > days_of(MAX_YEAR, 12, 31)) return std::nullopt;
  return days;
}

std::optional<std::int64_t> parse_rfc3339(std::string_view input) {
  const std::string_view text = detail::trim_white_space(input);
  // The length check comes first because the fixed positions read below go up to index 18.
  if (text.size() < 19 || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') return std::nullopt;
  const auto year = digits(text, 0, 4);
  const auto month = digits(text, 5, 2);
  const auto day = digits(text, 8, 2);
  const auto hour = digits(text, 11, 2);
  const auto minute = digits(text, 14, 2);
  const auto second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // Second 60 is let through for leap seconds and carries, so 23:59:60 becomes the following
  // midnight.
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  std::string_view rest = text.substr(19);
  if (!rest.empty() && rest[0] == '.') {
    std::size_t i = 1;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
    // Fractional digits are dropped, not rounded.
    rest.remove_prefix(i);
  }
  std::int64_t offset = 0;
  if (rest.empty() || rest == "Z" || rest == "z") {
    offset = 0;
  } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-')) {
    const auto h = signed_field(rest.substr(1, 2));
    const auto m = signed_field(rest.substr(4, 2));
    if (!h || !m) return std::nullopt;
    offset = *h * 3600 + *m * 60;
    if (rest[0] == '-') offset = -offset;
  } else {
    return std::nullopt;
  }
  const auto days = days_from_civil(*year, *month, *day);
  if (!days) return std::nullopt;
  // The offset is subtracted because local time is ahead of UTC by that amount: 12:00:00+02:00 is
  // 10:00:00 UTC.
  return *days * SECONDS_PER_DAY + *hour * 3600 + *minute * 60 + *second - offset;
}

CivilDate civil_from_unix(std::int64_t t) {
  const std::int64_t days = floor_div(t, SECONDS_PER_DAY);
  const std::int64_t cycles = floor_div(days, DAYS_PER_ERA);
  // The calendar repeats every 400 years, so only a day within one cycle is converted. For t = -1,
  // days and cycles are both -1, rest is 146096, which is 2369-12-31, and taking off 400 years
  // gives 1969-12-31.
  const std::int64_t rest = days - cycles * DAYS_PER_ERA;
  CivilDate date = date_of(rest);
  date.year += 400 * cycles;
  return date;
}

ClockTime clock_from_unix(std::int64_t t) {
  std::int64_t s = t % SECONDS_PER_DAY;
  // The remainder takes the sign of t: -1 becomes 86399, which is 23:59:59.
  if (s < 0) s += SECONDS_PER_DAY;
  return {static_cast<std::uint8_t>(s / 3600), static_cast<std::uint8_t>((s % 3600) / 60),
          static_cast<std::uint8_t>(s % 60)};
}

}  // namespace palevo_launcher_core::time
