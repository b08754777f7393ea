// Calendar conversion of the recorder's and the library's time values:
// seconds since 1970-01-01 00:00:00 with the Gregorian leap rule and no
// time-zone adjustment. Years are carried as two digits (1970-2069).
#ifndef MVRA_BASE_CALENDAR_H_
#define MVRA_BASE_CALENDAR_H_

#include <cstdint>

namespace mvra {

struct CalendarTime {
  int year;    // full year, 1970-2069
  int month;   // 1-12
  int day;     // 1-31
  int hour;
  int minute;
  int second;
};

bool IsLeapYear(int year);

// Breaks `seconds` down. The year is reduced to two digits and widened
// again (00-69 -> 2000-2069, 70-99 -> 1970-1999), as the recorder does.
CalendarTime SecondsToCalendar(std::uint32_t seconds);

// Widens a two-digit year: below 70 -> 2000 + yy, else 1900 + yy.
int WidenYear(int two_digit_year);

// Days since 1970-01-01 of a proleptic Gregorian date of any year, and
// back (negative before 1970). No two-digit year: for dates the user
// types and for clocks, not for the recorder's own fields.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
void CivilFromDays(std::int64_t days, std::int64_t* year, int* month, int* day);

// Seconds since 1970 of a calendar time whose year is taken modulo 100 and
// widened; returns the count as a 64-bit number (the caller range-checks).
std::int64_t CalendarToSeconds(const CalendarTime& t);

}  // namespace mvra

#endif  // MVRA_BASE_CALENDAR_H_
