/*
 * Pins down the results of the time helpers and of the splitting of a command line into arguments.
 * The time tests go from text to Unix seconds, from calendar dates to day numbers and from seconds
 * back to date and clock, with a round trip tying the last two together. Both halves report bad
 * input in the returned value, which the tests check beside the accepted forms.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "palevo_launcher_core/args.hpp"
#include "palevo_launcher_core/time.hpp"

namespace time_args_test {

namespace {

using namespace palevo_launcher_core;

TEST(ParseRfc3339, AcceptedTimestamps) {
  // An offset is subtracted to reach UTC: 12:00 at +01:00 is 11:00, and midnight at -05:30 becomes
  // 05:30. Fractions are cut off, not rounded. Overflowing fields carry on, so second 60 gives the
  // next minute and 29 February 2023 gives 1 March. The sums written out show how odd input is
  // read: +99:99 takes off 99 hours and 99 minutes, and +-1:00 adds an hour.
  const std::pair<std::string_view, std::int64_t> cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"1970-01-01 00:00:00", 0},
      {"1970-01-01t00:00:00z", 0},
      {"2024-02-29 12:00:00+01:00", 1709204400},
      {"2000-03-01T00:00:00-05:30", 951888600},
      {"1969-12-31T23:59:60Z", 0},
      {"2023-02-29T00:00:00Z", 1677628800},
      {"2023-03-01T00:00:00Z", 1677628800},
      {"0000-01-01T00:00:00Z", -62167219200},
      {"2024-01-01T00:00:00Z", 1704067200},
      {"2024-01-01T00:00:00.999999Z", 1704067200},
      {"2024-01-01T00:00:00.Z", 1704067200},
      {"2024-01-01T00:00:00.", 1704067200},
      {" \t\n2024-01-01T00:00:00Z\r\n ", 1704067200},
      {"2024-01-01T10.20.30Z", 1704067200 + 10 * 3600 + 20 * 60 + 30},
      {"2024-01-01T00:00:00+99:99", 1704067200 - 99 * 3600 - 99 * 60},
      {"2024-01-01T00:00:00+-1:00", 1704067200 + 3600},
      {"9999-12-31T23:59:59Z", 253402300799},
  };
  for (const auto& [text, expected] : cases) {
    // An empty result never equals a number, so a refused text fails here too.
    EXPECT_EQ(time::parse_rfc3339(text), expected) << text;
  }
}

TEST(ParseRfc3339, RefusedTimestamps) {
  // Field ranges are fixed: hour 24, minute 60, second 61, day 32 and months 0 and 13 are out. Day
  // 31 is the bound whatever the month, which is why 29 February passes above in a common year.
  const std::string_view cases[] = {
      "1970-01-01T00:00:0",         "1970-01-01X00:00:00Z",      "70-01-01T00:00:00Z",
      "2024-01-01T00:00:00+0500",   "2024-01-01T00:00:00Z extra", "2024-01-01T24:00:00Z",
      "2024-01-01T00:60:00Z",       "2024-01-01T00:00:61Z",      "2024-01-32T00:00:00Z",
      "2024-13-01T00:00:00Z",       "2024-00-01T00:00:00Z",      "2024-01-00T00:00:00Z",
      "2024-01-01T00:00:00+01:0x",  "2024-01-01T00:00:00.5+01",  "-024-01-01T00:00:00Z",
      "2024/01/01T00:00:00Z",       "2024-01-01T00:00:00ZZ",     "",
  };
  for (const auto text : cases) EXPECT_FALSE(time::parse_rfc3339(text).has_value()) << text;
}

TEST(DaysFromCivil, CountsOnFromTheFirstOfTheMonth) {
  EXPECT_EQ(time::days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(time::days_from_civil(1970, 1, 0), -1);
  // 1 March 1970 is day 59, and day -59 lies 60 days before it, which gives day -1.
  EXPECT_EQ(time::days_from_civil(1970, 3, -59), time::days_from_civil(1969, 12, 31));
  EXPECT_EQ(time::days_from_civil(2023, 2, 29), time::days_from_civil(2023, 3, 1));
  EXPECT_EQ(time::days_from_civil(2023, 4, 31), time::days_from_civil(2023, 5, 1));
  EXPECT_FALSE(time::days_from_civil(2024, 13, 1).has_value());
  EXPECT_FALSE(time::days_from_civil(10000, 1, 1).has_value());
  // The year bound applies to the date reached, not only to the year passed in: this would be 1
  // January 10000, and the next case falls in year -10000.
  EXPECT_FALSE(time::days_from_civil(9999, 12, 32).has_value());
  EXPECT_FALSE(time::days_from_civil(-9999, 1, 0).has_value());
  EXPECT_TRUE(time::days_from_civil(-9999, 1, 1).has_value());
  // The extremes must give no value instead of overflowing the day arithmetic.
  EXPECT_FALSE(time::days_from_civil(2000, 1, std::numeric_limits<std::int64_t>::max()).has_value());
  EXPECT_FALSE(time::days_from_civil(2000, 1, std::numeric_limits<std::int64_t>::min()).has_value());
}

TEST(CivilFromUnix, DatesAndClockTimes) {
  // Division has to round down for times before 1970. Second -1 is day -1 plus 86399 seconds, or
  // 23:59:59; rounding towards zero would give day 0 and a negative clock.
  EXPECT_EQ(time::civil_from_unix(-1), (time::CivilDate{1969, 12, 31}));
  EXPECT_EQ(time::clock_from_unix(-1), (time::ClockTime{23, 59, 59}));
  EXPECT_EQ(time::civil_from_unix(0), (time::CivilDate{1970, 1, 1}));
  EXPECT_EQ(time::clock_from_unix(0), (time::ClockTime{0, 0, 0}));
  EXPECT_EQ(time::civil_from_unix(1709204400), (time::CivilDate{2024, 2, 29}));
  EXPECT_EQ(time::clock_from_unix(1709204400), (time::ClockTime{11, 0, 0}));
  EXPECT_EQ(time::civil_from_unix(-62167219200), (time::CivilDate{0, 1, 1}));
  // Round trip over a range of days, including ones before the epoch and past 2370.
  for (std::int64_t days = -800000; days <= 800000; days += 997) {
    // The 5 extra seconds put the instant inside the day, so the remainder must be dropped
    // correctly on both sides of the epoch.
    const auto date = time::civil_from_unix(days * 86400 + 5);
    EXPECT_EQ(time::days_from_civil(date.year, date.month, date.day), days);
  }
  // Every instant has an answer.
  const auto far = time::civil_from_unix(std::numeric_limits<std::int64_t>::max());
  EXPECT_GT(far.year, 9999);
  const auto early = time::civil_from_unix(std::numeric_limits<std::int64_t>::min());
  EXPECT_LT(early.year, -9999);
  // The magnitude of the lowest value, 9223372036854775808, leaves 8 when divided by 60, and 60 -
  // 8 is 52.
  EXPECT_EQ(time::clock_from_unix(std::numeric_limits<std::int64_t>::min()).second, 52);
}

using Args = std::vector<std::string>;

TEST(ArgsSplit, Arguments) {
  // Quotes group text without ending an argument, so a"b c"'d' is the single argument ab cd, and
  // an empty pair still makes an empty argument. One kind of quote is plain text inside the other,
  // a backslash is an ordinary character, and Unicode spaces separate like ASCII ones.
  const std::pair<std::string_view, Args> cases[] = {
      {"", {}},
      {" \t\n\u3000", {}},
      {"--size 10  --name \"my file\"", {"--size", "10", "--name", "my file"}},
      {"a\"b c\"'d'", {"ab cd"}},
      {"\"\"", {""}},
      {"'' x", {"", "x"}},
      {"\"it's\"", {"it's"}},
      {"C:\\Program Files\\x", {"C:\\Program", "Files\\x"}},
      {"'say \"hi\"'", {"say \"hi\""}},
      {"a\u00a0b", {"a", "b"}},
      {"caf\u00e9", {"caf\u00e9"}},
  };
  for (const auto& [text, expected] : cases) {
    const auto got = args::split(text);
    ASSERT_TRUE(got.has_value()) << text;
    EXPECT_EQ(*got, expected) << text;
  }
}

TEST(ArgsSplit, UnclosedQuote) {
  // Complete words before the open quote do not help: the whole text is refused. In the last case
  // the single quote is text inside the double quotes and closes nothing.
  for (const auto text : {"--title \"open", "abc '", "\"a' b"}) {
    EXPECT_EQ(args::split(text), std::unexpected(args::UnclosedQuote{})) << text;
  }
}

}  // namespace

}  // namespace time_args_test
