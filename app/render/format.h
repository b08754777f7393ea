// How the application prints and reads the recorder's figures.
//
// Times are the recorder's clock: seconds since 1970-01-01 00:00:00 taken
// as they stand (no time-zone conversion), with a half-second flag where
// the library gives one. Speeds are in 0.1 km/h, distances in units of
// 10 m, engine revolutions in rpm.
#ifndef MVRA_APP_RENDER_FORMAT_H_
#define MVRA_APP_RENDER_FORMAT_H_

#include <cstdint>
#include <string>

namespace mvra::app {

struct CivilTime {
  int year, month, day, hour, minute, second;
};

// Seconds since 1970 (negative values are before 1970) as a calendar time.
CivilTime ToCivil(std::int64_t seconds);
std::int64_t FromCivil(const CivilTime& t);

// "YYYY-MM-DD HH:MM:SS", with ".5" appended when `half` is set.
std::string FormatTime(std::int64_t seconds, bool half = false);
// A position (seconds * 2 + half-second flag) as FormatTime.
std::string FormatPosition(std::uint32_t position);
// A position as "YYYY-MM-DDTHH:MM:SS", ".5" appended for a half second: the
// form of times in JSON and CSV output.
std::string FormatIsoPosition(std::uint32_t position);
// A duration in half-seconds: "H:MM:SS", ".5" appended for an odd count.
std::string FormatHalfSeconds(std::int64_t half_seconds);
// A duration in seconds: "H:MM:SS".
std::string FormatSeconds(std::int64_t seconds);
// 0.1 km/h as "98.7 km/h".
std::string FormatSpeed(std::int64_t tenths);
// Units of 10 m as "12.34 km".
std::string FormatDistance(std::int64_t units);

// "HH:MM" of `seconds`, "MM-DD HH:MM" with the date: a chart's time label.
std::string ClockLabel(std::int64_t seconds, bool with_date);

// Appends the printf output of `format` to `out`, however long.
void AppendFormat(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Reads a time on the recorder's clock: a count of seconds ("1711958400",
// "1711958400.5") or a calendar time ("2024-04-01 08:00:00",
// "2024-04-01T08:00:00", seconds optional, ".5" allowed). The result lies
// in 1 .. 2147483647 seconds.
bool ParseTime(const std::string& text, std::int32_t* seconds, bool* half);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_FORMAT_H_
