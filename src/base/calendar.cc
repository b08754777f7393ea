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
  const int leap = IsLeapYear(year) ? 1 : 0;
  int month = 11;
  while (month > 0 && days < static_cast<std::uint32_t>(kDaysBeforeMonth[leap][month])) --month;
  t.month = month + 1;
  t.day = static_cast<int>(days) - kDaysBeforeMonth[leap][month] + 1;
  t.year = WidenYear(year % 100);
  return t;
}

std::int64_t CalendarToSeconds(const CalendarTime& t) {
  const int year = WidenYear(((t.year % 100) + 100) % 100);
  std::int64_t days = 0;
  for (int y = 1970; y < year; ++y) days += DaysInYear(y);
  const int month = t.month < 1 ? 1 : (t.month > 12 ? 12 : t.month);
  days += kDaysBeforeMonth[IsLeapYear(year) ? 1 : 0][month - 1];
  days += t.day - 1;
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace mvra
