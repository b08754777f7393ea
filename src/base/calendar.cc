/*
 * Converts between counts since 1970 and calendar dates in two separate ways. The second-based
 * pair steps through the years from 1970, uses the month table and folds the year into 1970-2069.
 * The day-based pair is closed arithmetic that works for any year, before 1970 too.
 */
#include "base/calendar.h"

namespace mvra {
namespace {

constexpr int kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

int DaysInYear(int year) { return IsLeapYear(year) ? 366 : 365; }

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int WidenYear(int two_digit_year) {
  return two_digit_year < 70 ? 2000 + two_digit_year : 1900 + two_digit_year;
}

CalendarTime SecondsToCalendar(std::uint32_t seconds) {
  CalendarTime t{};
  std::uint32_t days = seconds / 86400;
  std::uint32_t rest = seconds % 86400;
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  int year = 1970;
  while (days >= static_cast<std::uint32_t>(DaysInYear(year))) {
    days -= static_cast<std::uint32_t>(DaysInYear(year));
    ++year;
  }
  // `days` is now the zero-based day of the year. For 2023-11-14 it is 317; the search stops at
  // November's 304, and 317 - 304 + 1 gives 14.
  const int leap = IsLeapYear(year) ? 1 : 0;
  int month = 11;
  while (month > 0 && days < static_cast<std::uint32_t>(kDaysBeforeMonth[leap][month])) --month;
  t.month = month + 1;
  t.day = static_cast<int>(days) - kDaysBeforeMonth[leap][month] + 1;
  // Month and day come from the unfolded year, so a date in 2070 keeps them and reads 1970.
  t.year = WidenYear(year % 100);
  return t;
}

// The era-based algorithms (400-year eras of 146,097 days, years starting
// in March so that the leap day ends a year).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted first to round down.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Counts months from March: April is 1, and (153 + 2) / 5 gives the 31 days before it.
  const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day number of 1970-01-01 counted from 0000-03-01.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t days, std::int64_t* year, int* month, int* day) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days so that dividing by 365 cannot run into the next year; the era's last
  // day, 146096, gives 399.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

std::int64_t CalendarToSeconds(const CalendarTime& t) {
  const int year = WidenYear(((t.year % 100) + 100) % 100);
  std::int64_t days = 0;
  for (int y = 1970; y < year; ++y) days += DaysInYear(y);
  // Only the month is clamped, because it indexes the table; a day of 0 carries into the previous
  // month.
  const int month = t.month < 1 ? 1 : (t.month > 12 ? 12 : t.month);
  days += kDaysBeforeMonth[IsLeapYear(year) ? 1 : 0][month - 1];
  days += t.day - 1;
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace mvra
