// Calendar conversion: leap rules, the two-digit year pivot, round trips.
#include <gtest/gtest.h>

#include "base/calendar.h"

namespace mvra {
namespace {

// The last two cases lie one second apart across a New Year, so a carry lost in any field shows
// up.
TEST(Calendar, KnownInstants) {
  struct Case {
    std::uint32_t seconds;
    CalendarTime expected;
  } cases[] = {
      {0, {1970, 1, 1, 0, 0, 0}},
      {951782400, {2000, 2, 29, 0, 0, 0}},           // 2000 is a leap year (divisible by 400)
      {1798761599, {2026, 12, 31, 23, 59, 59}},
      {1798761600, {2027, 1, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    CalendarTime t = SecondsToCalendar(c.seconds);
    EXPECT_EQ(t.year, c.expected.year) << c.seconds;
    EXPECT_EQ(t.month, c.expected.month) << c.seconds;
    EXPECT_EQ(t.day, c.expected.day) << c.seconds;
    EXPECT_EQ(t.hour, c.expected.hour) << c.seconds;
    EXPECT_EQ(t.minute, c.expected.minute) << c.seconds;
    EXPECT_EQ(t.second, c.expected.second) << c.seconds;
  }
}

TEST(Calendar, LeapRule) {
  EXPECT_TRUE(IsLeapYear(2024));
  // Divisible by 4 and by 100 but not by 400, so a rule that tests only for 4 fails here.
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(2026));
}

TEST(Calendar, RoundTripsEveryDayOfALeapYearAndTheYearBefore) {
  // Each step is a day plus 1:01:01, so the hour, minute and second vary along with the date.
  for (std::uint32_t s = 1672531200u; s < 1735689600u; s += 86400 + 3661) {
    EXPECT_EQ(CalendarToSeconds(SecondsToCalendar(s)), s);
  }
}

TEST(Calendar, CivilDaysAgreeWithTheRecorderCalendarAndReachAnyYear) {
  // The bound falls in 2065, before the two-digit year wraps at 2070, so t.year is still the true
  // year.
  for (std::uint32_t s = 0; s < 3000000000u; s += 86400u * 97 + 12345) {
    const CalendarTime t = SecondsToCalendar(s);
    EXPECT_EQ(DaysFromCivil(t.year, t.month, t.day), s / 86400) << s;
    std::int64_t year = 0;
    int month = 0, day = 0;
    CivilFromDays(s / 86400, &year, &month, &day);
    EXPECT_EQ(year, t.year) << s;
    EXPECT_EQ(month, t.month) << s;
    EXPECT_EQ(day, t.day) << s;
  }
  // Days before 1970 count negative, so the result must be signed.
  EXPECT_EQ(DaysFromCivil(1969, 12, 31), -1);
  EXPECT_EQ(DaysFromCivil(2100, 3, 1), 47541);  // beyond the two-digit years
  std::int64_t year = 0;
  int month = 0, day = 0;
  // Day 0 is 1970-01-01; 719468 days earlier is 1 March of year 0.
  CivilFromDays(-719468, &year, &month, &day);
  EXPECT_EQ(year, 0);
  EXPECT_EQ(month, 3);
  EXPECT_EQ(day, 1);
}

TEST(Calendar, YearPivot) {
  // 2100-03-01 (2100 is no leap year) carries the two-digit year 00.
  CalendarTime t = SecondsToCalendar(4107542400u);
  // 2100 keeps only 00, which is below the pivot of 70 and widens to 2000.
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(WidenYear(69), 2069);
  EXPECT_EQ(WidenYear(70), 1970);
  // This exceeds 2147483647, so a signed 32-bit result would overflow.
  EXPECT_EQ(CalendarToSeconds({2040, 1, 1, 0, 0, 0}), 2208988800LL);
}

}  // namespace
}  // namespace mvra
