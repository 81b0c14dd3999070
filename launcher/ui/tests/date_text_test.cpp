/*
 * Pins the wording the launcher gives an instant, either as an age ("59 min ago") or as a calendar
 * date, with fixed clocks and offsets so that results do not depend on when the tests run. Ages
 * turn into dates at thirty days, so the age tests lean on date_text for their far end. Both
 * functions take their wording from the calling thread's language, which is shared state: the
 * German test changes it through a scope guard that puts the default back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <palevo_launcher_core/time.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>

#include "models/views.hpp"

namespace date_text_test {

namespace {

namespace views = palevo_launcher_ui::views;
namespace translate = palevo_launcher_ui::i18n::translate;
using palevo_launcher_ui::i18n::lang::Lang;

constexpr std::int64_t MARCH_7_2025 = 1'741'305'600;  // 00:00 UTC
// 15:00 UTC, so sixteen hours west is 23:00 on the day before.
constexpr std::int64_t NOW = MARCH_7_2025 + 15 * 3'600;
constexpr std::int64_t I64_MIN = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();

std::int64_t day_of(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Dereferences the result unchecked, so only real calendar dates may be passed.
  return *palevo_launcher_core::time::days_from_civil(year, month, day) * 86'400;
}

// Sets the calling thread's language for one scope.
struct InLanguage {
  explicit InLanguage(std::string_view code) { translate::set_current(*Lang::from_code(code)); }
  // Restores the default language, not the one set before, so these guards must not be nested.
  ~InLanguage() { translate::set_current(Lang{}); }
};

TEST(AgoText, Boundaries) {
  struct Case {
    std::int64_t d;
    std::string expected;
  };
  // Ages in seconds, with both sides of each threshold. The negative one is an instant a day
  // ahead, which also reads "just now".
  const std::vector<Case> cases = {
      {-86'400, "just now"},  {0, "just now"},          {59, "just now"},           {60, "1 min ago"},
      {3'599, "59 min ago"},  {3'600, "1 h ago"},       {86'399, "23 h ago"},       {86'400, "yesterday"},
      {172'799, "yesterday"}, {172'800, "2 days ago"},  {2'591'999, "29 days ago"},
  };
  for (const Case& c : cases) EXPECT_EQ(views::ago_text(NOW - c.d, NOW), c.expected) << c.d;
  // 2'592'000 seconds is thirty days, where the age gives way to the date. One second less is
  // still "29 days ago".
  EXPECT_EQ(views::ago_text(NOW - 2'592'000, NOW), views::date_text(NOW - 2'592'000));
  // Differences past the 64-bit range saturate rather than wrap.
  EXPECT_EQ(views::ago_text(I64_MAX, I64_MIN), "just now");
  // The saturated age is far beyond thirty days, so the date is shown.
  EXPECT_EQ(views::ago_text(I64_MIN, I64_MAX), views::date_text(I64_MIN));
}

TEST(DateText, LocalCalendarDate) {
  struct Case {
    std::string what;
    std::int64_t instant;
    // Seconds east of UTC: with 3'600, the instant 23:00 UTC is already local midnight.
    std::int32_t offset;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"afternoon in UTC", NOW, 0, "Mar 7, 2025"},
      {"sixteen hours west", NOW, -16 * 3'600, "Mar 6, 2025"},
      {"local midnight begins the day", MARCH_7_2025 - 3'600, 3'600, "Mar 7, 2025"},
      {"a second before local midnight", MARCH_7_2025 - 3'601, 3'600, "Mar 6, 2025"},
      {"a second before 1970, local", -1 - 20'700, 20'700, "Dec 31, 1969"},
      {"1970 begins", -20'700, 20'700, "Jan 1, 1970"},
      {"leap day", day_of(2024, 2, 29), 0, "Feb 29, 2024"},
      {"400-year cycle", day_of(2400, 12, 31) + 86'399, 0, "Dec 31, 2400"},
      {"the first supported year", day_of(-9999, 1, 1), 0, "Jan 1, -9999"},
      {"the last supported year", day_of(9999, 12, 31), 0, "Dec 31, 9999"},
      {"before year zero", day_of(-1, 5, 17), 0, "May 17, -1"},
  };
  for (const Case& c : cases) EXPECT_EQ(views::date_text(c.instant, c.offset), c.expected) << c.what;
  // The offset saturates at the ends instead of wrapping to the other end.
  EXPECT_EQ(views::date_text(I64_MAX, 3'600), views::date_text(I64_MAX, 0));
  EXPECT_EQ(views::date_text(I64_MIN, -3'600), views::date_text(I64_MIN, 0));
}

TEST(DateText, MonthsAndCountsThroughTheCatalog) {
  const InLanguage german("de");
  // German orders the date its own way and abbreviates months in the "month" context.
  EXPECT_EQ(views::date_text(NOW, 0), "7. März 2025");
  EXPECT_EQ(views::date_text(day_of(2025, 5, 2), 0), "2. Mai 2025");
  // January is abbreviated with a full stop, while March and May above stay whole.
  EXPECT_EQ(views::date_text(day_of(2025, 1, 2), 0), "2. Jan. 2025");
  EXPECT_EQ(views::ago_text(NOW - 172'800, NOW), "vor 2 Tagen");
  EXPECT_EQ(views::ago_text(NOW - 60, NOW), "vor 1 Min.");
}

}  // namespace

}  // namespace date_text_test
